#pragma once

// Clockings as each family hands them to the download, and a device that lists them whole: for
// the pending record's tests and benchmark, whose record then holds the lines the program
// writes for real clocks.
#include <QList>
#include <QTime>

#include "device_common/clocking_download.h"
#include "device_common/record_identity.h"
#include "support/test_run_session.h"

namespace kl::device_common {

using namespace Qt::StringLiterals;

// Whose identities a record holds.
enum class RecordShape {
    // The line as the clock sent it (its first of equal lines).
    Legacy,
    // The R7 clock's ID, direction, card, time and four levels.
    R7,
    // The cloud service's timestamp: its ID, direction, date, time, clock, card, employee,
    // jobs, notes and place.
    Cloud,
};

inline const char* shapeName(RecordShape shape) {
    return shape == RecordShape::Legacy ? "legacy" : shape == RecordShape::R7 ? "R7" : "cloud";
}

// The `n`-th clocking of day `day` (0 is 5 March 2024) as `shape`'s family hands it over: its
// identity and its export line. Unique for n below 10,000 a day.
inline SinkRecord servedRecord(RecordShape shape, int day, int n) {
    const QDate date = QDate(2024, 3, 5).addDays(day);
    const QTime time = QTime(0, 0).addSecs(n * 8 % 86'400);
    const QString card = QString::number(1000 + n % 4000);
    const QString direction = n % 2 == 0 ? u"I"_s : u"O"_s;
    const QString line = u"0001.0002,%1,%2,%3,%4,,,,,,"_s.arg(
        direction, card, date.toString(u"dd/MM/yyyy"_s), time.toString(u"HH:mm:ss"_s));
    const QString stamp = date.toString(u"yyyy-MM-dd"_s) + u'T' + time.toString(u"HH:mm:ss"_s);
    // Identifiers as a service makes them: numbered records as a clock counts them, GUIDs.
    const qint64 serial = qint64(day) * 10'000 + n;
    const auto guid = [serial](int kind) {
        const auto hex = [](qint64 value, int digits) {
            return QString::number(value, 16).rightJustified(digits, u'0').right(digits);
        };
        return hex(serial * 2654435761, 8) + u'-' + hex(kind, 4) + u"-4"_s + hex(serial, 3) +
               u"-8"_s + hex(serial * 7, 3) + u'-' + hex(serial * 40503, 12);
    };
    switch (shape) {
    case RecordShape::Legacy:
        return {line, line};
    case RecordShape::R7:
        return {recordIdentity(
                    {QString::number(100'000 + serial), direction, card, stamp, {}, {}, {}, {}}),
                line};
    case RecordShape::Cloud:
        return {recordIdentity({guid(1),
                                direction,
                                date.toString(u"yyyy-MM-dd"_s) + u"T00:00:00"_s,
                                time.toString(u"HH:mm:ss"_s),
                                u"0001.0002"_s,
                                card,
                                guid(2),
                                {},
                                {},
                                u"-1 -1"_s}),
                line};
    }
    return {};
}

// A device that holds `records` and lists them whole, `perBlock` at a time, and lets go of all
// of them at one clear after its last block, acknowledged.
class ListingDevice final : public BlockSource {
public:
    explicit ListingDevice(QList<SinkRecord> records, qsizetype perBlock = 100)
        : m_records(std::move(records)), m_perBlock(perBlock) {}

    Fetched fetch(FetchedBlock& block, qsizetype, QString&) override {
        block.records = m_records.mid(m_next, m_perBlock);
        m_next += block.records.size();
        return block.records.isEmpty() ? Fetched::EndOfList : Fetched::Block;
    }
    ClearAnswer clear(const QList<SinkRecord>&) override { return {true, {}}; }
    bool clearsAfterLastBlock() const override { return true; }
    bool listingComplete() const override { return true; }

private:
    QList<SinkRecord> m_records;
    qsizetype m_perBlock;
    qsizetype m_next = 0;
};

// A clearing download of `records` from the clock of `app`, listed whole; why it did not
// complete, empty when it did.
inline QString downloadListed(state::AppContext& app, QList<SinkRecord> records) {
    test::TestRunSession session(app);
    ListingDevice device(std::move(records));
    const DownloadReport report = runClockingDownload(session.clockings(), *session, device,
                                                      {.clears = true,
                                                       .named = false,
                                                       .archive = false,
                                                       .extraWrite = {},
                                                       .savesEmptyList = false});
    return report.complete() ? QString() : report.failure;
}

} // namespace kl::device_common
