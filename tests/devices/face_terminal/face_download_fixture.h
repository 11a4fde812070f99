#pragma once

#include <optional>

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QSet>

#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_terminal_fixture.h"

namespace kl::test {

inline constexpr qint64 March2022 = 1646453229000; // 05/03/2022 04:07:09 UTC

inline QJsonObject record(qint64 timeMs, const QString& personId = "1234",
                          const QString& attendanceId = "1") {
    return {{"time", timeMs}, {"personId", personId}, {"attendanceId", attendanceId}};
}

// A terminal of each way of listing a time range: in time order, in the order it stored its
// records, and ignoring the range asked for.
inline QList<QPair<const char*, QJsonObject>> terminalsOfEveryListing() {
    return {
        {"in time order", {}},
        {"in stored order", {{"storedOrder", true}}},
        {"ignoring ranges", {{"ignoresRange", true}}},
    };
}

// The terminal's clockings downloaded into the fixture's export, and what the download left.
class FaceDownloadTest : public FaceTerminalTest {
protected:
    bool download() {
        devices::face_terminal::FaceCall downloading = call();
        devices::face_terminal::FaceDownload got;
        const bool result =
            devices::face_terminal::blnUface_GetClockings(clockings, downloading, true, got);
        resultText = downloading.resultText;
        counts = got.verdict ? got.verdict->counts : std::nullopt;
        return result;
    }

    // What the last download() did with the records the terminal served.
    std::optional<model::ClockingCounts> counts;

    // The lines of the export file.
    QStringList exported() const { return clockings.exportedLines(); }
    QString exportedText() const {
        QFile file(clockings.exportPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    // The reject file.
    QString rejectedText() const { return QString::fromLatin1(clockings.rejectedBytes()); }

    // A new installation's first download: no export and no pending record of a download before.
    void forgetEarlierDownloads() {
        QFile::remove(clockings.exportPath());
        QFile::remove(device_common::PendingRecord(clock).path());
        family.flags.StopRequested = false;
    }

    QList<FaceRequest> requests(const QString& path) const {
        QList<FaceRequest> found;
        for (const FaceRequest& request : sim->journal())
            if (request.path.startsWith(path))
                found << request;
        return found;
    }

    // Each record of `given` (persons all different) is in the export exactly once, or still
    // on the terminal and in the export at most once.
    void expectNoneLostOrTwice(const QJsonArray& given) const {
        QHash<QString, int> exported;
        for (const QString& line : this->exported())
            ++exported[line.section(',', 2, 2)];
        QSet<QString> kept;
        for (const QJsonValue& held : sim->records())
            kept << held["personId"].toString();
        for (const QJsonValue& clocking : given) {
            const QString person = clocking["personId"].toString();
            SCOPED_TRACE(person.toStdString());
            EXPECT_EQ(exported.value(person), kept.contains(person) ? exported.value(person) : 1);
            EXPECT_LE(exported.value(person), 1);
        }
    }

    QString resultText;
};

// `count` records of persons "0", "1" and on, a second apart.
inline QJsonArray distinctRecords(int count) {
    QJsonArray records;
    for (int n = 0; n < count; ++n)
        records.append(record(March2022 + 1000 * n, QString::number(n)));
    return records;
}

// `count` records whose time is a text, of persons "t0", "t1" and on.
inline QJsonArray untimedRecords(int count) {
    QJsonArray records;
    for (int n = 0; n < count; ++n) {
        QJsonObject untimed = record(0, QString("t%1").arg(n));
        untimed["time"] = "12:07";
        records.append(untimed);
    }
    return records;
}

} // namespace kl::test
