/*
 * Cuts the lines of an upload payload to what a clock's firmware takes, and reads firmware numbers
 * from version texts. reformatPayloadForFirmware splits the payload at CR LF and sends each whole
 * line through either the three-field cut or the per-field cut, chosen by firmware number. It then
 * rejoins the lines with CR LF and replaces the payload only when every line has passed.
 */
#include "legacy/link/firmware_payload.h"

#include <QStringList>

namespace kl::legacy::link {

namespace {

const QString LineEnd = QStringLiteral("\r\n");
constexpr qsizetype LeadingFieldLimit = 29;
constexpr qsizetype LaterFieldLimit = 40;
constexpr qsizetype LeadingFieldCount = 3;

// `line` without its CR LF.
QString threeFieldLine(QString line) {
    const qsizetype firstComma = line.indexOf(QLatin1Char(','));
    // Counted from the first comma's position (0 without one), as the clock counts it.
    const qsizetype afterComma = firstComma + 1;
    // With no comma, afterComma is 0 and the whole line is cut to 29 characters. For "AB,…" it is
    // 3, so at most 32 characters are kept. Commas beyond the cut no longer count as fields.
    if (line.size() - afterComma > LeadingFieldLimit)
        line.truncate(afterComma + LeadingFieldLimit);
    if (firstComma >= 0) {
        const qsizetype second = line.indexOf(QLatin1Char(','), firstComma + 1);
        const qsizetype third = second >= 0 ? line.indexOf(QLatin1Char(','), second + 1) : -1;
        // Cutting at the third comma turns "a,b,c,d" into "a,b,c".
        if (third >= 0)
            line.truncate(third);
    }
    return line;
}

bool fieldLimitedLine(const QString& line, QString& result) {
    QString text = line;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    QStringList fields = text.split(QLatin1Char(','));
    // More than 20 comma-separated pieces makes the whole reformat fail.
    if (fields.size() > MaxReformatFields)
        return false;
    for (qsizetype i = 0; i < fields.size(); ++i)
        fields[i].truncate(i < LeadingFieldCount ? LeadingFieldLimit : LaterFieldLimit);
    result = fields.join(QLatin1Char(','));
    return true;
}

} // namespace

bool firmwareNumber(const QString& version, qint32& number) {
    // "001.001.070" gives "001001070", which reads as 1001070. A text too short for a group simply
    // loses that group.
    const QString digits = version.mid(0, 3) + version.mid(4, 3) + version.mid(8, 3);
    bool ok = false;
    const qint32 value = digits.toInt(&ok);
    if (!ok)
        return false;
    number = value;
    return true;
}

bool reformatPayloadForFirmware(QString& payload, qint32 firmware, QString& failure) {
    QStringList lines = payload.split(LineEnd);
    // The piece after the last CR LF is no whole line.
    lines.removeLast();
    if (lines.size() > MaxReformatLines) {
        failure = QStringLiteral("Subscript out of range: more than ") +
                  QString::number(MaxReformatLines) + QStringLiteral(" payload lines");
        return false;
    }
    QString result;
    result.reserve(payload.size());
    for (const QString& line : lines) {
        // 1001069 still gets the three-field cut, and 1001070 is the first firmware to get
        // per-field limits.
        if (firmware <= LastThreeFieldFirmware) {
            result += threeFieldLine(line);
        } else {
            QString limited;
            if (!fieldLimitedLine(line, limited)) {
                failure = QStringLiteral("Subscript out of range: more than ") +
                          QString::number(MaxReformatFields) + QStringLiteral(" fields in a line");
                return false;
            }
            result += limited;
        }
        result += LineEnd;
    }
    payload = result;
    return true;
}

} // namespace kl::legacy::link
