#pragma once

#include <QString>
#include <QStringList>

namespace kl::comms {

class RunFiles;

// The exit codes of command-line mode, for the program that started the run. Whenever the
// code is not Done, standard error says why.
namespace CommandLineExit {
// The run went through; the result file tells clock by clock how each command went.
constexpr int Done = 0;
// The settings could not be set up (a value the program refuses, a folder it cannot make):
// nothing ran.
constexpr int SettingsRefused = 1;
// Another copy (the dashboard, or another run) holds the program folder: nothing ran.
constexpr int ProgramFolderHeld = 2;
// The program folder is missing, is no folder or cannot be written: nothing ran.
constexpr int ProgramFolderUnusable = 3;
// The run went through, but its run files could not be written in full.
constexpr int RunFilesIncomplete = 4;
// The program with the windows, asked for by a run with a display to show them on, could
// not be started: nothing ran.
constexpr int WindowedProgramMissing = 5;
// The run went through and its run files are complete, but the command was not carried out
// on at least one clock (a "FAILED!" line in the result file).
constexpr int CommandFailed = 6;
// The first word of the command line is no keyword of the program.
constexpr int UnknownKeyword = 7;
// The run went through, but a download kept clockings out of a payroll file, in
// Rejected_Transactions.txt, or the start found a save journal that keeps clockings from the
// payroll (kept for a file it cannot write now, or set aside): a person must look at them.
constexpr int ClockingsKeptAside = 8;
} // namespace CommandLineExit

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
// all of them, or out of one while the others took them) or left records on a clock that no
// clear can take, else Done. Clockings kept aside and records left on a clock are said on
// standard error, each in its own words, whenever the files are whole; each clock that did not
// carry the command out is named there with its reason, whole files or not.
int finishedRunExitCode(const RunFiles& files);

// The exit code of a run whose first word is no keyword, `keyword`, said on standard error
// (RunFilesIncomplete still wins: the calling program cannot trust the run files then).
int unknownKeywordExitCode(const RunFiles& files, const QString& keyword);

} // namespace kl::comms
