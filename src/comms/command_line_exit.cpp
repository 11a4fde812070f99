#include "comms/command_line_exit.h"

#include <cstdio>

#include <QFileInfo>

#include "base/log_writer.h"
#include "comms/command_line.h"
#include "comms/run_files.h"
#include "device_common/download_verdict.h"
#include "export/clocking_save.h"
#include "platform/terminal_text.h"

namespace kl::comms {

namespace {

// The run log would have named the program's own files that were not saved either.
void sayWriteFailures(const RunFiles& files) {
    for (const QString& failure : files.writeFailures())
        sayOnStandardError(QStringLiteral("the run files were not written in full: ") + failure);
    if (!files.writeFailures().isEmpty()) {
        for (const QString& notice : files.unsavedFileNotices())
            sayOnStandardError(notice);
    }
}

// A clock line no run serves is the run's last word: beside the clocks the run served, or as a
// command not carried out when the run served none.
void sayUnreadableClockLines(const RunFiles& files) {
    const QStringList& unreadable = files.unreadableClockLines();
    if (unreadable.isEmpty())
        return;
    if (files.servedClocks().isEmpty()) {
        for (const QString& line : unreadable)
            sayOnStandardError(QStringLiteral("the command was not carried out: ") + line);
        return;
    }
    sayOnStandardError(QStringLiteral("clocks served: %1; not served: %2")
                           .arg(files.servedClocks().join(QStringLiteral(", ")),
                                unreadable.join(QStringLiteral("; "))));
}

} // namespace

void sayOnStandardError(const QString& text) {
    platform::writeToTerminal(stderr, QStringLiteral("kestrelink: ") + base::oneLineText(text) +
                                          QLatin1Char('\n'));
}

int refuseCommandLineRun(RunFiles& files, const QString& dataFolder, const QString& commandLine,
                         const QStringList& reasons, int exitCode) {
    for (const QString& reason : reasons)
        sayOnStandardError(reason);
    files.setPaths(dataFolder);
    files.subClearRunFiles();
    files.writeStatusHeader();
    for (const QString& reason : reasons) {
        files.writeRunLine(reason);
        files.subWriteRunLogLine(reason);
    }
    files.subFinishRunLog();
    files.writeRunLine(QStringLiteral("Finished ") + commandLineKeyword(commandLine));
    sayWriteFailures(files);
    return exitCode;
}

// Standard error says everything the run files would have: when they could not be written
// (a full or missing data folder), it is the calling program's only word of what was not done.
int finishedRunExitCode(const RunFiles& files) {
    const bool runFilesWhole = files.writeFailures().isEmpty();
    sayWriteFailures(files);
    const qsizetype keptAside = files.clockingsKeptAside();
    if (keptAside > 0)
        sayOnStandardError(
            QStringLiteral("%1 kept out of the payroll file: %2 holds each with its reason; "
                           "correct them and add them to the payroll by hand, but none whose "
                           "reason ends \"alike in every field\": that is a copy of a "
                           "clocking the payroll holds already")
                .arg(exporting::clockingCountText(keptAside), files.keptAsidePath()));
    // A payroll file that lacks clockings the others hold is as short as one that lacks them
    // all: the calling program hears of it by the same code.
    for (const model::DestinationRefusal& refusal : files.payrollFileRefusals())
        sayOnStandardError(device_common::refusedByText(refusal));
    // Lines in a file that no payroll import reads are as far from the payroll.
    for (const model::AlternateDestination& alternate : files.payrollFilesInAlternates())
        sayOnStandardError(exporting::inAlternateText(alternate));
    // Records left on a clock are no task for the payroll: they are removed at the clock. The
    // run still says a person must look, by the same code.
    const qsizetype leftOnDevice = files.clockingsLeftOnDevice();
    if (leftOnDevice > 0)
        sayOnStandardError(device_common::leftOnDeviceText(leftOnDevice, files.keptAsidePath()));
    // The start said on standard error what a save journal keeps from the payroll.
    const bool clockingsKeptOut = keptAside > 0 || !files.payrollFileRefusals().isEmpty() ||
                                  !files.payrollFilesInAlternates().isEmpty() || leftOnDevice > 0 ||
                                  !files.saveJournalFaults().isEmpty();
    for (const QString& reason : files.notCarriedOutReasons())
        sayOnStandardError(QStringLiteral("the command was not carried out: ") + reason);
    // Each clock that failed, and why, and what the user must read though the command went on,
    // as the run log says it: the calling program may read nothing else, the run log among the
    // files a full disk kept from being written.
    for (const QString& line : files.clockFailureLines() + files.noticeLines()) {
        if (const std::optional<QString> said = files.afterSaveJournalFaults(line))
            sayOnStandardError(*said);
    }
    if (files.clockFailed() && runFilesWhole) {
        const QString results = files.statusFilePath();
        sayOnStandardError(
            QStringLiteral("the command failed on at least one clock: %1 names it and %2 says why")
                .arg(results, RunFiles::runFilePath(QFileInfo(results).path(),
                                                    QString(RunFiles::FinishedRunLogName))));
    } else if (files.clockFailed()) {
        sayOnStandardError(QStringLiteral("the command failed on at least one clock"));
    }
    sayUnreadableClockLines(files);
    if (!runFilesWhole)
        return CommandLineExit::RunFilesIncomplete;
    if (files.commandFailed())
        return CommandLineExit::CommandFailed;
    return clockingsKeptOut ? CommandLineExit::ClockingsKeptAside : CommandLineExit::Done;
}

int unknownKeywordExitCode(const RunFiles& files, const QString& keyword) {
    const int exitCode = finishedRunExitCode(files);
    if (exitCode != CommandLineExit::Done)
        return exitCode;
    sayOnStandardError(QStringLiteral("Unknown keyword %1: kestrelink /? lists them").arg(keyword));
    return CommandLineExit::UnknownKeyword;
}

} // namespace kl::comms
