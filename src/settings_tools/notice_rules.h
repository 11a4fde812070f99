#pragma once

#include <array>
#include <optional>

#include <QDateTime>
#include <QString>

namespace kl::model {
struct SettingsRecord;
}

namespace kl::settings_tools {

inline constexpr int RecipientCount = 5;

// What the notification window's controls hold.
struct NoticeForm {
    bool enabled = false; // "Enable Email"
    int method = 0;       // the option set: 0 Immediate, 1 Capped, 2 Watchdog
    std::array<QString, RecipientCount> to;
    std::array<bool, RecipientCount> toEnabled{};
    QString from;
    QString server;
    QString port;
    // The stored codes of the three period lists.
    QString reNotify;
    QString reArm;
    QString watchdog;
};

// A rule that failed: its message and the control that takes the focus (with its index for
// the recipient boxes, e.g. "txtEmailToAddress2").
struct NoticeFailure {
    QString message;
    QString focusControl;
};

// Checks the form as the window's Save does and copies it into `settings` while it goes: the
// recipients up to the failing one, then the sender, server and port as far as the rules got,
// and the periods, mode and enable flag in any case. With "Enable Email" unticked no rule
// applies. An address or server name that holds a control character or a blank inside is
// refused, so pasted text never adds a line to the mail dialogue; the sender may be written
// with its name, "Name <address>", and its address is refused, and said why, where the mail
// cannot go out from it (a letter beyond ASCII, longer than a server takes).
std::optional<NoticeFailure> validateNoticeSettings(const NoticeForm& form,
                                                    model::SettingsRecord& settings);

// Copies every field the notification window edits from `from` into `to`.
void copyNoticeFields(const model::SettingsRecord& from, model::SettingsRecord& to);

// The test mail's subject, and its body for the time `now`.
QString testMailSubject();
QString testMailBody(const QDateTime& now);

} // namespace kl::settings_tools
