#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "devices/face_terminal/face_local_time.h"
#include "devices/face_terminal/face_request.h"
#include "model/download_verdict.h"

namespace kl::device_common {
class ClockingStore;
}
namespace kl::devices::face_terminal {

// One clocking read from a face terminal.
struct UfaceClockingRecord {
    // "I", "O", "U", "B" or "T"; empty for any other attendance id.
    QString Direction;
    // As the terminal sent it; read by nothing.
    bool IsPass = false;
    // The person's id on the terminal; "STRANGERBABY" for a face it did not recognise.
    QString PersonId;
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    qint64 TimeMs = 0;
    // The clocking's local date and time at the clock, whole seconds.
    QDateTime LocalTime;
    // Why the terminal's time for the record is no time (not a number of milliseconds within
    // years 1 to 9999); empty when TimeMs and LocalTime hold it.
    QString TimeFault;
    // What the record holds that cannot be read as the terminal sent it (a text that is not
    // UTF-8, a number beyond a double); empty when nothing. Such a record is kept aside.
    QString Oddity;
    // What tells this record from another: its person, its time as sent and every other
    // member the terminal gave, escaped and joined (device_common::recordIdentity).
    QString Identity;
    // How versions before this one knew the record where they did otherwise, their JSON reader
    // writing one of its numbers otherwise ("1000.0" for 1e3): its Identity then, and its
    // person then. Each empty where they knew it alike.
    QString EarlierIdentity = {};
    QString EarlierPersonId = {};
    // The record's JSON as the terminal sent it, byte for byte: the same text reads as the same
    // record.
    QByteArray Json = {};

    bool hasTime() const { return TimeFault.isEmpty(); }
};

// The direction letter of the terminal's attendance id "1" to "5"; empty for any other.
QString faceDirection(const QString& attendanceId);

// The export lines of `records` for the clock at `clockAddress` ("0001.0002"), in their
// order: address, direction, person, "DD/MM/YYYY", "hh:mm:ss" and six empty job fields, each
// line ending CR LF. Records of strangers ("STRANGERBABY", exactly) are left out. A comma or
// line break in a person stands as exporting::FieldSubstitute, so the export keeps such a line
// in its reject file rather than write another person's clocking.
QString strUface_BuildTransactionLines(const QString& clockAddress,
                                       const QList<UfaceClockingRecord>& records);

// A span of clocking times in milliseconds, as the terminal's find and delete requests take it.
struct FaceTimeRange {
    qint64 start = 0;
    qint64 end = 0;
};

// The time range the delete of `records` (oldest first) names: from the first record's time
// less 1 to the last record's time plus 1, or to the last record's time itself when `keepFrom`
// is that plus 1, so that a record at `keepFrom` or later stays whether the terminal counts
// the end of the range in or out.
FaceTimeRange ufaceDeleteRange(const QList<UfaceClockingRecord>& records,
                               std::optional<qint64> keepFrom);

// GET /newFindRecords on the clock port: `length` records from block `index`, oldest first,
// of all the terminal holds or, with `range`, of those whose time lies in it, appended to
// `records`. True on a 200 reply that reads (result text: its "msg"); a record whose time is not
// a number of milliseconds within years 1 to 9999 is listed with its TimeFault. False otherwise:
// "Command not supported" for another status, "Stopped" for a request STOP abandoned; an answer
// that is not a JSON object (cut short, not UTF-8) or whose "data.records" is there but no list
// is a fault, reported, with `records` unchanged. An answer whose "success" is there and not true,
// or without "data.records" at all, fails too: it lists nothing the terminal holds. The first
// answer of the whole listing (index 0, no range) keeps the count its "data.pageInfo.total"
// gives in the call (FaceCall::clockingsHeld), which the download's count of what it was served
// must reach.
bool blnUface_DownloadClockings(FaceCall& call, QList<UfaceClockingRecord>& records, qint64 index,
                                qint64 length,
                                const std::optional<FaceTimeRange>& range = std::nullopt);
// Records read before, by their Json: a listing that sends one of them again takes the record
// from here rather than read its text anew.
using FaceRecordsRead = QHash<QByteArray, UfaceClockingRecord>;

// The same with the clock's zone rules already read, as a download reads them once; a record
// `readBefore` holds is taken from it.
bool blnUface_DownloadClockings(FaceCall& call, const FaceZoneRules& rules,
                                QList<UfaceClockingRecord>& records, qint64 index, qint64 length,
                                const std::optional<FaceTimeRange>& range = std::nullopt,
                                const FaceRecordsRead* readBefore = nullptr);

// POST /newDeleteRecordsByUnixTime on the clock port for ufaceDeleteRange of `records`. True
// on status 200 (result text: its "msg"); "Command not supported" for another status. No
// records: nothing is sent, the fault is reported and the result is false.
bool blnUface_DeleteClockings(FaceCall& call, const QList<UfaceClockingRecord>& records,
                              std::optional<qint64> keepFrom = std::nullopt);

// GET /newFindRecords for one record: `pending` becomes "True" when the terminal holds one.
// True when the terminal answered, whatever the status ("Command not supported" for one
// other than 200).
bool blnUface_CheckIfClockings(FaceCall& call, QString& pending);

// "<n> clocking(s) without a usable time left on the terminal: remove them there (...)".
QString untimedLeftText(qsizetype count);

// What a clocking download of the terminal came to.
struct FaceDownload {
    // None when the download was refused before it reached the terminal.
    std::optional<model::DownloadVerdict> verdict;
    // Clockings without a usable time the download met, kept in the reject file (by it or by
    // one before) and left on the terminal, since no delete can name them.
    qsizetype untimedLeft = 0;
};

// Downloads the terminal's clockings block by block (Settings.PaginationSize a block, 1 to 50)
// through the clocking sink: nothing is deleted on the terminal before it is saved, and STOP
// ends the download between blocks or within a request, a delete's included. True,
// with "Download Complete", once the terminal holds nothing more the download can take; any
// fetch, save or delete that fails ends it with False and its reason, leaving on the terminal
// what was not saved.
//
// A terminal that keeps to the time ranges of its listings is read at its first records and cleared
// block by block: the terminal lists the block's time ranges whole, page by page, before their
// delete, and every record it lists there is saved with the block, so a record stored out of time
// order (the terminal's clock was set back) is downloaded with the block whose range holds it.
// Each range is listed again right before its delete and deleted only as far as that listing shows
// nothing unsaved: a record stored inside it since (a clock set back, a late store) stays, and
// the download ends there with the reason, for the next one to take it. A
// terminal whose listing of a range lists a record of an earlier page again has each range listed
// in one answer from then on. One whose listing of a range holds a record outside it, or leaves out
// a record of the block, keeps to no range: its whole listing is read, page after page, before
// anything is deleted, and then each span of saved times (never bridging more than a second
// between two) is deleted as one range, once a listing right before shows every record the
// terminal holds there saved. Its listing is read again for what came in meanwhile until a
// reading shows nothing new. One whose index gives no page past its first is left as it is, saved,
// with False and the reason.
//
// Records saved before by this or an earlier download (a delete whose answer was lost) are
// written once; records alike in every field are two clockings where one answer lists both. A
// record whose local time is before 2001 or further ahead than a clock's zone and drift allow is
// kept in the reject file with its reason and the clock's address, and deleted by a time range
// apart from the others', so that no delete spans the present, where the terminal stamps the
// clockings made while the download runs. A record whose time is no time is kept in the reject
// file and, since no time range names it, left on the terminal; the listing is read past it, and
// each download says so (FaceDownload::untimedLeft). Where the listing gives no way past such
// records, the download fails, saying how many block the terminal. A terminal that keeps serving
// records is left at the download's ceiling (its record count or time limit), with False.
bool blnUface_GetClockings(device_common::ClockingStore& clockings, FaceCall& call, bool clear,
                           FaceDownload& download);

} // namespace kl::devices::face_terminal
