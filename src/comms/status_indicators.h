#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::comms {

// The status icons of the main window's status frame. The cloud and database icons share a
// place, and so do their warnings: at most one of each pair is shown.
struct StatusIcons {
    bool Cloud = false;
    bool CloudWarning = false;
    bool DataBase = false;
    bool DBWarning = false;
    bool Path = false;
    bool PathWarning = false;

    bool operator==(const StatusIcons&) const = default;
};

// The one-second status check: checks the export folders (which sets ExportPathProblem and
// the path warning text), then shows the cloud icon (integration off, or on in a cloud mode)
// or the database icon (on in a database mode), each with its warning while the link is not
// connected, and the path icon while an export folder is missing, its warning turned over on
// every tick so that it blinks.
void subSystemCheck(state::AppContext& app, StatusIcons& icons);

// True when `mode` is one of the cloud integration modes, compared ignoring case.
bool blnIsCloudIntegrationMode(const QString& mode);

// True when the short-date format `format` is not accepted: it is accepted when it is
// exactly 9 characters long, whatever it says, or when it starts with "DD/MM/YYYY" in any
// letter case.
bool blnCheckRegionalDateFormat(const QString& format);

} // namespace kl::comms
