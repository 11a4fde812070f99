/*
 * Checks time-zone definitions in layers. checkDefinitionLine checks one line's fields and then
 * parses it. readDefinitionLines runs that over a section and hands back rows only when every line
 * passes. checkDefinitionsText parses a whole file, requires a Version and a non-empty section,
 * runs the section through readDefinitionLines and throws the rows away.
 */
#include "timezones/definitions_check.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include "platform/profile_text.h"
#include "timezones/time_zone_lines.h"

namespace kl::timezones {

namespace {

// 840 minutes: the largest offset, either way, a parsed zone may have.
constexpr int MaxOffsetMinutes = 14 * 60;
// Far more zones than the world has: every row is stored in KVDClock.ini and read at each start.
constexpr qsizetype MaxDefinitionRows = 1000;

bool isZoneDate(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d\\d-[A-Za-z]{3}-\\d{4}$"));
    // The pattern fixes the shape, and the C-locale parse adds English month names and real days,
    // so "31-Feb-2024" passes the pattern but fails here.
    return shape.match(text).hasMatch() &&
           QLocale::c().toDate(text, QStringLiteral("dd-MMM-yyyy")).isValid();
}

bool fieldFailure(QString& failure, const QString& reason) {
    failure = reason;
    return false;
}

} // namespace

bool checkDefinitionLine(const QString& line, model::TimeZoneRecord& zone, QString& failure) {
    static const QRegularExpression offsetShape(QStringLiteral("^GMT[+-]\\d\\d:[0-5]\\d$"));
    // Only the text between the first and second "=" is split on commas, so the key is never
    // counted as a field.
    const QStringList fields = line.section(QLatin1Char('='), 1, 1).split(QLatin1Char(','));
    if (!line.contains(QLatin1Char('=')) || fields.size() != 5)
        return fieldFailure(failure, QStringLiteral("it does not hold five fields after \"=\""));
    if (fields[0] != QLatin1String("0") && fields[0] != QLatin1String("1"))
        return fieldFailure(failure, QStringLiteral("the daylight-saving flag is not 0 or 1"));
    // The pattern limits minutes to 00 to 59 but not hours, so "GMT+15:00" passes here and is then
    // turned away by the 14-hour limit below.
    if (!offsetShape.match(fields[1]).hasMatch())
        return fieldFailure(failure, QStringLiteral("the offset is not GMT+hh:mm or GMT-hh:mm"));
    if (fields[2].trimmed().isEmpty())
        return fieldFailure(failure, QStringLiteral("the zone has no name"));
    if (fields[0] == QLatin1String("1") && (!isZoneDate(fields[3]) || !isZoneDate(fields[4])))
        return fieldFailure(failure, QStringLiteral("a daylight-saving date is not dd-mmm-yyyy"));
    // The shape checks come first so the failure names the exact field; readTimeZoneLine then
    // fills zone, and its own failure text is kept.
    if (!readTimeZoneLine(line, zone, failure))
        return false;
    if (qAbs(int(zone.UtcOffsetMinutes)) > MaxOffsetMinutes)
        return fieldFailure(failure, QStringLiteral("the offset is beyond 14 hours"));
    return true;
}

bool readDefinitionLines(const QStringList& lines, std::vector<model::TimeZoneRecord>& rows,
                         QString& failure) {
    if (lines.size() > MaxDefinitionRows)
        return fieldFailure(failure, QStringLiteral("[%1] holds %2 lines, more than %3")
                                         .arg(TimeZoneSection)
                                         .arg(lines.size())
                                         .arg(MaxDefinitionRows));
    // Rows gather here and replace rows only after every line passes, so a failure leaves the
    // caller's rows unchanged.
    std::vector<model::TimeZoneRecord> read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        model::TimeZoneRecord zone;
        QString reason;
        if (!checkDefinitionLine(lines[i], zone, reason)) {
            // Lines are counted from 1 within the section.
            failure = QStringLiteral("line %1 of [%2], \"%3\": %4")
                          .arg(i + 1)
                          .arg(TimeZoneSection, lines[i], reason);
            return false;
        }
        read.push_back(zone);
    }
    rows = std::move(read);
    return true;
}

bool checkDefinitionsText(const QString& text, QString& failure) {
    const platform::ProfileText file = platform::ProfileText::parse(text.toLatin1());
    // A missing Version and an empty one both fail.
    if (file.value(QStringLiteral("DETAILS"), QStringLiteral("Version"))
            .value_or(QString())
            .isEmpty())
        return fieldFailure(failure, QStringLiteral("the definitions have no [DETAILS] Version"));
    const QStringList lines = file.sectionLines(TimeZoneSection).value_or(QStringList());
    if (lines.isEmpty())
        return fieldFailure(
            failure, QStringLiteral("the definitions have no line in [%1]").arg(TimeZoneSection));
    std::vector<model::TimeZoneRecord> rows;
    // Callers use only the verdict and the failure text; the rows read are discarded.
    return readDefinitionLines(lines, rows, failure);
}

} // namespace kl::timezones
