#pragma once
// The bits a CAN frame takes on the bus, for the bus load estimate: the usual worst-case figure
// with bit stuffing, counting start of frame, arbitration, control, data, CRC, the delimiters,
// acknowledgement, end of frame and the interframe space:
//   standard frame: 47 + 8n + floor((34 + 8n - 1) / 4) bits
//   extended frame: 67 + 8n + floor((54 + 8n - 1) / 4) bits
// where n is the number of data bytes (0 for a remote frame, whatever length it asks for).
// The stuffed part is the 34 (54) bits from the start of frame to the end of the CRC plus the
// data; a stuff bit can follow every fourth bit of it at worst.

#include <algorithm>
#include <cstdint>

#include "CanMessage.h"

constexpr uint32_t CanFrameBits(const CanMessage& m) {
    const uint32_t n = m.Type != 0 ? 0u : std::min<uint32_t>(m.DataLen, 8u);
    if (m.Format != 0) return 67 + 8 * n + (54 + 8 * n - 1) / 4;
    return 47 + 8 * n + (34 + 8 * n - 1) / 4;
}
