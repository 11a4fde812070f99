#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace kl::platform {

// The CRC-32C (Castagnoli) of `bytes`: every single damaged byte, and every burst of up to 32
// damaged bits, changes it. With `before`, the CRC of the bytes whose CRC that is followed by
// `bytes`, so that bytes read a part at a time are checked as one.
quint32 crc32c(QByteArrayView bytes, quint32 before = 0);

} // namespace kl::platform
