/*
 * Checks whether a file may be run on the user's behalf, and starts programs without waiting for
 * them. blnStartDesktopHelper first looks the program up on the search path. It then starts it in
 * one of two ways: detached, or, for a helper that hands over while an application object exists,
 * as a QProcess owned by the application and watched until it ends. A failed start becomes a
 * message box with the install hint, and a hand-over helper's exit other than 0 becomes a box with
 * the last line of its error output.
 */
#include "platform/process_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/dialogs.h"

namespace kl::platform {

bool blnIsSafeToRun(const QString& path, QString& reason) {
    struct stat info {};
    // lstat examines a link itself rather than what it points to, so a link fails the S_ISREG test
    // below even when it leads to a file of the user's.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        reason = QStringLiteral("it cannot be examined");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = QStringLiteral("it is not an ordinary file");
        return false;
    }
    // Compared with the effective user id, the one whose rights a started program would get.
    if (info.st_uid != ::geteuid()) {
        reason = QStringLiteral("it is not owned by the user running Kestrelink");
        return false;
    }
    // Only the group and other write bits matter here; read and execute bits for them are allowed.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = QStringLiteral("its group or other users may change it");
        return false;
    }
    return true;
}

bool blnStartDetached(const QString& program, const QStringList& arguments,
                      const QString& workingFolder, QString& failure) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    // The child is not tied to this QProcess object, so it keeps running after the object goes out
    // of scope at return.
    if (process.startDetached())
        return true;
    failure = process.errorString();
    return false;
}

namespace {

// The last line a program wrote on its error output, or its exit code alone.
QString exitText(QProcess& process) {
    // Trimming first keeps a trailing newline from making the last line empty. Empty error output
    // still splits into one empty element, so last() has a line to take and only the exit text is
    // returned. Example: "gio: no such file\n" with exit code 1 gives "it ended with exit code 1:
    // gio: no such file".
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    const QString said = QString::fromLocal8Bit(lines.last()).trimmed();
    const QString code = process.exitStatus() == QProcess::CrashExit
                             ? QStringLiteral("it crashed")
                             : QStringLiteral("it ended with exit code %1").arg(process.exitCode());
    return said.isEmpty() ? code : code + QStringLiteral(": ") + said;
}

// Starts a helper that hands over and ends, and says in a box when it ends having opened
// nothing. The process object lives until then, owned by the application.
bool startHandingOver(const DesktopHelper& helper, const QStringList& arguments,
                      const QString& workingFolder, const QString& title, QString& failure) {
    // Parented to the application, so the object is freed with it if the helper never ends;
    // otherwise the finished handler frees it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(helper.program);
    process->setArguments(arguments);
    process->setWorkingDirectory(workingFolder);
    // Standard output is thrown away, while standard error stays buffered for exitText to read
    // once the process ends.
    process->setStandardOutputFile(QProcess::nullDevice());
    // The lambda copies helper, arguments and title, as the caller's references need not live
    // until the process ends.
    QObject::connect(process, &QProcess::finished, process, [process, helper, arguments, title] {
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            dialogs().messageBox(
                QStringLiteral("The program \"%1\" did not open \"%2\": %3.")
                    .arg(helper.program, arguments.join(QLatin1Char(' ')), exitText(*process)),
                MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, title);
        process->deleteLater();
    });
    process->start();
    // Blocks until the start has succeeded or failed; a process that failed to start is deleted
    // here, as its finished handler is not relied on.
    if (process->waitForStarted())
        return true;
    failure = process->errorString();
    delete process;
    return false;
}

} // namespace

bool blnStartDesktopHelper(const DesktopHelper& helper, const QStringList& arguments,
                           const QString& workingFolder, const QString& title, QString& failure) {
    // An empty result from the search path means not found; that text then goes to the box below
    // without a start being tried.
    if (QStandardPaths::findExecutable(helper.program).isEmpty())
        failure = QStringLiteral("The program \"%1\" was not found.").arg(helper.program);
    else if (helper.handsOver && QCoreApplication::instance()
                 ? startHandingOver(helper, arguments, workingFolder, title, failure)
                 : blnStartDetached(helper.program, arguments, workingFolder, failure))
        return true;
    else
        failure = QStringLiteral("The program \"%1\" could not be started: %2")
                      .arg(helper.program, failure);
    // Reached on either failure, not-found or could-not-start, with the install hint on its own
    // line.
    dialogs().messageBox(failure + QStringLiteral("\r\n") + helper.installHint,
                         MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, title);
    return false;
}

} // namespace kl::platform
