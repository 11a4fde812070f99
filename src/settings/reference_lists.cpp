/*
 * Loads three comma-separated reference lists into tables of the application context. readList
 * does the reading and logs a refused file. loadPairs serves the two pair lists, while
 * blnLoadRegions has its own loop because it skips a header and audits bad lines.
 */
#include "settings/reference_lists.h"

#include "model/name_pair.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// Lines shorter than this are skipped without a log entry: "a,b" is dropped, "ab,c" is kept.
constexpr qsizetype MinimumPairLine = 4;

// Reads the program's own list at `path`; one refused (a link, a pipe, another user's file) is
// said in the audit log and the run log.
platform::TextReadStatus readList(state::AppContext& app, const QString& path, QStringList& lines) {
    QString failure;
    const platform::TextReadStatus status = platform::readLatin1Lines(path, lines, failure);
    if (status == platform::TextReadStatus::Unreadable)
        app.reporter.subLogNotice(failure);
    return status;
}

bool loadPairs(state::AppContext& app, const QString& path, std::vector<model::NamePair>& table) {
    // Cleared first, so a missing or unreadable file leaves the table empty.
    table.clear();
    QStringList lines;
    if (readList(app, path, lines) != platform::TextReadStatus::Read)
        return false;
    for (const QString& line : lines) {
        if (line.size() < MinimumPairLine)
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        // A line with a second comma splits into three fields and is dropped, so neither field can
        // contain a comma.
        if (fields.size() == 2)
            table.push_back({fields[0], fields[1]});
    }
    return true;
}

} // namespace

bool blnLoadRegions(state::AppContext& app) {
    const QString path = programFilePath(QStringLiteral("Regions.txt"));
    QStringList lines;
    const platform::TextReadStatus status = readList(app, path, lines);
    // Returns before the clear, so a missing file keeps whatever regions were loaded before.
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
    // Any status other than Read reaches here only after the clear, and gives false.
    return status == platform::TextReadStatus::Read;
}

bool blnGetModelDetails(state::AppContext& app) {
    return loadPairs(app, dataFilePath(app.settings, QStringLiteral("models.txt")), app.ModelTable);
}

bool blnGetDocumentDetails(state::AppContext& app) {
    return loadPairs(app, dataFilePath(app.settings, QStringLiteral("documents.txt")),
                     app.DocumentTable);
}

} // namespace kl::settings
