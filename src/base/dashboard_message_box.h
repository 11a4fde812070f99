#pragma once

#include <QString>

#include "platform/dialogs.h"

namespace kl::model {
struct RunFlags;
} // namespace kl::model
namespace kl::base {

// The dashboard's message routine: in unattended mode it shows nothing and answers None;
// otherwise it shows the box and waits for it, also while the repeat schedule runs.
platform::MsgBoxAnswer MsgBox(const model::RunFlags& flags, const QString& prompt, int style,
                              const QString& title);

} // namespace kl::base
