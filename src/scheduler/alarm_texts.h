#pragma once

#include <QDateTime>
#include <QString>

namespace kl::scheduler {

// The subjects and fixed lines of the alarm mails.
inline const QString ErrorAlarmSubject =
    QStringLiteral("WARNING NOTIFICATION: Kestrelink has detected an ERROR");
inline const QString ReArmAlarmSubject =
    QStringLiteral("RE-ARM of WARNING NOTIFICATIONS: Kestrelink is automatically re-arming "
                   "warning notifications");
inline const QString DatabaseFailedLine = QStringLiteral("ODBC Connection: FAILED TO DETECT");
// The main window's button that acknowledges a capped alarm.
inline const QString AcknowledgeAlarmCaption = QStringLiteral("Acknowledge Alarm");

// `at` as the alarm texts write a time: "HH:MM DD/MM/YYYY", hours 00 to 23.
QString alarmTime(const QDateTime& at);

// A length of time in whole minutes: "1 minute", "11 minutes", "2 hours 5 minutes".
QString lengthOfTime(qint64 seconds);

// The subject of resend number `resend` (1 or 2) of an unacknowledged alarm.
QString resendSubject(qint32 resend);

// What ends mail number `mail` of a capped alarm of at most `limit` mails, after an empty line:
// how many mails come, that the last is followed by silence whatever errors follow, and how
// the alarm ends: acknowledged with the main window's button, or re-armed `reArmSeconds` after
// the last mail.
QString cappedAlarmNote(qint32 mail, qint32 limit, qint32 reArmSeconds);

} // namespace kl::scheduler
