/*
 * Builds the fixed English texts of the alarm mails: times, lengths of time, resend subjects and
 * the closing note of a capped alarm. The public functions share two helpers, counted() and
 * period(), which put a count before a unit and make the unit plural.
 */
#include "scheduler/alarm_texts.h"

#include <algorithm>
#include <cstdint>

#include <QLocale>

namespace kl::scheduler {

using namespace Qt::StringLiterals;

namespace {

// The unit gets an "s" for every count but exactly 1, so 0 gives "0 minutes".
QString counted(qint32 count, const QString& unit) {
    return QString::number(count) + u' ' + unit + (count == 1 ? u""_s : u"s"_s);
}

// "6 hours", "90 minutes", "45 seconds".
QString period(qint32 seconds) {
    // Picks the largest unit that divides the seconds exactly: 5400 is no multiple of 3600 but is
    // of 60, so it gives "90 minutes".
    if (seconds % 3600 == 0)
        return counted(seconds / 3600, u"hour"_s);
    if (seconds % 60 == 0)
        return counted(seconds / 60, u"minute"_s);
    return counted(seconds, u"second"_s);
}

} // namespace

QString alarmTime(const QDateTime& at) {
    // The C locale keeps digits and separators the same whatever the system locale; "HH" is the
    // 24-hour clock.
    return QLocale::c().toString(at, u"HH:mm dd/MM/yyyy"_s);
}

QString lengthOfTime(qint64 seconds) {
    // A negative length counts as zero and seconds are cut to whole minutes: 7499 s gives 124
    // minutes, said as "2 hours 4 minutes".
    const qint64 minutes = std::max<qint64>(seconds, 0) / 60;
    const QString rest = counted(qint32(minutes % 60), u"minute"_s);
    if (minutes < 60)
        return rest;
    // The hour count is clamped to the qint32 range before it is narrowed.
    const QString hours = counted(qint32(std::min<qint64>(minutes / 60, INT32_MAX)), u"hour"_s);
    // Whole hours drop the minutes: 120 minutes gives "2 hours", not "2 hours 0 minutes".
    return minutes % 60 == 0 ? hours : hours + u' ' + rest;
}

QString resendSubject(qint32 resend) {
    return u"ADDITIONAL WARNING NOTIFICATION #"_s + QString::number(resend) +
           u": Kestrelink has detected an ERROR and has not yet been acknowledged"_s;
}

QString cappedAlarmNote(qint32 mail, qint32 limit, qint32 reArmSeconds) {
    const QString count = u"mail "_s + QString::number(mail) + u" of "_s + QString::number(limit);
    // Before the last mail the note gives the cap; from mail == limit on, it says the cap is
    // reached.
    const QString opening = mail < limit
                                ? u"This alarm is mailed up to "_s + QString::number(limit) +
                                      u" times, unless it is acknowledged (this is "_s + count +
                                      u"). After the last mail, no mail is sent"_s
                                : u"This is the last mail of this alarm ("_s + count +
                                      u"). From now on no mail is sent"_s;
    // Re-arming is counted from the last mail, so earlier mails say "6 hours after the last mail"
    // and the last says "in 6 hours" (21600 seconds).
    const QString reArm = mail < limit ? period(reArmSeconds) + u" after the last mail"_s
                                       : u"in "_s + period(reArmSeconds);
    // Opens and closes with CR LF, so the note stands after an empty line of the mail body.
    return u"\r\n"_s + opening +
           u" about errors, old or new, until the alarm is acknowledged with the \""_s +
           AcknowledgeAlarmCaption +
           u"\" button at the top of the Kestrelink window, or is re-armed "_s + reArm +
           u". No mail in the meantime does not mean that the errors are gone. Once the alarm "
           u"is acknowledged or re-armed, the next repeat run that ends with errors starts a new "
           u"alarm, mailed at once.\r\n"_s;
}

} // namespace kl::scheduler
