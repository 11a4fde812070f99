#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include "support/generous_wait.h"
#include "support/legacy_clock_sim.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// The program itself started with a command line, offscreen, in a program folder of its own,
// as a calling program would start it; its clocks are the legacy clock simulator over TCP or
// a pseudo-terminal pair.
class CommandLineProgramTest : public ::testing::Test {
protected:
    CommandLineProgramTest() {
        QDir().mkpath(folder.filePath("Data"));
        site.dataFolder = folder.filePath("Data");
    }

    bool startSim(const kl::test::SimLinks& links = {}) {
        if (sim.start({}, links))
            return true;
        ADD_FAILURE() << sim.errorText().toStdString();
        return false;
    }

    // Starts the program with `arguments` and returns at once.
    void startProgram(const QStringList& arguments) {
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
        startWithoutSettings(arguments);
    }
    // The same with the program folder as it stands, KVDClock.ini or not.
    void startWithoutSettings(const QStringList& arguments) {
        setEnvironment(program);
        program.start(KL_KESTRELINK_PATH, arguments);
    }
    void setEnvironment(QProcess& process) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (userHome.isEmpty()) {
            environment.insert("KESTRELINK_HOME", home.isEmpty() ? folder.path() : home);
        } else {
            environment.remove("KESTRELINK_HOME");
            environment.remove("XDG_DATA_HOME");
            environment.insert("HOME", userHome);
        }
        // A copy ended by a signal leaves its socket in the runtime folder: the test's own.
        environment.insert("XDG_RUNTIME_DIR", runtimeFolder.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
    }

    // Runs the program with `arguments` in a mount namespace of its own, after the shell
    // commands `mounts` have run there; false when the program did not end.
    bool runWithPrivateMounts(const QString& mounts, const QStringList& arguments) {
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
        setEnvironment(program);
        program.start("unshare", QStringList{"--mount", "--", "sh", "-ec",
                                             mounts + "\nexec \"$0\" \"$@\"", KL_KESTRELINK_PATH} +
                                     arguments);
        return programEnded();
    }
    // Mounting needs root: the suite runs as root; elsewhere the test cannot be made.
    static bool privateMountsAvailable() {
        return ::geteuid() == 0 && QProcess::execute("unshare", {"--mount", "true"}) == 0;
    }

    // Waits for the program to end; false when it did not end within the generous bound.
    bool programEnded() {
        if (!program.waitForFinished(GenerousWaitMs)) {
            program.kill();
            program.waitForFinished();
            return false;
        }
        exitStatus = program.exitStatus();
        exitCode = program.exitCode();
        standardOutput = program.readAllStandardOutput();
        standardErrorBytes = program.readAllStandardError();
        m_standardError = QString::fromLocal8Bit(standardErrorBytes);
        return true;
    }

    // Runs the program with `arguments` to its end.
    bool runProgram(const QStringList& arguments) {
        startProgram(arguments);
        return programEnded();
    }

    QStringList dataLines(const QString& name) const {
        QStringList lines = QString::fromLatin1(folder.readFile("Data/" + name)).split("\r\n");
        if (lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QStringList resultMessages() const {
        QStringList messages;
        for (const QString& line : dataLines("CMD_STATUS.TXT").mid(1))
            messages << line.section(',', 5);
        return messages;
    }
    bool dataFileExists(const QString& name) const {
        return QFile::exists(folder.filePath("Data/" + name));
    }

    kl::test::TempProgramFolder folder;
    QTemporaryDir runtimeFolder;
    kl::test::TestSite site;
    kl::test::LegacyClockSim sim;
    QProcess program;
    QMap<QString, QString> extraEnvironment;
    // KESTRELINK_HOME when not the fixture's folder.
    QString home;
    // When set, the user's home folder, and the program folder is the default one below it.
    QString userHome;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray standardOutput;
    // Standard error as the program wrote it, in its locale's character set.
    QByteArray standardErrorBytes;
    QString m_standardError;

public:
    const QString& standardError() const { return m_standardError; }

    // The first line of CMD_STATUS.TXT.
    static inline const QString Header = "Date,Time,ClockID,ClockName,ClockNetwork,Message";
    // Exit codes of command-line mode, as the README gives them to calling programs.
    static constexpr int SettingsRefused = 1;
    static constexpr int ProgramFolderHeld = 2;
    static constexpr int ProgramFolderUnusable = 3;
    static constexpr int RunFilesIncomplete = 4;
    static constexpr int CommandFailed = 6;
    static constexpr int UnknownKeyword = 7;

    // Whether the process `pid` or one of its children runs the program with the windows.
    static bool windowedProgramRuns(qint64 pid) {
        const QString self = QString::number(pid);
        QFile childList(QString("/proc/%1/task/%1/children").arg(self));
        QStringList processes = {self};
        if (childList.open(QIODevice::ReadOnly))
            processes += QString::fromLatin1(childList.readAll()).split(' ', Qt::SkipEmptyParts);
        for (const QString& process : processes)
            if (QFileInfo("/proc/" + process + "/exe")
                    .symLinkTarget()
                    .endsWith("/kestrelink-windows"))
                return true;
        return false;
    }
};

} // namespace kl::test
