#pragma once

#include <cstddef>
#include <string_view>

namespace nimbrel {

// What starts at one position of a byte string read as UTF-8.
struct Utf8Sequence {
    char32_t code = 0;
    std::size_t length = 0;  // 0: no well-formed sequence starts there
    std::size_t bad = 1;     // then: the bytes of the ill-formed part one replacement stands for
};

// Reads the sequence at `at` (inside `s`): overlong forms, surrogates and anything above U+10FFFF
// are ill-formed.
Utf8Sequence utf8At(std::string_view s, std::size_t at);

}  // namespace nimbrel
