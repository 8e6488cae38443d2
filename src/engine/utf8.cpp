#include "engine/utf8.h"

namespace nimbrel {

Utf8Sequence utf8At(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(at);
    Utf8Sequence out;
    if (b0 < 0x80) return {b0, 1, 1};
    std::size_t length;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return out;
    }
    char32_t code = b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= s.size()) return out;
        const unsigned char b = byte(at + k);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return out;
        code = (code << 6) | (b & 0x3F);
        out.bad = k + 1;
    }
    return {code, length, out.bad};
}

}  // namespace nimbrel
