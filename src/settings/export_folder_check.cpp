/*
 * Checks that each export slot whose format is not "-" has an existing folder. It adds one marker
 * per failing slot to a single warning and stores the overall result in the settings.
 */
#include "settings/export_folder_check.h"

#include <QFileInfo>

#include "state/app_context.h"

namespace kl::settings {

void subCheckExportDirectories(state::AppContext& app) {
    QString warning = ExportPathWarningBase;
    bool problem = false;
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        if (app.settings.TransFileFormat[slot].compare(QLatin1String("-"), Qt::CaseInsensitive) ==
            0)
            continue;
        const QString& folder = app.settings.ClockImportExportDir[slot];
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            continue;
        warning += slot == 0 ? QStringLiteral("[On Primary]")
                             : QStringLiteral("[On Alternate(%1)]").arg(slot);
        problem = true;
    }
    app.settings.ExportPathProblem = problem;
    // When every folder exists only the flag is cleared; the previous warning text is left as it
    // was.
    if (problem)
        app.ExportPathWarningText = warning;
}

} // namespace kl::settings
