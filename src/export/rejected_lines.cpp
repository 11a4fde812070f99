#include "export/rejected_lines.h"

#include <algorithm>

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

QString heldByDatabaseWorkerText(const QString& heldByWorker, const QString& path,
                                 const QString& failure) {
    if (heldByWorker.isEmpty() || path != heldByWorker ||
        !failure.contains(QStringLiteral("in use")))
        return failure;
    return failure + QStringLiteral(" by this program's own database worker, which holds it until "
                                    "it can remove its work file (the load's notice says why and "
                                    "what to do)");
}

RejectedLines::RejectedLines(std::size_t lineCount, const QDateTime& at)
    : m_stamp(at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1()),
      m_refusals(lineCount, 0) {}

void RejectedLines::add(std::size_t index, const QString& shownLine, const QString& destination,
                        QLatin1StringView reason) {
    if (m_refusals[index]++ == 0)
        ++m_lineCount;
    auto known = std::find_if(m_destinations.begin(), m_destinations.end(),
                              [&](const Destination& d) { return d.name == destination; });
    if (known == m_destinations.end())
        known = m_destinations.insert(m_destinations.end(), {destination, {}});
    known->lines.push_back(index);
    m_records += m_stamp + " - " + destination.toLatin1() + " - " +
                 QByteArray(reason.data(), reason.size()) + " - " + shownLine.toLatin1() + "\r\n";
}

std::vector<std::size_t> RejectedLines::refusedByEvery(int destinations) const {
    std::vector<std::size_t> lines;
    for (std::size_t index = 0; index < m_refusals.size(); ++index) {
        if (m_refusals[index] >= destinations)
            lines.push_back(index);
    }
    return lines;
}

QList<model::DestinationRefusal> RejectedLines::refusedWhereAnotherTook(int destinations) const {
    QList<model::DestinationRefusal> refusals;
    for (const Destination& destination : m_destinations) {
        std::vector<std::size_t> lines = destination.lines;
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        const auto takenElsewhere =
            std::count_if(lines.begin(), lines.end(),
                          [&](std::size_t index) { return m_refusals[index] < destinations; });
        if (takenElsewhere > 0)
            refusals.append({destination.name, qsizetype(takenElsewhere)});
    }
    return refusals;
}

} // namespace kl::exporting
