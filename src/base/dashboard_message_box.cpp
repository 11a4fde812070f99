#include "base/dashboard_message_box.h"

#include "model/run_flags.h"

namespace kl::comms {

platform::MsgBoxAnswer MsgBox(const RunFlags& flags, const QString& prompt, int style,
                              const QString& title) {
    if (flags.UnattendedMode)
        return platform::MsgBoxAnswer::None;
    return platform::dialogs().messageBox(prompt, style, title);
}

} // namespace kl::comms
