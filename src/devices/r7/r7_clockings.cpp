#include "devices/r7/r7_clockings.h"

#include <algorithm>
#include <vector>

#include <QDate>
#include <QSet>
#include <QTime>

#include "base/error_numbers.h"
#include "command_run/run_session.h"
#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/identity_key_set.h"
#include "device_common/records_alike.h"
#include "devices/r7/r7_clocking_reading.h"
#include "devices/r7/r7_json.h"
#include "export/clocking_line.h"
#include "export/clocking_save.h"
#include "export/clocking_time.h"
#include "export/rejected_lines.h"
#include "model/clock_record.h"
#include "platform/event_pump.h"
#include "platform/http/http_client.h"
#include "settings/clock_names.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

using device_common::ClearAnswer;
using device_common::Fetched;
using device_common::FetchedBlock;
using device_common::SinkRecord;
using device_common::SinkResult;

const QString DownloadProcedure = u"blnR7GetClockingsWithClear"_s;

const QString ListedAgainInThePage = u"listed again in the same page, alike in every field"_s;

using exporting::fieldText;

// The date part of "DateTime" read as a date ("2024-03-05" at once, "2024-3-5" or any other
// date text as the export reads dates), written "dd/mm/yyyy"; a text that is no date stays as it
// came, for the export to keep the line aside with its reason.
QString dateField(const QString& text) {
    // The ISO reader would take a date followed by any text that is no digit.
    QDate date = text.size() == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!date.isValid()) {
        const exporting::ClockingDate read = exporting::readDateText(text.toLatin1());
        if (!read.valid)
            return fieldText(text);
        date = QDate(read.year, read.month, read.day);
    }
    return date.toString(u"dd/MM/yyyy"_s);
}

// `text` without the zone mark after the time ("Z", "+hh:mm", "-hh:mm", "+hhmm", "+hh"): the
// clock's own time is what payroll takes, never converted to another zone. Text that is no zone
// mark stays.
QStringView withoutZoneMark(QStringView text) {
    if (text.endsWith(u'Z') || text.endsWith(u'z'))
        return text.chopped(1);
    qsizetype sign = text.indexOf(u'+');
    if (sign < 0)
        sign = text.indexOf(u'-');
    if (sign < 0)
        return text;
    const QStringView zone = text.sliced(sign + 1);
    const auto digitsAt = [&zone](qsizetype at) {
        const auto isDigit = [](QChar c) {
            return c >= u'0' && c <= u'9';
        };
        return isDigit(zone[at]) && isDigit(zone[at + 1]);
    };
    const bool isZone = (zone.size() == 2 && digitsAt(0)) ||
                        (zone.size() == 4 && digitsAt(0) && digitsAt(2)) ||
                        (zone.size() == 5 && digitsAt(0) && zone[2] == u':' && digitsAt(3));
    return isZone ? text.first(sign) : text;
}

// The time part read for what it means, as the export reads a time, written "hh:mm:ss". The end
// of the day stays "24:00:00", which every payroll format reads as the next day's 00:00:00 as it
// does a legacy clock's; a text that is no time of day stays as it came, for the export to keep
// the line aside with its reason.
QString timeField(const QString& text) {
    const exporting::TimeText read = exporting::readTimeText(withoutZoneMark(text).toLatin1());
    switch (read.reading) {
    case exporting::TimeReading::Read:
        return QTime(read.hour, read.minute, read.second).toString(u"HH:mm:ss"_s);
    case exporting::TimeReading::EndOfDay:
        return u"24:00:00"_s;
    default:
        return fieldText(text);
    }
}

// What ended a download early, in the clock's message line and the audit log.
bool fail(R7Call& call, const QString& reason) {
    call.resultText = reason;
    logR7(call.services.log, DownloadProcedure + u" << "_s + reason);
    return false;
}

bool readPageSize(R7Call& call, qint32& pageSize) {
    QString failure;
    return r7PageSize(call.services.settings.PaginationSize, pageSize, failure) ||
           fail(call, failure);
}

// The clockings of a 200 reply; false, with the reason, when it holds no list of them. A
// clocking the page lists again, alike in every field, its ID among them, is the clock repeating
// one clocking in its reply; as it may yet be a clocking of its own, it goes to the reject file,
// told apart by its place among them (device_common::RecordsAlike), rather than being cleared
// unsaid.
bool readPage(R7Call& call, const R7Reply& reply, QList<R7Clocking>& page) {
    platform::json::JsonReader object;
    QString unreadable;
    if (!readClockAnswer(reply, object, unreadable))
        return fail(call, unreadable);
    const platform::json::JsonReader list = object.at(u"Clockings"_s);
    if (!list.isArray())
        return fail(call, u"Reply without a Clockings list"_s);
    device_common::RecordsAlike alike;
    for (qsizetype index = 0; index < list.arraySize(); ++index) {
        R7Clocking& clocking = page.emplaceBack(readR7Clocking(list.elementAt(index)));
        const quint32 place = alike.placeOf(clocking.Identity);
        if (place == 1)
            continue;
        clocking.PlaceInPage = place;
        // No earlier version saved a clocking past the first of its like.
        clocking.Identity = device_common::RecordsAlike::placedIdentity(clocking.Identity, place);
        clocking.FormerIdentity.clear();
        clocking.EarlierIdentity.clear();
        if (clocking.RejectReason.isEmpty())
            clocking.RejectReason = ListedAgainInThePage;
    }
    return true;
}

// The clock's side of one download: its pages, asked for one at a time, and their deletes.
class R7Source final : public device_common::BlockSource {
public:
    R7Source(R7Call& call, QString& url, bool clear, qint32 pageSize, QString clockAddress)
        : m_call(call), m_url(url), m_clear(clear), m_pageSize(pageSize),
          m_clockAddress(std::move(clockAddress)) {}

    bool prepare(QString& failure) override;
    Fetched fetch(FetchedBlock& block, qsizetype, QString& failure) override;
    ClearAnswer clear(const QList<SinkRecord>& block) override;
    qint64 claimedCount() const override { return m_reportedCount; }
    bool keptWhatItCleared() const override { return m_keptCleared; }
    std::optional<qint64> heldAfterClear() override;
    // The clock's end of list (410, or an empty page) comes once it holds nothing more.
    bool listingComplete() const override { return true; }
    void blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) override;

    // Clockings whose ID no clear can name that this download met: the clock holds them still.
    qsizetype unnamedLeft() const { return m_unnamedMet.size(); }
    const device_common::LeftOnDevice& left() const { return m_left; }

private:
    // Ends the download on the failure this side told (in the result text and the log).
    Fetched failed(QString& failure) {
        failure = m_call.resultText;
        return Fetched::Failed;
    }
    Fetched endWithoutBody(const R7Reply& reply, QString& failure);
    // Reads the next page into m_page: Block, or the end of the list, or the failure.
    Fetched readNextPage(QString& failure);
    // Whether the page holds nothing new to this download: clockings no clear can name, and
    // clockings whose delete the clock answered, each handed over before.
    bool onlyHandedOver() const;

    R7Call& m_call;
    QString& m_url;
    bool m_clear;
    qint32 m_pageSize;
    QString m_clockAddress;
    qint32 m_pageNumber = 0;
    // Pages a clearing download reads past: full of clockings the clock keeps at the head of its
    // list, those no clear can name and those whose delete it answered and did not carry out.
    qint32 m_pagesPast = 0;
    // The identities of the clockings this download handed over, and of those no clear can name.
    device_common::IdentityKeySet m_handed;
    QSet<QString> m_unnamedMet;
    // The clock listed again clockings whose delete it answered.
    bool m_keptCleared = false;
    device_common::LeftOnDevice m_left;
    // The page fetched last, whose IDs its delete names, and the keys of its identities.
    QList<R7Clocking> m_page;
    std::vector<device_common::IdentityKey> m_pageKeys;
    // The places of the clockings at the head of the page that the page before listed too, each
    // a clocking the clock counts (device_common::PageEdgeCopies).
    device_common::PageEdgeCopies m_edges;
    std::vector<quint32> m_headCopies;
    // What the clock's poll said it held: with one page of margin for clockings made during
    // the download, a clock that serves more clockings than that keeps serving whatever is
    // taken. Each clocking counts once however often the pages list it (a copy in its page kept
    // aside, one listed again in a later page), as the clock counts it once.
    qint64 m_reportedCount = 0;
    qint64 m_served = 0;
};

bool R7Source::prepare(QString& failure) {
    const QString url = r7BaseUrl(m_call.session.clock) + u"/API/Poll"_s;
    logR7(m_call.services.log, DownloadProcedure + u" >> "_s + url);
    platform::json::JsonReader poll;
    R7Reply answer;
    if (!getJsonObject(m_call, DownloadProcedure, url, poll, answer)) {
        // A refused login is said in the clock's own words, as for every other request.
        if (!loginRefused(m_call.status))
            fail(m_call, m_call.session.stopped()
                             ? platform::http::HttpStoppedError
                             : u"The clock did not say how many clockings it holds: "_s +
                                   (m_call.resultText.isEmpty() ? unansweredText(m_call, answer)
                                                                : m_call.resultText));
        failed(failure);
        return false;
    }
    bool valid = false;
    m_reportedCount = poll.text(u"numberOfClockings"_s).toLongLong(&valid);
    if (valid && m_reportedCount >= 0)
        return true;
    fail(m_call, u"The clock did not say how many clockings it holds"_s);
    failed(failure);
    return false;
}

Fetched R7Source::fetch(FetchedBlock& block, qsizetype, QString& failure) {
    for (;;) {
        const Fetched read = readNextPage(failure);
        if (read != Fetched::Block)
            return read;
        if (!m_clear || !onlyHandedOver())
            break;
        // A page the clock lists again although it answered the delete of its clockings: they
        // stay at the head of its list, so the pages behind them are asked for by number, and
        // the download that reaches the list's end says that the clock was not cleared.
        if (std::any_of(m_page.begin(), m_page.end(), [](const R7Clocking& clocking) {
                return !clocking.DeleteName.isEmpty();
            })) {
            m_keptCleared = true;
            ++block.answers;
            block.heldBack += m_page.size();
        }
        if (m_page.size() < m_pageSize)
            return Fetched::EndOfList;
        if (qint64(++m_pagesPast) * m_pageSize > m_reportedCount + m_pageSize) {
            fail(m_call, u"The clock kept serving clockings it cannot be cleared of: %1 pages "
                         u"of them, it reported %2 clockings"_s.arg(m_pagesPast)
                             .arg(m_reportedCount));
            return failed(failure);
        }
    }
    if (m_served >= m_reportedCount + m_pageSize) {
        fail(m_call,
             u"The clock kept serving clockings: %1 saved, it reported %2"_s.arg(m_served).arg(
                 m_reportedCount));
        return failed(failure);
    }
    for (qsizetype at = 0; at < m_page.size(); ++at) {
        const R7Clocking& clocking = m_page[at];
        const bool unnamed = clocking.DeleteName.isEmpty();
        if (unnamed)
            m_unnamedMet.insert(clocking.Identity);
        const device_common::IdentityKey& key = m_pageKeys[std::size_t(at)];
        device_common::SinkRecord& record = block.records.emplaceBack(device_common::SinkRecord{
            .identity = clocking.Identity,
            .line = r7ClockingLine(m_clockAddress, clocking,
                                   m_call.services.settings.R7LegacyJobCostingEnabled),
            .rejectReason = clocking.RejectReason,
            .formerIdentity = clocking.FormerIdentity,
            .name = {},
            .leftOnDevice = unnamed,
            .earlierIdentity = clocking.EarlierIdentity,
            .key = key});
        if (at < qsizetype(m_headCopies.size())) {
            // A copy the clock counts, as the first of its like went in the page before.
            device_common::PageEdgeCopies::placeAside(record, m_headCopies[std::size_t(at)],
                                                      device_common::ListedAgainOnTheNextPage);
            m_served += m_handed.insert(device_common::identityKey(record.identity));
            continue;
        }
        m_served += m_handed.insert(key) && clocking.PlaceInPage == 1;
    }
    return Fetched::Block;
}

bool R7Source::onlyHandedOver() const {
    return m_headCopies.empty() && std::all_of(m_pageKeys.begin(), m_pageKeys.end(),
                                               [&](const device_common::IdentityKey& key) {
                                                   return m_handed.contains(key);
                                               });
}

// A clearing download asks for the first page it has not read past, since every clear that is
// carried out shifts the pages; one that does not clear asks for page after page.
Fetched R7Source::readNextPage(QString& failure) {
    m_url =
        r7BaseUrl(m_call.session.clock) + u"/API/Clockings?&Limit="_s + QString::number(m_pageSize);
    if (!m_clear)
        m_url += u"&Page="_s + QString::number(++m_pageNumber);
    else if (m_pagesPast > 0)
        m_url += u"&Page="_s + QString::number(m_pagesPast + 1);
    logR7(m_call.services.log, DownloadProcedure + u" >> "_s + m_url);
    const R7Reply reply = r7Get(m_call, m_url, false);
    logR7(m_call.services.log,
          DownloadProcedure + u" << Status code "_s + QString::number(reply.status));
    if (reply.body.isEmpty())
        return endWithoutBody(reply, failure);
    logR7(m_call.services.log, DownloadProcedure + u" << "_s, reply.body);
    m_page.clear();
    if (!readPage(m_call, reply, m_page))
        return failed(failure);
    m_pageKeys.clear();
    for (const R7Clocking& clocking : std::as_const(m_page))
        m_pageKeys.push_back(device_common::identityKey(clocking.Identity));
    // A clocking no clear can name is listed again whatever was deleted: none is a copy.
    const auto named = std::find_if(m_page.cbegin(), m_page.cend(), [](const R7Clocking& clocking) {
        return clocking.DeleteName.isEmpty();
    });
    m_headCopies = m_edges.atHead(
        m_pageKeys, std::min<qint64>(m_reportedCount - m_served, named - m_page.cbegin()));
    m_edges.turn(m_pageKeys);
    // An empty page is the end of the list as much as a 410: asking again could go on forever.
    return m_page.isEmpty() ? Fetched::EndOfList : Fetched::Block;
}

Fetched R7Source::endWithoutBody(const R7Reply& reply, QString& failure) {
    if (reply.status != 410) {
        logR7Failure(m_call.services.log, DownloadProcedure, reply);
        platform::json::JsonReader none;
        QString notRead;
        if (reply.answered && !readClockAnswer(reply, none, notRead))
            fail(m_call, notRead);
        else
            fail(m_call, reply.error == platform::http::HttpStoppedError ? reply.error
                                                                         : noAnswerText(reply));
        return failed(failure);
    }
    logR7(m_call.services.log, DownloadProcedure + u" << No clockings to download"_s);
    return Fetched::EndOfList;
}

// The clock's poll once more; its count is what the clock says it holds.
std::optional<qint64> R7Source::heldAfterClear() {
    const QString url = r7BaseUrl(m_call.session.clock) + u"/API/Poll"_s;
    logR7(m_call.services.log, DownloadProcedure + u" >> "_s + url);
    platform::json::JsonReader poll;
    R7Reply answer;
    const QString kept = m_call.resultText;
    const bool answered = getJsonObject(m_call, DownloadProcedure, url, poll, answer);
    m_call.resultText = kept;
    bool valid = false;
    const qint64 held = answered ? poll.text(u"numberOfClockings"_s).toLongLong(&valid) : -1;
    return valid && held >= 0 ? std::optional<qint64>(held) : std::nullopt;
}

// Deletes every clocking of the page that a clear can name, those saved before too: they are
// still on the clock. A page of nothing a clear can name sends nothing.
ClearAnswer R7Source::clear(const QList<SinkRecord>&) {
    QList<QByteArray> ids;
    QSet<QByteArray> named;
    for (const R7Clocking& clocking : m_page) {
        if (!clocking.DeleteName.isEmpty() && !named.contains(clocking.DeleteName)) {
            named.insert(clocking.DeleteName);
            ids << clocking.DeleteName;
        }
    }
    if (ids.isEmpty())
        return {true, {}};
    const QString kept = m_call.resultText;
    QString notCleared;
    const bool cleared = blnR7DeleteClockings(m_call, ids, notCleared) && m_call.status == 200;
    m_call.resultText = kept;
    return {cleared, u"Failed to clear! "_s + notCleared};
}

// A clocking no clear can name is said on every download that meets it: it stays on the clock
// until someone removes it there.
void R7Source::blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) {
    showR7Progress(m_call, m_left.blockDone(number, block, result,
                                            u"whose ID no clear can name, left on the clock"_s));
}

} // namespace

QString unnamedLeftText(qsizetype count) {
    return u"%1 whose ID no clear can name left on the clock: remove them there (%2 holds them)"_s
        .arg(exporting::clockingCountText(count), exporting::RejectedTransactionsFile);
}

QString r7ClockingLine(const QString& clockAddress, const R7Clocking& clocking,
                       bool legacyJobCosting) {
    QString date;
    QString time;
    const QStringList parts = clocking.DateTime.split(u'T');
    if (parts.size() == 2) {
        date = dateField(parts[0]);
        time = timeField(parts[1]);
    }
    QStringList fields{clockAddress, fieldText(clocking.Direction), fieldText(clocking.CardId),
                       date, time};
    QStringList extras(6);
    const int first = legacyJobCosting ? 0 : 1;
    for (int level = 0; level < 4; ++level)
        extras[first + level] = fieldText(clocking.Levels[level]);
    return (fields + extras).join(u',');
}

bool blnR7GetClockingsWithClear(device_common::ClockingStore& clockings, R7Call& call, QString& url,
                                bool clear, R7Download& download) {
    platform::pumpEvents();
    qint32 pageSize = LargestPage;
    if (!readPageSize(call, pageSize))
        return false;
    QString clockAddress;
    QString failure;
    if (!settings::formatClockAddress(call.session.clock.SiteNumber, call.session.clock.ClockNumber,
                                      clockAddress, failure)) {
        reportR7Fault(call.services.errors, DownloadProcedure, base::ErrorNumber::TypeMismatch,
                      failure);
        return fail(call, failure);
    }
    R7Source source(call, url, clear, pageSize, clockAddress);
    const device_common::DownloadReport report = device_common::runClockingDownload(
        clockings, call.session, source,
        {.clears = clear, .archive = true, .extraWrite = {}, .savesEmptyList = true});
    model::DownloadVerdict verdict = device_common::downloadVerdict(report);
    // The clockings left on the clock are said once, in words of their own (unnamedLeftText),
    // not again among those the download kept aside.
    source.left().takeOutOf(verdict);
    download = {verdict, source.unnamedLeft()};
    if (verdict.carriedOut) {
        call.resultText = exporting::downloadCompleteText(verdict.counts->saved);
        if (download.unnamedLeft > 0)
            call.resultText += u"; "_s + unnamedLeftText(download.unnamedLeft);
        return true;
    }
    // A failure this side told is in the log already.
    if (report.failedAtSource())
        call.resultText = verdict.reason;
    else
        fail(call, verdict.reason);
    return false;
}

bool blnR7DeleteClockings(R7Call& call, const QList<QByteArray>& idTexts, QString& notCleared) {
    platform::pumpEvents();
    // Built as text: an ID is named as the clock wrote it, which no value written out spells.
    QByteArray bodyText = "{}";
    if (!idTexts.isEmpty()) {
        QList<QByteArray> entries;
        for (const QByteArray& id : idTexts)
            entries << "{\"ID\":" + id + '}';
        bodyText = "{\"Clockings\":[" + entries.join(',') + "]}";
    }
    logR7(call.services.log, u"blnR7DeleteClockings >> "_s + QString::fromUtf8(bodyText));
    const R7Reply reply = r7Rest(call, "DELETE", u"/API/Clockings"_s, bodyText, false);
    if (!reply.answered) {
        logR7Failure(call.services.log, u"blnR7DeleteClockings"_s, reply);
        notCleared = noAnswerText(reply);
        return false;
    }
    if (reply.status == 200)
        call.resultText = u"Cleared (%1) clockings OK "_s.arg(idTexts.size());
    else
        notCleared = refusalText(reply);
    if (reply.status == 401 || reply.status == 503)
        call.resultText = notCleared;
    return true;
}

} // namespace kl::devices::r7
