#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "device_common/clocking_store.h"

namespace kl::test {

// A clocking store in one folder, without the program's settings or export writer: a save
// appends each clocking's line, as it came, to ExportedClockings.txt (and, with archive, to
// ArchivedClockings.txt) within the sink's unit and makes it durable with the unit's one sync,
// as the program's store does; the reject file and the journal are in the folder too. The
// pending record the sink keeps lives in the program folder, so the journal covers that too.
class FolderClockingStore final : public device_common::ClockingStore {
public:
    explicit FolderClockingStore(QString folder);

    platform::journal::AppendJournal journal() override;
    exporting::ClockingSaveResult save(const exporting::ClockingText& text,
                                       platform::journal::AppendTransaction& unit, bool archive,
                                       const exporting::AfterExport& afterExport) override;
    bool rejectFilePath(QString& path, QString& failure) override;
    QString namingOwnHolder(const QString& path, const QString& failure) override;
    bool trapped(const QString& procedure, const std::function<bool()>& write) override;

    QString exportPath() const;
    QString archivePath() const;
    QString rejectPath() const;

    // The lines the saves exported (or archived), in order, without their line ends.
    QStringList exportedLines() const;
    QStringList archivedLines() const;
    // The reject file's bytes, as the sink wrote them.
    QByteArray rejectedBytes() const;

    // Failures a trapped write ran into, as "<procedure>: <what>".
    QStringList trappedFailures;

private:
    QString m_folder;
};

} // namespace kl::test
