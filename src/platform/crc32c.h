#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace kl::platform {

// The CRC-32C (Castagnoli) of `bytes`: every single damaged byte, and every burst of up to 32
// damaged bits, changes it.
quint32 crc32c(QByteArrayView bytes);

} // namespace kl::platform
