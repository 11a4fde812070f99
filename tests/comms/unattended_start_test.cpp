// The start of a run or of a dashboard left on its repeat schedule, at a display where a box
// could be shown: what the start has to say never waits for a person, and a signal ends a run
// whatever the start is doing.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTcpServer>
#include <QTest>

#include "command_line_program_fixture.h"
#include "signalled_run.h"
#include "support/smtp_sink.h"

namespace {

using kl::test::CommandLineProgramTest;
using kl::test::GenerousWaitMs;

const QString RepairSaid = "could be written by other users; they no longer can.";

mode_t modeOf(const QString& path) {
    struct stat state {};
    return ::stat(QFile::encodeName(path).constData(), &state) == 0 ? state.st_mode & 07777 : 0;
}

// A site whose payroll drop wrote Employee.txt with a loose umask, started where a person
// could see a box: a display named, and a platform that draws the windows (Qt's VNC server on
// a port of its own, which nobody watches).
class UnattendedStartTest : public CommandLineProgramTest {
protected:
    UnattendedStartTest() {
        extraEnvironment["DISPLAY"] = ":99";
        extraEnvironment["QT_QPA_PLATFORM"] = "vnc:port=0:size=1024x768";
    }

    void writeLooseEmployeeFile() {
        folder.writeFile("Data/Employee.txt", "0001.0001,1001,Ann\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(employeeFile()).constData(), 0666), 0);
    }
    QString employeeFile() const { return folder.filePath("Data/Employee.txt"); }
    bool employeeFileRepaired() const { return (modeOf(employeeFile()) & S_IWOTH) == 0; }

    // Sends SIGTERM and waits, within the bound a signal has, for the program's end.
    void endBySignal() {
        EXPECT_LT(kl::test::msToEndAfterSignal(program, SIGTERM), kl::test::SignalEndBoundMs);
        exitCode = program.exitCode();
        m_standardError = QString::fromLocal8Bit(program.readAllStandardError());
    }

    // A clock that takes the connection and never answers: the run waits on it.
    quint16 listenAsSilentClock() {
        EXPECT_TRUE(silentClock.listen(QHostAddress::LocalHost));
        return silentClock.serverPort();
    }

    QTcpServer silentClock;
};

// "/S" at a display: the repair is said on standard error, in ERROR.TXT and in the audit log,
// no box waits, the clock is asked; SIGTERM then ends the run as STOP does.
TEST_F(UnattendedStartTest, ARunShowingItsWindowSaysTheRepairAndAsksItsClocks) {
    site.clocks = {kl::test::tcpClock("1", "Gate", listenAsSilentClock())};
    ASSERT_NO_FATAL_FAILURE(writeLooseEmployeeFile());
    startProgram({"RTVWITHCLEAR", "/S"});

    ASSERT_TRUE(silentClock.waitForNewConnection(GenerousWaitMs)) << "no clock was asked";
    endBySignal();
    EXPECT_EQ(exitCode, CommandFailed);
    kl::test::expectStoppedBySignal(folder, "RTVWITHCLEAR", "SIGTERM");
    EXPECT_TRUE(employeeFileRepaired());
    EXPECT_TRUE(standardError().contains(RepairSaid)) << standardError().toStdString();
    EXPECT_EQ(dataLines("ERROR.TXT").filter(RepairSaid).size(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(folder.auditLog()).contains(RepairSaid));
}

// A signal that comes while the start is saying its repair ends the run there: the run files
// say the signal stopped it, and no clock is asked.
TEST_F(UnattendedStartTest, ASignalDuringTheStartEndsTheRun) {
    site.clocks = {kl::test::tcpClock("1", "Gate", listenAsSilentClock())};
    ASSERT_NO_FATAL_FAILURE(writeLooseEmployeeFile());
    startProgram({"RTVWITHCLEAR", "/S"});

    ASSERT_TRUE(QTest::qWaitFor([&] { return employeeFileRepaired(); }, GenerousWaitMs));
    endBySignal();
    EXPECT_EQ(exitCode, CommandFailed);
    kl::test::expectStoppedBySignal(folder, "RTVWITHCLEAR", "SIGTERM");
}

// The dashboard left on its repeat schedule starts the schedule at once: the repair is said on
// standard error and in the audit log, and the first sequence's alarm mail names it.
TEST_F(UnattendedStartTest, TheRepeatScheduleStartsAndItsAlarmMailSaysTheRepair) {
    kl::test::SmtpSink mailServer;
    QString failure;
    ASSERT_TRUE(mailServer.start(failure)) << failure.toStdString();
    ASSERT_TRUE(startSim());
    site.clocks = {kl::test::tcpClock("1", "Gate", sim.port())};
    site.repeatEnabled = true;
    site.emailNotificationEnabled = true;
    site.moreData << "RepeatContinuousCommands=3"
                  << "RepeatContMin=0"
                  << "EmailNotificationMethod=0"
                  << "EmailServerName=127.0.0.1"
                  << "EmailServerPort=" + QString::number(mailServer.port())
                  << "EmailFrom=alarm@site"
                  << "EmailTo0=ops@site"
                  << "EmailToEnabled0=True";
    ASSERT_NO_FATAL_FAILURE(writeLooseEmployeeFile());
    startProgram({});

    const auto mailSaysTheRepair = [&] {
        for (const QByteArray& mail : mailServer.mails())
            if (QString::fromLatin1(mail).contains(RepairSaid))
                return true;
        return false;
    };
    const bool mailed = QTest::qWaitFor(mailSaysTheRepair, GenerousWaitMs);
    const bool clockAsked = !sim.frames().isEmpty();
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(clockAsked) << "the schedule asked no clock";
    EXPECT_TRUE(mailed) << "no alarm mail named the repair";
    EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError()).contains(RepairSaid));
    EXPECT_TRUE(QString::fromLocal8Bit(folder.auditLog()).contains(RepairSaid));
}

// A run started as cron starts it, without a login session's runtime folder: standard error,
// which cron mails after every run, holds the program's own lines alone, none of Qt's, shown
// window or not. (Qt's fallback runtime folder goes to the test's own temporary folder.)
TEST_F(CommandLineProgramTest, ACronStartedRunSaysNothingOfQtsOnStandardError) {
    ASSERT_TRUE(startSim());
    site.clocks = {kl::test::tcpClock("1", "Gate", sim.port())};
    const QString temporary = folder.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    for (const QStringList& arguments : {QStringList{"STATUS", "/S"}, QStringList{"STATUS"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
        setEnvironment(program);
        QProcessEnvironment cron = program.processEnvironment();
        for (const char* unset : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
            cron.remove(unset);
        cron.insert("TMPDIR", temporary);
        program.setProcessEnvironment(cron);
        program.start(KL_KESTRELINK_PATH, arguments);
        ASSERT_TRUE(programEnded());
        EXPECT_EQ(exitCode, 0) << standardError().toStdString();
        for (const QString& line : standardError().split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(line.startsWith("kestrelink: ")) << line.toStdString();
    }
}

} // namespace
