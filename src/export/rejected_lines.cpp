#include "export/rejected_lines.h"

#include <QFileInfo>

#include "settings/data_paths.h"

namespace kl::exporting {

bool rejectedTransactionsPath(const model::SettingsRecord& settings, QString& path,
                              QString& failure) {
    const QString folder = settings::strDataFolder(settings);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        failure =
            QStringLiteral("No data folder to keep the rejected clockings in: %1").arg(folder);
        return false;
    }
    path = settings::dataFilePath(settings, RejectedTransactionsFile);
    return true;
}

RejectedLines::RejectedLines(std::size_t lineCount, const QDateTime& at)
    : m_stamp(at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1()),
      m_refused(lineCount, false) {}

void RejectedLines::add(std::size_t index, const QString& shownLine, const QString& destination,
                        QLatin1StringView reason) {
    if (!m_refused[index]) {
        m_refused[index] = true;
        ++m_lineCount;
    }
    m_records += m_stamp + " - " + destination.toLatin1() + " - " +
                 QByteArray(reason.data(), reason.size()) + " - " + shownLine.toLatin1() + "\r\n";
}

} // namespace kl::exporting
