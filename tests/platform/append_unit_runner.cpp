// One unit of appends in a process of its own, so that a test can preload a stand-in for the
// system's calls into it (support/flush_fault.cpp): append_unit_runner <journal> <files>
// <bytes> [<times>] appends <bytes> (<times> over, once without it) to each of <files> (paths
// joined by ':', in their order), whose folders are the writer's, as one unit journalled at
// <journal>, syncs it and finishes it. The files of a folder named "Archive" may be dropped from
// the unit, that folder a group. It prints the failure of the step that failed, then a line for
// each group dropped, and exits 2 when the sync failed (the unit then rolled back), 3 when the
// finish did, else 0.
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QFileInfo>

#include "platform/append_transaction.h"

int main(int argc, char* argv[]) {
    using namespace kl::platform;
    if (argc != 4 && argc != 5)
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
    AppendTransaction unit(journal);
    QString failure;
    int exitCode = 0;
    const QByteArray bytes = QByteArray(argv[3]).repeated(argc == 5 ? std::atoi(argv[4]) : 1);
    bool appended = true;
    for (const QString& file : files)
        appended = appended && unit.append(file, bytes, failure);
    if (!appended || !unit.sync(failure)) {
        unit.rollBack();
        unit.finish();
        exitCode = 2;
    } else if (!unit.finish(failure)) {
        exitCode = 3;
    }
    std::fputs(failure.toLocal8Bit().constData(), stdout);
    for (const AppendTransaction::DroppedGroup& dropped : unit.dropped())
        std::printf("\ndropped %s: %s", dropped.group.toLocal8Bit().constData(),
                    dropped.failure.toLocal8Bit().constData());
    return exitCode;
}
