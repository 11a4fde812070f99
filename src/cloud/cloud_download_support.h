#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include "cloud/cloud_call.h"
#include "device_common/clocking_download.h"
#include "device_common/record_identity.h"

namespace kl::cloud {

// What the two clocking downloads (commands 7 and 24) share: the clock they serve, how they
// hand clockings to the sink, their notes, and how an acknowledgement's answer clears.

// The session of the clock being served; nothing, with a note, when there is none or nowhere
// to keep its clockings.
const command_run::RunSession* servedClock(CloudCall& call);

// The download options both take: each clocking named.
device_common::DownloadOptions downloadOptions();

// "Error: <failure>, download terminated!" for a download that failed before or outside
// the device's answers: the pending record, a ceiling.
void addTerminatedNote(CloudCall& call, const QString& failure);

// A clocking for the sink: known by its identity, and by the name the service acknowledges it
// by, so a clocking saved before is never exported again, whatever the service changed in it
// since. Pending records written before identities held everything named it by that name, or
// by its line when the service gave it none. A clocking the service gave in a form this side
// cannot read whole goes to the reject file for `unread`.
device_common::SinkRecord sinkRecord(const QString& identity, const QString& name,
                                     const QString& line, const QString& unread = {});

// Says `count` clockings the service lists with no name an acknowledgement can give (kept
// aside, and left at the service) in the result and the clock's line: every download that meets
// them says so once and ends as one that kept clockings out of the payroll file, so no run says
// Success while the service holds clockings nobody can tell it of. Nothing for none.
void sayLeftAtService(CloudCall& call, const command_run::RunSession& session, qsizetype count);

// Says how many clockings the service changed after they were saved: kept in the reject file,
// not exported a second time.
void noteChanged(CloudCall& call, const device_common::DownloadReport& report);

// The service acknowledges a clocking by its name alone, so a listing that gives two contents
// under one name asks for one line in payroll: the first content met is the clocking, every
// other content under its name goes to the reject file with this reason.
QString otherContentReason(const QString& name);
// Says how many such other contents (each once) were kept aside.
void noteOtherContents(CloudCall& call, qsizetype contents);
// A clocking one answer lists again under its name, alike in every field, is the service
// listing the clocking twice, yet may be one of its own: it goes to the reject file with this
// reason rather than nowhere (device_common::RecordsAlike::placeAside).
QString listedAgainReason(const QString& name);

// The other contents under one name across the blocks and pages of one download.
class ListedNames {
public:
    // Marks the records of `records` whose name this listing gave before with other content.
    void markOtherContents(QList<device_common::SinkRecord>& records);
    // Says how many contents were kept aside as a name's second.
    void note(CloudCall& call) const;

private:
    QHash<QString, device_common::IdentityKey> m_firstContent;
    QSet<device_common::IdentityKey> m_otherContents;
};

// The clear answer of an acknowledgement the service confirmed for `confirmed` of `sent`
// clockings. The others are saved and in the pending record, so the next download, finding
// them still listed, acknowledges them without writing them again.
// `why`, when given, says why the service confirmed none (no answer, an error status), in the
// request's words.
device_common::ClearAnswer acknowledgementAnswer(qsizetype confirmed, qsizetype sent,
                                                 const QString& why = {});

} // namespace kl::cloud
