/*
 * Holds the Dialogs in use process-wide, falling back to a static UnattendedDialogs that answers
 * every box None and cancels every chooser.
 */
#include "platform/dialogs.h"

namespace kl::platform {

MsgBoxAnswer UnattendedDialogs::messageBox(const QString&, int, const QString&) {
    return MsgBoxAnswer::None;
}

std::optional<QString> UnattendedDialogs::openFile(const FileOpenRequest&) {
    return std::nullopt;
}

std::optional<QString> UnattendedDialogs::chooseFolder(const QString&, const QString&) {
    return std::nullopt;
}

namespace {
UnattendedDialogs unattended;
Dialogs* activeDialogs = &unattended;
} // namespace

Dialogs& dialogs() {
    return *activeDialogs;
}

void setDialogs(Dialogs* active) {
    // Null restores the fallback, so dialogs() never dereferences null.
    activeDialogs = active ? active : &unattended;
}

} // namespace kl::platform
