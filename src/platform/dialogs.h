#pragma once

#include <optional>

#include <QString>

namespace kl::platform {

// Message-box style numbers: one button set, plus one icon, plus one default button.
namespace MsgBoxStyle {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;

constexpr int buttons(int style) {
    return style & 0x0F;
}
constexpr int icon(int style) {
    return style & 0x70;
}
constexpr int defaultButton(int style) {
    return style & 0x300;
}
} // namespace MsgBoxStyle

// The button a message box was closed with; None when no box was shown.
enum class MsgBoxAnswer : int {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
};

struct FileOpenRequest {
    QString title;
    // Description and pattern pairs separated by "|": "Log files (*.Log)|*.Log|All files
    // (*.*)|*.*".
    QString filter;
    QString initialFolder;
};

// How core code reaches the user. The window layer installs a Qt Widgets implementation;
// until then, and in unattended runs, nothing is shown and every question is answered as
// if nobody were there; tests install a scripted one.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows a modal box and waits for it; `style` combines the MsgBoxStyle numbers.
    virtual MsgBoxAnswer messageBox(const QString& prompt, int style, const QString& title) = 0;
    // The chosen existing file's full path, or nothing when cancelled.
    virtual std::optional<QString> openFile(const FileOpenRequest& request) = 0;
    // The chosen folder, or nothing when cancelled.
    virtual std::optional<QString> chooseFolder(const QString& title,
                                                const QString& startFolder) = 0;
};

// Shows nothing: every box answers None and every chooser is cancelled.
class UnattendedDialogs final : public Dialogs {
public:
    MsgBoxAnswer messageBox(const QString& prompt, int style, const QString& title) override;
    std::optional<QString> openFile(const FileOpenRequest& request) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override;
};

// The dialogs in use; UnattendedDialogs until another is installed.
Dialogs& dialogs();
// Installs `active` (not owned); nullptr goes back to UnattendedDialogs.
void setDialogs(Dialogs* active);

} // namespace kl::platform
