#pragma once

#include <array>

#include <QtGlobal>

namespace kl::legacy::link {

// Lookup table of the legacy frames' checksum (CRC-16/MODBUS).
extern const std::array<quint16, 256> Crc16Table;

// Lookup table of the firmware image checksum (CRC-16/XMODEM).
extern const std::array<quint16, 256> FirmwareCrcTable;

} // namespace kl::legacy::link
