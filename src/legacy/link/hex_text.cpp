/*
 * Reads a hexadecimal text digit by digit into a 64-bit total, reporting and returning 0 on a
 * character outside 0-9 and A-F, or once the total passes the qint32 maximum.
 */
#include "legacy/link/hex_text.h"

#include <limits>

#include "base/error_numbers.h"
#include "base/error_reporter.h"

namespace kl::legacy::link {

namespace {

int hexDigitValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

qint32 lngConvHexStrToLong(base::ErrorReporter& reporter, const QString& text) {
    // Upper-casing first lets hexDigitValue test only 0-9 and A-F while lower-case input still
    // reads.
    const QString upper = text.toUpper();
    const QString procedure = QStringLiteral("lngConvHexStrToLong(") + text + QLatin1Char(')');
    qint64 result = 0;
    for (const QChar c : upper) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            reporter.subReportError(false, QStringLiteral("frmComms"), procedure, QString(),
                                    base::ComponentErrorBase,
                                    QStringLiteral("Invalid hex value: ") + upper);
            return 0;
        }
        result = result * 16 + digit;
        // The total is held in qint64, so the digit that crosses the limit is caught: "80000000"
        // reaches 0x80000000 on its eighth digit and is reported as an overflow.
        if (result > std::numeric_limits<qint32>::max()) {
            reporter.subReportError(false, QStringLiteral("frmComms"), procedure, QString(),
                                    base::ErrorNumber::Overflow, QStringLiteral("Overflow"));
            return 0;
        }
    }
    return static_cast<qint32>(result);
}

} // namespace kl::legacy::link
