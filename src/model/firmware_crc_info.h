#pragma once

#include <QString>

namespace kl::model {

// The facts of the firmware image that R7-series clocks are told before an update.
struct FirmwareCrcInfo {
    // Local date and time of the computation, "dd/MM/yyyy HH:mm:ss".
    QString MetaName;
    // Always "application.bin", whatever path was checksummed.
    QString FileName;
    // Length in bytes; 0 means no usable image.
    qint32 FileSize = 0;
    // "0x" and the CRC-16/XMODEM as four upper-case hexadecimal digits.
    QString FileCrc;
    // "0x" and the last four digits of the CRC's decimal value, zero-padded; older clock
    // firmware expects this form.
    QString FileCrcAlt;
};

} // namespace kl::model
