/*
 * Shows dashboard message boxes, answering None without any box whenever nobodyWaitsForBoxes says
 * no person waits.
 */
#include "base/dashboard_message_box.h"

#include "base/scheduled_work.h"

namespace kl::base {

platform::MsgBoxAnswer MsgBox(const model::RunFlags& flags, const QString& prompt, int style,
                              const QString& title) {
    if (nobodyWaitsForBoxes(flags))
        return platform::MsgBoxAnswer::None;
    return platform::dialogs().messageBox(prompt, style, title);
}

} // namespace kl::base
