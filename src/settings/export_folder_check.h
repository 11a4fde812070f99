#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// The start of the export path warning; the missing destinations follow it.
inline const QString ExportPathWarningBase =
    QStringLiteral("Export directory problem has been detected! ");

// Checks that the folder of every export destination in use (a format other than "-", in
// any case) exists; an empty folder setting counts as missing. Sets
// app.settings.ExportPathProblem to whether one is missing and, only then, sets
// app.ExportPathWarningText to the base text followed by "[On Primary]" for destination 0 and
// "[On Alternate(<n>)]" for destination n, in destination order, without separators.
void subCheckExportDirectories(state::AppContext& app);

} // namespace kl::settings
