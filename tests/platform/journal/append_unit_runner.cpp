// One unit of appends in a process of its own, so that a test can preload a stand-in for the
// system's calls into it (support/flush_fault.cpp): append_unit_runner <journal> <files>
// <bytes> [<times> [<units> [undo]]] appends <bytes> (<times> over, once without it) to each of
// <files> (paths joined by ':', in their order), whose folders are the writer's, as one unit
// journalled at <journal>, syncs it and finishes it. The files of a folder named "Archive" may be
// dropped from the unit, that folder a group. With <units>, as many units append it one after
// the other, each but the last ended leaving the flush to the next; with "undo", the last one
// then appends a line, syncs it, rolls it back and appends <bytes> once more before it finishes.
// It prints the failure of the step that failed, then a line for each group the last unit
// dropped, and exits 2 when a sync failed (the unit then rolled back), 3 when the finish did,
// else 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "platform/journal/append_transaction.h"

int main(int argc, char* argv[]) {
    using namespace kl::platform::journal;
    if (argc < 4 || argc > 7)
        return 1;
    const QStringList files = QString::fromLocal8Bit(argv[2]).split(':');
    QStringList folders;
    for (const QString& file : files)
        folders << QFileInfo(file).absolutePath();
    AppendJournal journal{QString::fromLocal8Bit(argv[1]), filesInFolders(folders), nullptr};
    journal.droppableGroup = [](const QString& file) {
        const QFileInfo info(file);
        return info.dir().dirName() == "Archive" ? info.absolutePath() : QString();
    };
    const QByteArray bytes = QByteArray(argv[3]).repeated(argc >= 5 ? std::atoi(argv[4]) : 1);
    const int units = argc >= 6 ? std::atoi(argv[5]) : 1;
    const bool undo = argc == 7 && std::strcmp(argv[6], "undo") == 0;
    QString failure;
    int exitCode = 0;
    std::vector<AppendTransaction::DroppedGroup> dropped;
    for (int n = 1; n <= units && exitCode == 0; ++n) {
        AppendTransaction unit(journal);
        const auto appendAndSync = [&](const QByteArray& appended) {
            bool done = true;
            for (const QString& file : files)
                done = done && unit.append(file, appended, failure);
            return done && unit.sync(failure);
        };
        bool synced = appendAndSync(bytes);
        if (synced && undo && n == units) {
            const std::size_t mark = unit.mark();
            synced = appendAndSync("undone\r\n");
            unit.rollBack(mark);
            synced = synced && appendAndSync(bytes);
        }
        if (!synced) {
            unit.rollBack();
            unit.finish();
            exitCode = 2;
        } else if (n < units) {
            unit.finishLeavingFlush();
        } else if (!unit.finish(failure)) {
            exitCode = 3;
        }
        dropped = unit.dropped();
    }
    std::fputs(failure.toLocal8Bit().constData(), stdout);
    for (const AppendTransaction::DroppedGroup& group : dropped)
        std::printf("\ndropped %s: %s", group.group.toLocal8Bit().constData(),
                    group.failure.toLocal8Bit().constData());
    return exitCode;
}
