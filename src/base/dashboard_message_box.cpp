#include "base/dashboard_message_box.h"

#include "model/run_flags.h"

namespace kl::base {

platform::MsgBoxAnswer MsgBox(const model::RunFlags& flags, const QString& prompt, int style,
                              const QString& title) {
    if (flags.UnattendedMode)
        return platform::MsgBoxAnswer::None;
    return platform::dialogs().messageBox(prompt, style, title);
}

} // namespace kl::base
