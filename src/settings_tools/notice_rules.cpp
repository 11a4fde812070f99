/*
 * Checks the notification window's form rule by rule and copies its fields into a settings record
 * as it goes, so a failed save still leaves the fields before the failing rule copied.
 * validateNoticeSettings runs the recipient checks first. It runs the sender, server and port
 * checks only when no recipient failed, then the at-least-one-recipient rule. Last, it copies the
 * periods, method and enable flag whatever happened. Every rule is skipped while the form's
 * enabled flag is off, and each failure carries a message and the name of the control to focus.
 */
#include "settings_tools/notice_rules.h"

#include <algorithm>

#include "base/value_helpers.h"
#include "model/settings_record.h"
#include "scheduler/mail_sender.h"

namespace kl::settings_tools {

using namespace Qt::StringLiterals;

namespace {

// Text that could split or bend an SMTP command: a control character, or a blank or angle
// bracket inside an address or host name.
bool unsafeForMailDialogue(const QString& trimmed) {
    return std::any_of(trimmed.begin(), trimmed.end(), [](QChar ch) {
        return ch.unicode() < 0x20 || ch.unicode() == 0x7f || ch == u' ' || ch == u'<' ||
               ch == u'>';
    });
}

bool addressProblem(const QString& trimmed) {
    // Only two things are checked: an "@" somewhere and no unsafe character, so even a lone "@"
    // passes here.
    return !trimmed.contains(u'@') || unsafeForMailDialogue(trimmed);
}

std::optional<NoticeFailure> checkRecipients(const NoticeForm& form, model::SettingsRecord& s) {
    for (size_t n = 0; n < size_t(RecipientCount); ++n) {
        // The focus name carries the box index, e.g. the third box is "txtEmailToAddress2".
        const QString focus = u"txtEmailToAddress%1"_s.arg(n);
        std::optional<NoticeFailure> failure;
        // A recipient is checked only when notifications and that recipient are both enabled; a
        // disabled box may hold any text and is still stored.
        if (form.enabled && form.toEnabled[n]) {
            const QString address = base::trimBlanks(form.to[n]);
            // The trimmed text is what gets judged; the box's own text, blanks included, is what
            // gets stored.
            if (address.isEmpty())
                failure = NoticeFailure{u"Email address required!"_s, focus};
            else if (addressProblem(address))
                failure = NoticeFailure{u"Email to address has a formating problem!"_s, focus};
            else if (!scheduler::plainSmtpCarries(address))
                failure = NoticeFailure{u"Email to address has a letter beyond ASCII, which plain "
                                        u"SMTP cannot carry to the mail server: write the address "
                                        u"in ASCII letters!"_s,
                                        focus};
        }
        // The failing recipient is copied too; the ones after it are not.
        s.EmailTo[n] = form.to[n];
        s.EmailToEnabled[n] = form.toEnabled[n];
        if (failure)
            return failure;
    }
    return std::nullopt;
}

// The sender as the mail can go out from it: an address the server takes in plain SMTP, alone or
// after a name (the name may hold any letter).
std::optional<NoticeFailure> checkSender(const QString& from) {
    const QString focus = u"txtEmailFromAdress"_s;
    switch (scheduler::senderFault(from)) {
    case scheduler::SenderFault::None:
        return std::nullopt;
    case scheduler::SenderFault::Unreadable:
        break;
    case scheduler::SenderFault::BeyondAscii:
        return NoticeFailure{u"From email address has a letter beyond ASCII, which plain SMTP "
                             u"cannot carry to the mail server: write the address in ASCII "
                             u"letters (the name before it may hold any)!"_s,
                             focus};
    case scheduler::SenderFault::TooLong:
        return NoticeFailure{u"From email address is longer than the %1 characters a mail "
                             u"server takes!"_s.arg(scheduler::LongestSenderAddress),
                             focus};
    }
    // Reached for Unreadable and for any SenderFault value the switch does not list.
    return NoticeFailure{u"From email address has a formating problem!"_s, focus};
}

std::optional<NoticeFailure> checkServer(const NoticeForm& form, model::SettingsRecord& s) {
    // With notifications off the sender is stored unchecked; with them on, a failing sender
    // returns before EmailFrom, the server or the port is copied.
    if (form.enabled) {
        if (const auto failure = checkSender(base::trimBlanks(form.from)))
            return failure;
    }
    s.EmailFrom = form.from;
    // Server and port follow the same pattern: the trimmed text is checked when enabled, a failure
    // returns before the field is copied, and otherwise the box's untrimmed text is stored. A
    // failing server therefore leaves EmailServerName and EmailServerPort as they were.
    const QString server = base::trimBlanks(form.server);
    if (form.enabled && server.isEmpty())
        return NoticeFailure{u"Server Name required!"_s, u"txtEmailServerName"_s};
    if (form.enabled && unsafeForMailDialogue(server))
        return NoticeFailure{u"Server Name has a formating problem!"_s, u"txtEmailServerName"_s};
    s.EmailServerName = form.server;
    const QString port = base::trimBlanks(form.port);
    if (form.enabled && port.isEmpty())
        return NoticeFailure{u"Server Port required!"_s, u"txtEmailServerPort"_s};
    if (form.enabled && !base::blnIsNumericText(port))
        return NoticeFailure{u"Server Port must be numberic!"_s, u"txtEmailServerPort"_s};
    s.EmailServerPort = form.port;
    return std::nullopt;
}

} // namespace

std::optional<NoticeFailure> validateNoticeSettings(const NoticeForm& form,
                                                    model::SettingsRecord& s) {
    // A recipient failure skips checkServer entirely, so sender, server and port keep their
    // previous values in the record.
    std::optional<NoticeFailure> failure = checkRecipients(form, s);
    if (!failure)
        failure = checkServer(form, s);
    // Only the tick boxes are looked at; when this rule is reached without an earlier failure,
    // every ticked address has already passed checkRecipients.
    const bool anyRecipient =
        std::find(form.toEnabled.begin(), form.toEnabled.end(), true) != form.toEnabled.end();
    if (!failure && form.enabled && !anyRecipient)
        failure = NoticeFailure{u"Must have at least one email recipient enabled!"_s,
                                u"chbEmailNotificationEnable"_s};
    // These five are copied even when a rule failed, so the periods, mode and enable flag always
    // reflect the form after a Save attempt.
    s.EmailReNotifySetting = form.reNotify;
    s.EmailReArmSetting = form.reArm;
    s.EmailWatchDogDelay = form.watchdog;
    s.EmailNotificationEnabled = form.enabled;
    // The method is stored as decimal text, e.g. Watchdog (2) becomes "2".
    s.EmailNotificationMethod = QString::number(form.method);
    return failure;
}

// Covers the same ten fields validateNoticeSettings can write, the recipient arrays copied whole.
void copyNoticeFields(const model::SettingsRecord& from, model::SettingsRecord& to) {
    to.EmailNotificationEnabled = from.EmailNotificationEnabled;
    to.EmailNotificationMethod = from.EmailNotificationMethod;
    to.EmailReNotifySetting = from.EmailReNotifySetting;
    to.EmailReArmSetting = from.EmailReArmSetting;
    to.EmailWatchDogDelay = from.EmailWatchDogDelay;
    to.EmailTo = from.EmailTo;
    to.EmailToEnabled = from.EmailToEnabled;
    to.EmailFrom = from.EmailFrom;
    to.EmailServerName = from.EmailServerName;
    to.EmailServerPort = from.EmailServerPort;
}

QString testMailSubject() {
    return u"Kestrelink TEST Warning Notification Only"_s;
}

QString testMailBody(const QDateTime& now) {
    // The time is written 24-hour first, then day, month and four-digit year.
    return u"This is a test message from Kestrelink at "_s + now.toString(u"HH:mm dd/MM/yyyy"_s);
}

} // namespace kl::settings_tools
