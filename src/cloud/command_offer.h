#pragma once

#include <optional>

#include <QString>

#include "model/command_code.h"

namespace kl::cloud {

using model::CommandCode;

// Whether the dashboard and the repeat lists offer a command whose command-profile entry
// says `entryOffered`: the Cloud Mode commands 18 to 21 only with the integration "Tempovant
// Cloud APIv2" in Cloud Mode (APIMode 1), the Desktop Mode commands 22 to 24 only with it in
// Desktop Mode (APIMode 0), every other command whenever its entry offers it. `apiMode` is
// nullopt when the stored APIMode is no number, which only a cloud command needs to read.
enum class Offer { Offered, NotOffered, HiddenByMode, ModeUnreadable };
Offer offerOf(model::CommandCode code, bool entryOffered, const QString& connectionType,
              std::optional<qint32> apiMode);

} // namespace kl::cloud
