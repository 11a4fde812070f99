#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <QStringList>

#include "app/single_instance.h"
#include "platform/private_folder.h"
#include "platform/stop_signals.h"
#include "platform/uncaught_failures.h"

namespace kl::state {
struct AppContext;
}

namespace kl::program {

// The file, next to this one, of the program with its windows.
inline constexpr char WindowedProgramName[] = "kestrelink-windows";

// Whether DISPLAY or WAYLAND_DISPLAY names a display.
bool displayNamed();
// Whether KVDClock.ini in the program folder leaves the repeat schedule on, read from the file
// as it stands, before (or without) the settings being set up: such a dashboard is the site's
// unattended one, and nobody waits at the boxes of its start.
bool repeatScheduleLeftOn();
// Qt platforms that show nothing to anyone.
bool windowlessPlatform(const QString& platform);

// Whether the start needs the window system: the dashboard does, the usage asked for by a
// person at a display, who gets the usage text in a box as well, and a run with "/S" where its
// window can be drawn, which shows the dashboard while the run goes. Every other command-line run
// shows nothing, and without the window system the program loads a third of the libraries and
// starts in far less time, which a calling program waits for at every run.
bool needsWindowSystem(int argc, const QString& commandLine);

// Replaces this process with the windowed program, given the same arguments; a signal that
// `stopSignals` caught, or one that comes on the way, reaches that program's catch. Returns
// only when that program could not be started, with the exit code that says so.
int startWindowedProgram(char* argv[], std::optional<platform::StopSignals>& stopSignals);

// Prints the usage text on standard output and returns it. Asking for the usage runs nothing
// and touches no file: the previous run's files stay for the program that reads them.
QString printUsage();

// The command line as the program received it, words joined by single blanks, taken before
// Qt removes the options it knows.
QString commandLineOf(int argc, char* argv[]);

// Resolves the program folder once (platform::pinProgramFolder; one reached through another
// user's link is refused) and checks it before anything in it is read or written (see
// platform::checkProgramFolder, KVDClock.ini and KVDClockKeys.ini the files it trusts), after
// taking others' write permission off the folders the program made above it; says a repair or
// a refusal on standard error. The start keeps a repair's notice for the audit log and the
// run log (AppContext::StartNotices). A refused folder is never written: not even the run
// files go there, as its settings name the data folder; nor are they written through a link
// on the way that someone else could point elsewhere (SwappableLink). An untrusted one is
// refused with what untrustedProgramFiles gives.
platform::ProgramFolderCheck checkProgramFolderAtStart();

// What in the program folder a start would take as the user's own but is not: what `check`
// found others could have written, and each settings or key file, pending record or journal,
// queue file, archive, log or clock settings folder that is a link or another user's, one text
// each naming it, and then what to do with those; empty when all of it is the user's. Someone
// who could write in the folder before its repair may have put them there.
QStringList untrustedProgramFiles(const platform::ProgramFolderCheck& check);

// Whether KVDClock.ini may be believed about where the data folder is: the user's own, and
// neither it nor the program folder could be written by someone else (`check`).
bool settingsFileTrusted(const platform::ProgramFolderCheck& check);

// A command-line run refused because of `untrusted` says so on standard error, after
// `notices`, and in the run files: in the data folder when `settingsTrusted` (see
// settingsFileTrusted), so that the calling program never reads the last run's result as this
// one's; else in the program folder. Returns exit code SettingsRefused.
int refuseUntrustedFiles(const QStringList& notices, const QStringList& untrusted,
                         const QString& commandLine, bool settingsTrusted);

// Why the program folder cannot be ours, for the person or the calling program.
QString refusalReason(app::SingleInstance::Claim claim, const QString& failure);

// A command-line run that cannot have the program folder says why in the run files, where a
// folder takes them, and on standard error; the exit code says it too.
int refuseCommandLineRun(app::SingleInstance::Claim claim, const QString& failure,
                         const QString& commandLine);

// The start every run shares: the help file, the program's set-up and the settings, then,
// when the settings were read, the roll-back of every save a kill interrupted.
void startApplication(state::AppContext& app);

// Sends a failure that no handler caught (an exception a worker carried back, say) to the
// error reporter for as long as it lives: the program reports it and goes on.
platform::UncaughtFailureReporting reportUncaughtFailures(state::AppContext& app);

// Undoes what saves that a kill interrupted left in the export, archive, queue and reject
// files, before any run reads them, hands them on or saves again: until then a payroll import
// would take clockings the clock still holds. A save whose journal holds it whole (killed after
// its sync, or kept by a file that could not be flushed) is completed instead, and said among
// the start's notices; a journal that could not be replayed whole is set aside and said there
// too.
void rollBackInterruptedSaves(state::AppContext& app);

// Removes the temporary files that replacements a kill interrupted before `startedAt` left
// beside the pending records, the settings files, the repair notices and the run files; the
// files they were replacing stay as they were. Each removal is said in the audit log and among
// the start's notices, which a command-line run's run log carries.
void removeInterruptedReplacements(state::AppContext& app,
                                   std::chrono::system_clock::time_point startedAt);

} // namespace kl::program
