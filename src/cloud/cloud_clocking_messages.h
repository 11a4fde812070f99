#pragma once

#include <limits>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "cloud/cloud_address.h"
#include "model/transaction_record.h"

namespace kl::cloud {

using model::TransactionRecord;

// Clockings on their way between the program and the cloud service, in reply order (the
// downloaded ones) or queue order (the ones waiting for the upload).
using CloudClockings = std::vector<model::TransactionRecord>;

// The most clockings one upload or one acknowledgement carries.
constexpr qsizetype CloudBatchSize = 100;

// Reads a version-2 "TimeStamps" reply (a JSON array of timestamp objects) into `table`, one
// record per element, and builds `lines`, one clocking line of 12 fields per record, CR LF after
// each. A clocking without "ExternalID" is the clock `servedClock`'s. Returns true and sets `count`
// only when every element was read whole. A timestamp that cannot be (a job costing without its
// level or with one that is no number, more than eleven job costings, an element that is no
// object) keeps its record, as far as it was read, and gives no line; the reading goes on. A
// reply that is not a JSON array ends the reading there, with the records and lines read before
// it. `reply` is the UTF-8 text as it came.
bool subDeconstructCloudAPIV2Clockings(const QByteArray& reply, const QString& servedClock,
                                       CloudClockings& table, qint32& count, QString& lines);

// One timestamp of a version-2 page as command 24 keeps it until it is saved and
// acknowledged, each text held once as UTF-8: a page of a hundred thousand takes a few hundred
// bytes a timestamp, where whole records, with their eleven job slots, take kilobytes.
struct ServedTimeStamp {
    // How the acknowledgement names it.
    QByteArray timeStampId;
    // Its "TimeStampID" with everything the service gave for it (device_common's
    // recordIdentity): the service may list one "TimeStampID" for two clockings.
    QByteArray identity;
    // Its clocking line of 12 fields and its line of TransactionsFromCloud.txt, without line
    // ends.
    QByteArray line;
    QByteArray copyLine;
    // Why the timestamp could not be read whole (a job costing without its keys, an element
    // that is no object): it goes to the reject file, as far as it was read, and the page goes
    // on. Empty for the others. An element that is no object has no name and no copy line; its
    // line is its JSON text.
    QString unread;
    // How versions before this one knew it, where their JSON reader wrote one of its numbers
    // otherwise ("1000.0" for 1e3): its identity then, and its name then, or its line when it
    // had none (device_common::SinkRecord's earlierIdentity and formerIdentity). Both empty
    // where they knew it alike.
    QByteArray earlierIdentity = {};
    QByteArray earlierFormerIdentity = {};
};
using TimeStampPage = std::vector<ServedTimeStamp>;

// Reads a version-2 "TimeStamps" reply into `page` as subDeconstructCloudAPIV2Clockings reads
// it, each element that cannot be read whole with the reason; false when the reply is no JSON
// array.
bool readTimeStampPage(const QByteArray& reply, const QString& servedClock, TimeStampPage& page);

// The line of TransactionsFromCloud.txt for `record`, without a line end.
QString transactionsFromCloudLine(const model::TransactionRecord& record);

// One clocking of a version-1 list as a download keeps it until it is saved and acknowledged:
// the names the acknowledgement may give it and its clocking line of 11 fields (no line end),
// held once as UTF-8. A list of a million clockings takes a few hundred bytes each, where
// whole records, with their eleven job slots, would take about two kilobytes each.
struct ListedClocking {
    // Its "Id": a whole number, more than 32 bits where the service writes more; 0 for none.
    qint64 id = 0;
    QByteArray timeStampId;
    QByteArray line;
    // An "Id" that is no whole number (a text, a fraction), as the service wrote it: it names
    // the clocking to nobody but the service, so no acknowledgement can. Empty for the others.
    QByteArray oddId = {};
};
using ClockingList = std::vector<ListedClocking>;

// Reads a version-1 clocking reply (the UTF-8 bytes as they came) as text: each "{...}" piece
// is one clocking whose "key:value" parts fill the record (keys in any letter case). Returns
// true and sets `count` only when every piece was read; an empty reply leaves `count` as it
// was and returns true with an empty list; a reply of more than `most` clockings ends the
// reading there and leaves `count` (`list` then holds `most` + 1). An "Id" that is no whole
// number leaves the clocking without one, with its text in `oddId`: one odd clocking is one
// clocking, never the whole list.
bool subDeconstructCloudClockings(QByteArrayView reply, ClockingList& list, qint32& count,
                                  qsizetype most = std::numeric_limits<qsizetype>::max());

// How the acknowledgement names a clocking: its "Id" in version 1 (empty for 0 and an "Id" that
// is no whole number), its "TimeStampID" in version 2. A clocking of the empty name cannot be
// acknowledged: it stays at the service.
QString acknowledgementKey(const ListedClocking& clocking, CloudApiVersion version);

// A listed clocking as the pending record knows it: its name with its line (device_common's
// recordIdentity), since the service may list one name for two clockings; in version 1 an
// "Id" that is no whole number stands for the name, as the service wrote it.
QString listedIdentity(const ListedClocking& clocking, CloudApiVersion version);

// Why a clocking of the empty name goes to the reject file and stays at the service; in
// version 2, a clocking without a "TimeStampID".
QString unnamedReason(const ListedClocking& clocking, CloudApiVersion version);
inline const QString NoTimeStampIdReason =
    QStringLiteral("the clocking has no TimeStampID the acknowledgement can name");

// The indexes of the first `count` clockings of `list` that their acknowledgement names: the
// first clocking of each name but the empty one, in list order. Indexes, not copies: a list of a
// million clockings is not held twice.
std::vector<qsizetype> acknowledgedNames(const ClockingList& list, qsizetype count,
                                         CloudApiVersion version);

// The clockings of `list` whose name an earlier clocking of the list has with another line:
// true at their indexes (the service acknowledges by name alone, so the first line is the
// clocking). `contents` gets how many lines they are, each once. Found by sorting indexes, not
// by a table of the names: a list of a million clockings is not named twice over.
std::vector<bool> otherContentsUnderOneName(const ClockingList& list, CloudApiVersion version,
                                            qsizetype& contents);

// How many of the clockings `named` (indexes of `list`, no two of one name) the service's echo
// `echo`, a version-1 reply, names: those it marked processed. Names of the echo that belong
// to nothing sent confirm nothing. The echo is read as it comes and its names looked up among
// the sent clockings sorted, so a list of a million clockings is not named twice over.
qsizetype confirmedByEcho(QByteArrayView echo, const ClockingList& list,
                          const std::vector<qsizetype>& named, CloudApiVersion version);

// The acknowledgement of the clockings `named` (indexes of `list`): by "Id" in version 1, by
// "TimeStampID" in version 2, each with "IsProcessed" 1. "[]" for none.
QByteArray subConstructCloudClockingsUpdateBody(const ClockingList& list,
                                                const std::vector<qsizetype>& named,
                                                CloudApiVersion version);

// The version-2 acknowledgement of the timestamps named `names` from `first` on, at most
// CloudBatchSize of them, each marked processed; `entries` gets their number.
QByteArray subConstructAPIV2CloudClockingsBody(const QList<QByteArray>& names, qsizetype first,
                                               qint32& entries);

// The upload body of the queued lines at the start of `queue`, at most CloudBatchSize entries.
// `consumed` gets how many queued lines the batch takes from the queue and `entries` how many
// of them the body holds: a line that does not read as a clocking line is taken but not sent,
// and its text is added to `refused` for the caller to log.
QByteArray subConstructCloudClockings(const CloudClockings& queue, qint32& consumed,
                                      qint32& entries, QStringList& refused);

// Reads one queued clocking line (10 to 12 fields, at most 250 characters, a day-first date)
// into `record`, which is cleared first. False, the record cleared, when the line is not one.
bool subTimeStampToCloudRecord(const QString& line, model::TransactionRecord& record);

} // namespace kl::cloud
