// One unit of appends in a process of its own, so that a test can preload a stand-in for the
// system's calls into it (support/flush_fault.cpp): append_unit_runner <journal> <file>
// <bytes> [<times>] appends <bytes> (<times> over, once without it) to <file>, whose folder is
// the writer's, as one unit journalled at <journal>, syncs it and finishes it. It prints the
// failure of the step that failed and exits 2 when the sync failed (the unit then rolled back), 3
// when the finish did, else 0.
#include <cstdio>
#include <cstdlib>

#include <QFileInfo>

#include "platform/append_transaction.h"

int main(int argc, char* argv[]) {
    using namespace kl::platform;
    if (argc != 4 && argc != 5)
        return 1;
    const QString file = QString::fromLocal8Bit(argv[2]);
    AppendTransaction unit({QString::fromLocal8Bit(argv[1]),
                            filesInFolders({QFileInfo(file).absolutePath()}), nullptr});
    QString failure;
    int exitCode = 0;
    const QByteArray bytes = QByteArray(argv[3]).repeated(argc == 5 ? std::atoi(argv[4]) : 1);
    if (!unit.append(file, bytes, failure) || !unit.sync(failure)) {
        unit.rollBack();
        unit.finish();
        exitCode = 2;
    } else if (!unit.finish(failure)) {
        exitCode = 3;
    }
    std::fputs(failure.toLocal8Bit().constData(), stdout);
    return exitCode;
}
