/*
 * Decides whether a command is offered: the profile entry first, then, for mode-bound commands
 * only, the integration name and APIMode.
 */
#include "cloud/command_offer.h"

#include "cloud/cloud_commands.h"

namespace kl::cloud {

Offer offerOf(model::CommandCode code, bool entryOffered, const QString& connectionType,
              std::optional<qint32> apiMode) {
    if (!entryOffered)
        return Offer::NotOffered;
    const bool cloudMode = blnIsCloudModeCommand(code);
    if (!cloudMode && !blnIsDesktopModeCommand(code))
        return Offer::Offered;
    if (!apiMode)
        return Offer::ModeUnreadable;
    const bool apiV2 =
        connectionType.compare(QStringLiteral("Tempovant Cloud APIv2"), Qt::CaseInsensitive) == 0;
    const qint32 wantedMode = cloudMode ? 1 : 0;
    // Another integration, or APIMode 2, hides a mode-bound command; a stored APIMode that is no
    // number ends earlier as ModeUnreadable.
    return apiV2 && *apiMode == wantedMode ? Offer::Offered : Offer::HiddenByMode;
}

} // namespace kl::cloud
