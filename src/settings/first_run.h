#pragma once

#include <vector>

#include <QDate>
#include <QString>

#include "model/clock_record.h"

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// The command profile a new installation starts with: commands 1 to 5, 8, 11 and 14 offered.
inline const QString DefaultCommandProfile =
    QStringLiteral("1,T~2,T~3,T~4,T~5,T~6,F~7,F~8,T~9,F~10,F~11,T~12,F~13,F~14,T~15,F~16,F");

// The [DETAILS] key of KVDClock.ini that keeps the setup wizard due until it has been
// completed or dismissed in the window: "True" in the first-run file, "False" once the wizard
// is done or was left on its first step. Command-line runs read the file too, so the first
// start with a window still offers it.
inline const QString SetupWizardPendingName = QStringLiteral("SetupWizardPending");

// Whether `clocks` is only the first-run file's own clock (1.1 at 192.168.1.250 over TCP),
// as the file has it before anyone set a clock up.
bool onlyFirstRunClock(const std::vector<model::ClockRecord>& clocks);

// Run every time the dashboard loads, before it reads the settings: creates the program
// folders that are missing (Reports, Archive, Logs, Logs/General Logs, Logs/External DataBase
// Logs) and, when KVDClock.ini is missing, looks for the desktop product beside the program
// (DatabaseFound and DatabaseFolder, when its Tempovant.ini does not say it keeps its data
// through ODBC), writes the default file (see defaultSettingsFile) and sets app.FirstRunPending
// (reading the settings sets it too while the file notes the wizard as still due).
// True when every step succeeded; a failure is reported (logged only) under frmComms and
// gives false, with its text in `reason` when given, and no part of a default file is left
// behind.
bool blnCheckDirectoryExistence(state::AppContext& app, QString* reason = nullptr);

// The default KVDClock.ini of a first run on `today`, line for line with CRLF line ends: one
// clock at 192.168.1.250, ten zones with the season from 1 October to the last Sunday of
// March, `scrambledCommands` as the command profile, the note of the keys it is under
// (`keyFingerprint`) after the creation date, and the desktop product's lock and folder only
// when `databaseFolder` is not empty.
QByteArray defaultSettingsFile(const QDate& today, const QString& scrambledCommands,
                               const QString& databaseFolder, const QString& keyFingerprint);

} // namespace kl::settings
