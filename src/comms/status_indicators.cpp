/*
 * Sets the status frame's icons from the external link settings and this tick's export-folder
 * check, and offers two tests: whether a link mode is a cloud mode, and whether a short-date
 * format is refused.
 */
#include "comms/status_indicators.h"

#include <array>

#include "settings/export_folder_check.h"
#include "state/app_context.h"

namespace kl::comms {

using namespace Qt::StringLiterals;

bool blnIsCloudIntegrationMode(const QString& mode) {
    static const std::array<QString, 3> CloudModes = {
        u"Tempovant Cloud (Push)"_s, u"Tempovant Cloud APIv1(Pull)"_s, u"Tempovant Cloud APIv2"_s};
    for (const QString& cloudMode : CloudModes) {
        if (mode.compare(cloudMode, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void subSystemCheck(state::AppContext& app, StatusIcons& icons) {
    // Runs first so that ExportPathProblem, read below, reflects this tick's folder check.
    settings::subCheckExportDirectories(app);
    icons.Cloud = false;
    icons.CloudWarning = false;
    icons.DataBase = false;
    icons.DBWarning = false;
    const model::ExtDbSettingsRecord& link = app.ExtDbSettings;
    // A disabled link still shows the cloud icon, with no warning, since both warnings were
    // cleared above.
    if (!link.Enabled) {
        icons.Cloud = true;
    } else if (blnIsCloudIntegrationMode(link.ConnectionType)) {
        icons.Cloud = true;
        icons.CloudWarning = !link.Connected;
    } else {
        icons.DataBase = true;
        icons.DBWarning = !link.Connected;
    }
    if (app.settings.ExportPathProblem) {
        icons.Path = true;
        icons.PathWarning = !icons.PathWarning;
    } else {
        icons.Path = false;
        icons.PathWarning = false;
    }
}

bool blnCheckRegionalDateFormat(const QString& format) {
    // Example: "M/dd/yyyy" has nine characters, so it returns false before the prefix test is
    // reached.
    if (format.size() == 9)
        return false;
    return !format.startsWith(u"DD/MM/YYYY"_s, Qt::CaseInsensitive);
}

} // namespace kl::comms
