/*
 * Packs short texts into 32-bit codes, and moves hot key presses from the platform's dispatch to a
 * task on the main loop.
 */
#include "Shell/GlobalHotKey.h"

namespace echomesh {

namespace {

// The scalar value at `index` and the index after it; malformed bytes count as themselves.
std::pair<std::uint32_t, std::size_t> nextScalar(std::string_view text, std::size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 1;
    std::uint32_t value = lead;
    if (lead >= 0xF0) {
        length = 4;
        value = lead & 0x07U;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0FU;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1FU;
    }
    // A sequence cut off by the end of the text yields its lead byte alone, so the index still
    // advances by one.
    if (length == 1 || index + length > text.size()) {
        return {lead, index + 1};
    }
    for (std::size_t offset = 1; offset < length; ++offset) {
        const auto continuation = static_cast<unsigned char>(text[index + offset]);
        if ((continuation & 0xC0U) != 0x80U) {
            return {lead, index + 1};
        }
        value = (value << 6) | (continuation & 0x3FU);
    }
    return {value, index + length};
}

} // namespace

std::uint32_t GlobalHotKey::fourCC(std::string_view text) {
    std::uint32_t code = 0;
    std::size_t index = 0;
    for (int taken = 0; taken < 4 && index < text.size(); ++taken) {
        const auto [scalar, next] = nextScalar(text, index);
        // For example, "EMX1" gives 0x454D5831, its first character in the highest byte.
        code = (code << 8) | scalar;
        index = next;
    }
    return code;
}

void GlobalHotKey::pressed() {
    // The task may outlive this object; the lock then fails and the press is dropped. `action` is
    // read when the task runs, so a handler set in the meantime is the one called.
    mainLoop_.post([weak = std::weak_ptr<GlobalHotKey*>(lifetime_)] {
        const auto self = weak.lock();
        if (self && (*self)->action) {
            (*self)->action();
        }
    });
}

} // namespace echomesh
