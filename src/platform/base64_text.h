#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kl::platform {

// Appends `bytes` to `out` in standard Base64 (RFC 4648 alphabet, "=" padding): the same text
// as QByteArray::toBase64(), written straight into `out` at a few instructions a byte, for the
// journal that holds every block of a download.
void appendBase64(QByteArray& out, QByteArrayView bytes);

} // namespace kl::platform
