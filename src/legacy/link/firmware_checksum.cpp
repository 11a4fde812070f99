/*
 * Reads a whole firmware image, checksums it with CRC-16/XMODEM and fills a FirmwareCrcInfo. The
 * info receives the size, the checksum written two ways, a fixed file name and the current local
 * time.
 */
#include "legacy/link/firmware_checksum.h"

#include <QFile>
#include <QLocale>

#include "base/error_numbers.h"
#include "base/error_reporter.h"
#include "legacy/link/crc16.h"
#include "platform/clock.h"

namespace kl::legacy::link {

namespace {

// Writes the checksum in decimal, padded to four digits and cut to its last four: 4660 gives
// "4660", 7 gives "0007" and 65535 gives "5535".
QString lastFourDecimalDigits(quint16 crc) {
    return QString::number(crc).rightJustified(4, QLatin1Char('0')).right(4);
}

} // namespace

void functionComputeFirmwareCRC(model::FirmwareCrcInfo& info, base::ErrorReporter& reporter,
                                const QString& path) {
    // Cleared first so that any early return leaves both checksum texts empty. FileName and
    // MetaName are set only on success.
    info.FileCrc.clear();
    info.FileCrcAlt.clear();
    info.FileSize = 0;

    const auto reportFailure = [&](qint64 number, const QString& description) {
        reporter.subReportError(false, QStringLiteral("frmComms"),
                                QStringLiteral("functionComputeFirmwareCRC(") + path +
                                    QLatin1Char(')'),
                                QString(), number, description);
    };
    QFile image(path);
    if (!image.open(QIODevice::ReadOnly)) {
        reportFailure(image.exists() ? base::ErrorNumber::PathFileAccess
                                     : base::ErrorNumber::FileNotFound,
                      image.errorString());
        return;
    }
    // Set before reading, so a short read returns with the file's size kept but no checksum.
    info.FileSize = static_cast<qint32>(image.size());
    const QByteArray bytes = image.readAll();
    if (bytes.size() != image.size()) {
        reportFailure(base::ErrorNumber::PathFileAccess, image.errorString());
        return;
    }
    const quint16 crc = crc16Xmodem(bytes);

    // For a checksum of 171, FileCrc becomes "0x00AB" and FileCrcAlt becomes "0x0171".
    info.FileCrc = QStringLiteral("0x") + QString::fromLatin1(crcHexDigits(crc));
    info.FileCrcAlt = QStringLiteral("0x") + lastFourDecimalDigits(crc);
    info.FileName = QStringLiteral("application.bin");
    info.MetaName =
        QLocale::c().toString(platform::Clock::now(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace kl::legacy::link
