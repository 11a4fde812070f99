#include "platform/process_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/dialogs.h"

namespace kl::platform {

bool blnIsSafeToRun(const QString& path, QString& reason) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        reason = QStringLiteral("it cannot be examined");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = QStringLiteral("it is not an ordinary file");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        reason = QStringLiteral("it is not owned by the user running Kestrelink");
        return false;
    }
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
    if (process.startDetached())
        return true;
    failure = process.errorString();
    return false;
}

bool blnStartDesktopHelper(const DesktopHelper& helper, const QStringList& arguments,
                           const QString& workingFolder, const QString& title, QString& failure) {
    if (QStandardPaths::findExecutable(helper.program).isEmpty())
        failure = QStringLiteral("The program \"%1\" was not found.").arg(helper.program);
    else if (blnStartDetached(helper.program, arguments, workingFolder, failure))
        return true;
    else
        failure = QStringLiteral("The program \"%1\" could not be started: %2")
                      .arg(helper.program, failure);
    dialogs().messageBox(failure + QStringLiteral("\r\n") + helper.installHint,
                         MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, title);
    return false;
}

} // namespace kl::platform
