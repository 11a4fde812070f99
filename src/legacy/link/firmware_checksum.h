#pragma once

#include <QString>

#include "model/firmware_crc_info.h"

namespace kl::base {
class ErrorReporter;
}

namespace kl::legacy::link {

// Fills `info` from the image at `path`. A file that cannot be read is reported
// without a box and leaves both checksum texts empty and FileSize 0, which callers treat
// as a failed image.
void functionComputeFirmwareCRC(model::FirmwareCrcInfo& info, base::ErrorReporter& reporter,
                                const QString& path);

} // namespace kl::legacy::link
