#pragma once

#include <QString>
#include <QStringList>

namespace kl::comms {

class RunFiles;

// The exit codes of command-line mode, for the program that started the run. Whenever the
// code is not Done, standard error says why. What each means is in ExitCodeMeanings below, the
// one table the usage text prints.
namespace CommandLineExit {
constexpr int Done = 0;
constexpr int SettingsRefused = 1;
constexpr int ProgramFolderHeld = 2;
constexpr int ProgramFolderUnusable = 3;
constexpr int RunFilesIncomplete = 4;
constexpr int WindowedProgramMissing = 5;
constexpr int CommandFailed = 6;
constexpr int UnknownKeyword = 7;
constexpr int ClockingsKeptAside = 8;
} // namespace CommandLineExit

struct ExitCodeMeaning {
    int code;
    QLatin1StringView meaning;
};

// Every exit code with what it tells the calling program, in one line each.
inline constexpr ExitCodeMeaning ExitCodeMeanings[] = {
    {CommandLineExit::Done,
     QLatin1StringView("the run went through and every enabled clock carried the command out, "
                       "had nothing to do, or does not take the command (Skipped); "
                       "CMD_STATUS.TXT tells clock by clock")},
    {CommandLineExit::SettingsRefused,
     QLatin1StringView("the settings could not be set up (a value the program refuses, a folder "
                       "it cannot make, a file that is not the user's own): nothing ran")},
    {CommandLineExit::ProgramFolderHeld,
     QLatin1StringView("another copy (the dashboard, or another run) holds the program folder: "
                       "nothing ran")},
    {CommandLineExit::ProgramFolderUnusable,
     QLatin1StringView("the program folder is missing, is no folder, is another user's or cannot "
                       "be written: nothing ran")},
    {CommandLineExit::RunFilesIncomplete,
     QLatin1StringView("the run went through, but its run files could not be written in full")},
    {CommandLineExit::WindowedProgramMissing,
     QLatin1StringView("the dashboard (kestrelink with no arguments) could not start "
                       "kestrelink-windows, which must sit next to kestrelink: nothing ran")},
    {CommandLineExit::CommandFailed,
     QLatin1StringView("the command failed on at least one clock (a FAILED! line in "
                       "CMD_STATUS.TXT names it) or was not carried out at all")},
    {CommandLineExit::UnknownKeyword,
     QLatin1StringView("the first word is no keyword: nothing ran")},
    {CommandLineExit::ClockingsKeptAside,
     QLatin1StringView("the run went through, but clockings are kept out of the payroll files "
                       "(in Rejected_Transactions.txt, left on a clock, in a numbered alternate "
                       "of a payroll file another program held locked or the system refused to "
                       "open, or in a save journal the start kept or set aside): a person must "
                       "look at them")},
};

// Writes "kestrelink: " and `text` as one line on standard error.
void sayOnStandardError(const QString& text);

// A command-line run that cannot run at all says why, so the calling program never reads an
// old result as new: the reasons go to standard error and into fresh run files in
// `dataFolder` (the previous run's files deleted first): CMD_STATUS.TXT with the header, one
// line per reason and "Finished " with the keyword, ERROR.TXT with the reasons and
// "Finished". Run files that cannot be written are said on standard error too. Returns
// `exitCode`.
int refuseCommandLineRun(RunFiles& files, const QString& dataFolder, const QString& commandLine,
                         const QStringList& reasons, int exitCode);

// The exit code of a run that went through: RunFilesIncomplete with every write failure of
// the run files said on standard error, else CommandFailed when the command failed on a
// clock, else ClockingsKeptAside when a download kept clockings out of a payroll file (out of
// all of them, out of one while the others took them, or in a numbered alternate of one another
// program held locked or the system refused to open) or left records on a clock that no clear can
// take, else Done. Clockings kept aside, lines in a numbered alternate and records left on a clock
// are said on standard error, each in its own words, whenever the files are whole; each clock that
// did not carry the command out is named there with its reason, whole files or not.
int finishedRunExitCode(const RunFiles& files);

// The exit code of a run whose first word is no keyword, `keyword`, said on standard error
// (RunFilesIncomplete still wins: the calling program cannot trust the run files then).
int unknownKeywordExitCode(const RunFiles& files, const QString& keyword);

} // namespace kl::comms
