/*
 * Works on the time-zone details file in the program folder through the settings store. One
 * routine loads the file's zone section into the table, two read a section or a key, and two test
 * for the file and delete it. Each call builds the path anew from the program folder.
 */
#include "timezones/time_zone_file.h"

#include <QFile>
#include <QFileInfo>

#include "platform/program_folder.h"
#include "state/app_context.h"
#include "timezones/definitions_check.h"
#include "timezones/time_zone_lines.h"
#include "timezones/web_files.h"

namespace kl::timezones {

namespace {

QString detailsPath() {
    return platform::programPath(TimeZoneDetailsFile);
}

} // namespace

bool blnReadInUpdatedTimezoneInfo(state::AppContext& app, QString* failure) {
    QStringList lines;
    QString reason;
    std::vector<model::TimeZoneRecord> rows;
    // The section read and the line check share `reason`, so a failure from either one reaches the
    // caller.
    if (!app.profiles.readSection(detailsPath(), TimeZoneSection, lines, reason) ||
        !readDefinitionLines(lines, rows, reason)) {
        if (failure)
            *failure = reason;
        return false;
    }
    if (rows.empty())
        return true;
    // An empty section leaves the table alone. A full one replaces it whole and clears the
    // stopped-early mark, since none of its lines failed.
    app.TimeZoneTable = std::move(rows);
    app.TimeZoneReadStoppedEarly = false;
    return true;
}

QString strGetTimezoneDetailIniFileSection(state::AppContext& app, const QString& section) {
    QStringList lines;
    QString failure;
    if (!app.profiles.readSection(detailsPath(), section, lines, failure))
        return QString();
    QString text;
    for (const QString& line : lines)
        text += line + QChar(0);
    return text;
}

QString strGetTimeZoneFileDetail(state::AppContext& app, const QString& section,
                                 const QString& key) {
    return iniFileDetail(app, detailsPath(), section, key,
                         QStringLiteral("strGetTimeZoneFileDetail"));
}

bool blnCheckTimezoneUpdateExistence() {
    return QFileInfo::exists(detailsPath());
}

void subDeleteTimeZoneUpdateTxt() {
    QFile::remove(detailsPath());
}

} // namespace kl::timezones
