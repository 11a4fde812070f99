#include "settings/reference_lists.h"

#include "model/name_pair.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

constexpr qsizetype MinimumPairLine = 4;

bool loadPairs(const QString& path, std::vector<model::NamePair>& table) {
    table.clear();
    QStringList lines;
    QString failure;
    if (platform::readLatin1Lines(path, lines, failure) != platform::TextReadStatus::Read)
        return false;
    for (const QString& line : lines) {
        if (line.size() < MinimumPairLine)
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() == 2)
            table.push_back({fields[0], fields[1]});
    }
    return true;
}

} // namespace

bool blnLoadRegions(state::AppContext& app) {
    const QString path = programFilePath(QStringLiteral("Regions.txt"));
    QStringList lines;
    QString failure;
    const platform::TextReadStatus status = platform::readLatin1Lines(path, lines, failure);
    if (status == platform::TextReadStatus::Missing)
        return true;
    app.RegionTable.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        if (fields.size() != 2) {
            app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                QStringLiteral("Pruning bad Regions.txt line %1").arg(i + 1));
            continue;
        }
        model::RegionRecord& region = app.RegionTable.emplace_back();
        region.Valid = true;
        region.RegionName = fields[0];
        region.SiteClock = fields[1];
    }
    return status == platform::TextReadStatus::Read;
}

bool blnGetModelDetails(state::AppContext& app) {
    return loadPairs(dataFilePath(app.settings, QStringLiteral("models.txt")), app.ModelTable);
}

bool blnGetDocumentDetails(state::AppContext& app) {
    return loadPairs(dataFilePath(app.settings, QStringLiteral("documents.txt")),
                     app.DocumentTable);
}

} // namespace kl::settings
