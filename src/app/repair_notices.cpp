/*
 * Keeps repair notices in a file in the program folder. The constructor loads the notices an
 * earlier start kept and did not say. keep appends a notice and rewrites the whole file
 * atomically. settleRepairNotices deletes the file once the notices have been said.
 */
#include "app/repair_notices.h"

#include <QFile>

#include "platform/atomic_file.h"
#include "platform/own_file.h"
#include "platform/private_folder.h"

namespace kl::app {

namespace {

QString noticesPath(const QString& folder) {
    return folder + QLatin1Char('/') + RepairNoticesFile;
}

} // namespace

RepairNotices::RepairNotices(const QString& folder) : m_path(noticesPath(folder)) {
    QByteArray bytes;
    QString failure;
    if (!platform::readWholeFile(m_path, platform::FileTrust::OwnFile, bytes, failure))
        return;
    // Lines are trimmed and blank ones dropped. m_kept starts as the earlier notices, so each keep
    // writes them back together with the new one.
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            m_earlier << line.trimmed();
    }
    m_kept = m_earlier;
}

void RepairNotices::keep(const QString& notice) {
    m_kept << notice;
    QString failure;
    platform::replaceFileAtomically(m_path, (m_kept.join(QLatin1Char('\n')) + u'\n').toUtf8(),
                                    platform::PrivateFileMode, failure);
}

void settleRepairNotices(const QString& folder) {
    const QString path = noticesPath(folder);
    // The folder is synced only when a file was actually removed.
    if (QFile::remove(path))
        platform::syncFolder(folder);
}

} // namespace kl::app
