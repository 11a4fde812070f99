#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace kl::platform {

// The CRC-32C (Castagnoli) of `bytes`, going on from the `crc` of the bytes before them: every
// single damaged byte and every burst of up to 32 damaged bits changes it.
quint32 crc32c(QByteArrayView bytes, quint32 crc = 0);

} // namespace kl::platform
