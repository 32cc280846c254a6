/*
 * Draws sixteen random bytes, stamps the UUID version and variant into them and spells them out as
 * upper-case hex.
 */
#include "Runtime/RandomUUID.h"

#include <array>
#include <cstdint>
#include <random>

namespace echomesh {

std::string randomUUIDString() {
    // Each thread seeds its own generator on its first call, so later calls need neither a lock
    // nor the random device.
    static thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64{seed};
    }()};

    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t index = 0; index < bytes.size(); index += 8) {
        auto word = generator();
        for (std::size_t offset = 0; offset < 8; ++offset, word >>= 8) {
            bytes[index + offset] = static_cast<std::uint8_t>(word & 0xFF);
        }
    }
    // The masks keep the random low bits: 0xC7 becomes 0x47 here and would become 0x87 in byte 8.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += '-';
        }
        text += digits[bytes[index] >> 4];
        text += digits[bytes[index] & 0x0F];
    }
    return text;
}

} // namespace echomesh
