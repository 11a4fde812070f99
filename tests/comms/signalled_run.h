#pragma once

#include <signal.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include "support/generous_wait.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// How long a command-line run may take to end after a signal while a peer holds its request:
// far more than the second it takes on a loaded machine, far less than the reply waits that
// such a request would otherwise run out (10 s and more).
inline constexpr qint64 SignalEndBoundMs = 5'000;

// Sends `number` to `program` and waits for its end: the milliseconds from the signal to the
// end. A program that does not end within the generous bound fails the test and is killed.
inline qint64 msToEndAfterSignal(QProcess& program, int number) {
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    if (::kill(pid_t(program.processId()), number) != 0)
        ADD_FAILURE() << "the signal could not be sent";
    else if (program.waitForFinished(GenerousWaitMs))
        return sinceSignal.elapsed();
    else
        ADD_FAILURE() << "the program went on after the signal";
    program.kill();
    program.waitForFinished();
    return sinceSignal.elapsed();
}

// Both run files in the program folder's "Data" say once that the signal stopped `keyword`'s
// run, and end as every run's do.
inline void expectStoppedBySignal(const TempProgramFolder& folder, const QString& keyword,
                                  const QString& signalName) {
    const QString stopped = keyword + ": stopped before the run ended by " + signalName;
    const QStringList status = QString::fromLatin1(folder.readFile("Data/CMD_STATUS.TXT"))
                                   .split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(status.filter(stopped).size(), 1) << status.join('\n').toStdString();
    EXPECT_TRUE(status.value(status.size() - 1).endsWith("Finished " + keyword));
    const QStringList runLog =
        QString::fromLatin1(folder.readFile("Data/ERROR.TXT")).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(runLog.filter(stopped).size(), 1) << runLog.join('\n').toStdString();
    EXPECT_EQ(runLog.value(runLog.size() - 1), "Finished");
}

} // namespace kl::test
