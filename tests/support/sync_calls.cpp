/*
 * Counts the sync system calls the test process makes during given code by attaching strace to its
 * own pid and reading strace's summary file. It then compares two downloads of different sizes to
 * split the syncs into a cost per block and a fixed part. A count of -1 means strace could not
 * watch.
 */
#include "support/sync_calls.h"

#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace kl::test {

int syncCallsDuring(const std::function<void()>& run) {
    QTemporaryDir dir;
    const QString summary = dir.filePath("summary");
    QProcess strace;
    strace.start("strace", {"-f", "-c", "-e", "trace=fsync,fdatasync,syncfs", "-o", summary, "-p",
                            QString::number(::getpid())});
    // strace says when it is attached to every thread.
    strace.setReadChannel(QProcess::StandardError);
    QByteArray said;
    // Each read waits up to 10 s, and if "attached" never arrives, run is not called and the
    // result is -1.
    while (!said.contains("attached") && strace.waitForReadyRead(10'000))
        said += strace.readAllStandardError();
    if (!said.contains("attached"))
        return -1;
    run();
    ::kill(pid_t(strace.processId()), SIGINT);
    strace.waitForFinished(10'000);
    return callsInStraceSummary(summary);
}

int callsInStraceSummary(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The summary's last line: "100.00 <seconds> <usecs/call> <calls> [<errors>] total"; no
    // such line when there was no call.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Only the total row has five or more fields ending in "total", and fields[3] is its calls
        // column whether or not an errors column is present.
        if (fields.size() >= 5 && fields.last() == "total")
            return fields[3].toInt();
    }
    return 0;
}

SyncsOfDownloads syncsOfDownloads(int blocks, const WatchedDownload& download, QString& failure) {
    int syncs[2] = {-1, -1};
    for (const int run : {0, 1}) {
        failure = download((run + 1) * blocks, [&](const std::function<void()>& timed) {
            syncs[run] = syncCallsDuring(timed);
        });
        if (failure.isEmpty() && syncs[run] < 0)
            failure = QStringLiteral("strace could not watch");
        if (!failure.isEmpty())
            return {};
    }
    // Example: with blocks=10, 13 syncs in run 0 and 23 in run 1 give perBlock=(23-13)/10=1 and a
    // fixed part of 13-1*10=3.
    const double perBlock = double(syncs[1] - syncs[0]) / blocks;
    return {perBlock, syncs[0] - perBlock * blocks, syncs[0]};
}

} // namespace kl::test
