// One unit of appends in a process of its own, so that a test can preload a stand-in for the
// system's calls into it (support/flush_fault.cpp): append_unit_runner <journal> <file>
// <bytes> [<times> [<units> [undo]]] appends <bytes> (<times> over, once without it) to <file>,
// whose folder is the writer's, as one unit journalled at <journal>, syncs it and finishes it.
// With <units>, as many units append it one after the other, each but the last ended leaving
// the flush to the next; with "undo", the last one then appends a line, syncs it, rolls it back
// and appends <bytes> once more before it finishes. It prints the failure of the step that
// failed and exits 2 when a sync failed (the unit then rolled back), 3 when the finish did,
// else 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QFileInfo>

#include "platform/append_transaction.h"

int main(int argc, char* argv[]) {
    using namespace kl::platform;
    if (argc < 4 || argc > 7)
        return 1;
    const QString file = QString::fromLocal8Bit(argv[2]);
    const AppendJournal journal{QString::fromLocal8Bit(argv[1]),
                                filesInFolders({QFileInfo(file).absolutePath()}), nullptr};
    const QByteArray bytes = QByteArray(argv[3]).repeated(argc >= 5 ? std::atoi(argv[4]) : 1);
    const int units = argc >= 6 ? std::atoi(argv[5]) : 1;
    const bool undo = argc == 7 && std::strcmp(argv[6], "undo") == 0;
    QString failure;
    int exitCode = 0;
    for (int n = 1; n <= units && exitCode == 0; ++n) {
        AppendTransaction unit(journal);
        const auto appendAndSync = [&](const QByteArray& appended) {
            return unit.append(file, appended, failure) && unit.sync(failure);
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
    }
    std::fputs(failure.toLocal8Bit().constData(), stdout);
    return exitCode;
}
