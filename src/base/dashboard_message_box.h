#pragma once

#include <QString>

#include "platform/dialogs.h"

namespace kl::model {
struct RunFlags;
} // namespace kl::model
namespace kl::base {

// The dashboard's message routine: where nobody waits for a box (a command-line run, the repeat
// schedule's own work) it shows nothing and answers None; otherwise it shows the box and waits
// for it.
platform::MsgBoxAnswer MsgBox(const model::RunFlags& flags, const QString& prompt, int style,
                              const QString& title);

} // namespace kl::base
