/*
 * Helpers the two cloud clocking downloads share: finding the served clock's session, the download
 * options, building sink records keyed by identity and acknowledgement name, and turning counts
 * into notes on call.result. ListedNames remembers the first identity key met under each name
 * across every block handed to markOtherContents. A later record under that name with a different
 * key gets a reject reason and is counted once per key, and note reports that count.
 * acknowledgementAnswer turns a confirmed and sent pair into the clear answer the download reads.
 */
#include "cloud/cloud_download_support.h"

#include "device_common/download_verdict.h"
#include "export/clocking_save.h"
#include "export/rejected_lines.h"

namespace kl::cloud {

using namespace Qt::StringLiterals;
using device_common::ClearAnswer;
using device_common::SinkRecord;

const command_run::RunSession* servedClock(CloudCall& call) {
    // A session and a clockings target are both needed; if either is missing, the download ends
    // with a note and a null return.
    if (!call.session || !call.clockings) {
        addNote(call.result, u"Error: no clock is being served, download terminated!"_s);
        return nullptr;
    }
    return call.session;
}

device_common::DownloadOptions downloadOptions() {
    device_common::DownloadOptions options;
    options.named = true;
    options.clearSaysWhereSavedAre = true;
    return options;
}

void addTerminatedNote(CloudCall& call, const QString& failure) {
    addNote(call.result, u"Error: "_s + failure + u", download terminated!"_s);
}

SinkRecord sinkRecord(const QString& identity, const QString& name, const QString& line,
                      const QString& unread) {
    // With an empty name, formerIdentity falls back to the raw line, so an unnamed clocking is
    // still matched by its text.
    return {.identity = identity,
            .line = line,
            .rejectReason = unread,
            .formerIdentity = name.isEmpty() ? line : name,
            .name = name};
}

void sayLeftAtService(CloudCall& call, const command_run::RunSession& session, qsizetype count) {
    // A count of zero adds nothing, neither to the session's line nor to the result.
    if (count == 0)
        return;
    // The field named follows the API version: V1 lists say Id, and any other version says
    // TimeStampID.
    const QString left =
        u"%1 the cloud lists with no %2 an acknowledgement can give, left at the cloud: remove "
        u"them there (%3 holds them)"_s.arg(exporting::clockingCountText(count),
                                            call.version == CloudApiVersion::V1 ? u"Id"_s
                                                                                : u"TimeStampID"_s,
                                            exporting::RejectedTransactionsFile);
    // The same text goes both to the session's line through sayLeftOnDevice and to the result
    // notes.
    device_common::sayLeftOnDevice(session, call.download, count, left);
    addNote(call.result, left);
}

void noteChanged(CloudCall& call, const device_common::DownloadReport& report) {
    if (report.changed > 0)
        addNote(call.result, u"%1 clocking(s) changed at the service after they were saved, "
                             u"kept in %2 and not exported again"_s.arg(report.changed)
                                 .arg(exporting::RejectedTransactionsFile));
}

void ListedNames::markOtherContents(QList<SinkRecord>& records) {
    for (SinkRecord& record : records) {
        // Records with no name never enter m_firstContent, so unnamed clockings are never marked
        // here.
        if (record.name.isEmpty())
            continue;
        const device_common::IdentityKey key = device_common::identityKey(record.identity);
        const auto met = m_firstContent.constFind(record.name);
        if (met == m_firstContent.cend()) {
            m_firstContent.insert(record.name, key);
        } else if (*met != key) {
            record.rejectReason = otherContentReason(record.name);
            m_otherContents.insert(key);
        }
    }
}

void ListedNames::note(CloudCall& call) const {
    noteOtherContents(call, m_otherContents.size());
}

QString otherContentReason(const QString& name) {
    return u"listed a second time under the name %1 with other content"_s.arg(name);
}

QString listedAgainReason(const QString& name) {
    return u"listed a second time under the name %1, alike in every field"_s.arg(name);
}

void noteOtherContents(CloudCall& call, qsizetype contents) {
    if (contents > 0)
        addNote(call.result,
                u"%1 clocking(s) listed under a name the cloud gave another clocking of the "
                u"same list, kept in %2 and not exported"_s.arg(contents)
                    .arg(exporting::RejectedTransactionsFile));
}

ClearAnswer acknowledgementAnswer(qsizetype confirmed, qsizetype sent, const QString& why) {
    // When every sent clocking was confirmed, including 0 of 0, the answer clears with no failure
    // text.
    if (confirmed == sent)
        return {true, {}};
    // An empty why adds no parenthesis; confirmed 3, sent 5 and why "timeout" give "did not
    // confirm 2 of the 5 clockings acknowledged (timeout)".
    const QString because = why.isEmpty() ? QString() : u" (%1)"_s.arg(why);
    return {false, u"the cloud did not confirm %1 of the %2 clockings acknowledged%3, they are "
                   u"saved and acknowledged again by the next download"_s.arg(sent - confirmed)
                       .arg(sent)
                       .arg(because)};
}

} // namespace kl::cloud
