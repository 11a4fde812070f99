#pragma once

#include <QString>

#include "model/payroll_faults.h"

namespace kl::model {

// The alarm mail's state: what the next mail says and where a Capped Mode alarm stands. Lives
// for the process and is never saved; the dashboard's load clears the mail count and the
// active flag.
struct AlarmState {
    QString AlarmSubject;
    // The body without the sending-time line that the mail puts in front of it.
    QString AlarmBody;
    // A capped alarm has been mailed and is neither acknowledged nor re-armed.
    bool AlarmActive = false;
    // Mails sent for the active capped alarm: 1 after the first.
    qint32 AlarmMailCount = 0;
    // Seconds counted by the resend timer since the alarm's last mail.
    qint32 AlarmResendTicks = 0;
    // Seconds counted by the re-arm timer.
    qint32 AlarmReArmTicks = 0;
    // Why the last mail tried did not reach every recipient meant (one left out or refused by
    // the server, or the mail not sent), in words for the alarm icon; empty once a mail did.
    QString LastMailTrouble;
    // The faults that stop a clock's payroll, which the end of a repeat sequence puts on its
    // error list once each.
    PayrollFaults payrollFaults;
};

} // namespace kl::model
