/*
 * Parses time-zone definition lines. blnReadIniTimeZones splits the NUL-separated section into
 * lines, and readTimeZoneLine splits each one after its "=" into comma fields. utcOffsetMinutes
 * turns the offset field into signed minutes through readTwoDigits. Reading stops at the first
 * line that fails; that line is reported and the rows read so far are kept.
 */
#include "timezones/time_zone_lines.h"

#include <QStringList>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "state/app_context.h"

namespace kl::timezones {

namespace {

// The run-time error number a text that is not a number raised in the program's first life.

bool readTwoDigits(const QString& offsetText, qsizetype from, qint32& number) {
    // A start past the end of the text gives an empty piece, which the isEmpty test refuses
    // whatever the conversion says.
    const QString digits = offsetText.mid(from, 2);
    bool valid = false;
    number = base::lngStrToLong(digits, valid);
    return valid && !digits.isEmpty();
}

} // namespace

bool readTimeZoneLine(const QString& line, model::TimeZoneRecord& zone, QString& failure) {
    if (!line.contains(QLatin1Char('='))) {
        failure = QStringLiteral("the line \"%1\" has no \"=\"").arg(line);
        return false;
    }
    // Only the text between the first "=" and any second one is split. Split always gives at least
    // one field, so fields[0] exists even for "5=".
    const QStringList fields = line.section(QLatin1Char('='), 1, 1).split(QLatin1Char(','));
    const auto missing = [&](int field) {
        failure = QStringLiteral("the line \"%1\" has no field %2").arg(line).arg(field);
        return false;
    };
    bool valid = false;
    // The appended "0" makes an empty flag read as 0, meaning no daylight saving, while "1" reads
    // as 10, which is still nonzero.
    const double flag = base::funcStrToDouble(fields[0] + QLatin1Char('0'), valid);
    if (!valid) {
        failure = QStringLiteral("the daylight-saving flag \"%1\" is not a number").arg(fields[0]);
        return false;
    }
    zone.HasDaylightSaving = flag != 0;
    if (fields.size() < 2)
        return missing(2);
    zone.OffsetText = fields[1];
    if (!utcOffsetMinutes(zone.OffsetText, zone.UtcOffsetMinutes)) {
        failure = QStringLiteral("the offset \"%1\" is not GMT+hh:mm").arg(zone.OffsetText);
        return false;
    }
    if (fields.size() < 3)
        return missing(3);
    zone.ZoneName = fields[2];
    if (fields.size() < 4)
        return missing(4);
    zone.DstStart = fields[3];
    if (fields.size() < 5)
        return missing(5);
    zone.DstEnd = fields[4];
    return true;
}

bool utcOffsetMinutes(const QString& offsetText, qint16& minutes) {
    qint32 hours = 0;
    qint32 extra = 0;
    if (!readTwoDigits(offsetText, 4, hours) || !readTwoDigits(offsetText, 7, extra))
        return false;
    const qint32 total = hours * 60 + extra;
    // Character 3 is the sign: "GMT-05:00" gives -(5*60+0) = -300, and any other character there
    // counts as plus.
    minutes = static_cast<qint16>(offsetText.mid(3, 1) == QLatin1String("-") ? -total : total);
    return true;
}

bool blnReadIniTimeZones(state::AppContext& app, const QString& sectionText,
                         std::vector<model::TimeZoneRecord>& table, bool& stoppedEarly) {
    stoppedEarly = false;
    if (sectionText.isEmpty())
        return false;
    QStringList lines = sectionText.split(QChar(0));
    // Splitting "a\0b\0" gives "a", "b" and an empty piece; removing that piece leaves the two
    // lines.
    lines.removeLast(); // the piece after the last separator is not a line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The row is grown before it is read, so a failing line still leaves its partly filled row
        // as the last row of the table.
        table.resize(i + 1);
        QString failure;
        if (!readTimeZoneLine(lines[i], table[i], failure)) {
            app.reporter.subReportError(false, QStringLiteral("basThisApp"),
                                        QStringLiteral("blnReadIniTimeZones()"), QString(),
                                        base::ErrorNumber::TypeMismatch, failure);
            stoppedEarly = true;
            return true;
        }
    }
    return true;
}

} // namespace kl::timezones
