// Code page 437, the character set of the program's messages, and its showing as UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

// The Unicode code points of bytes 80h to FFh; bytes below 80h are ASCII.
// clang-format off
inline constexpr std::array<char32_t, 128> CP437_HIGH = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

// The UTF-8 form of one code page 437 byte, in 1 to 3 bytes held in place, so that showing a
// message needs no memory of the system's. Bytes below 80h, CR, LF, TAB and BEL among them, pass
// unchanged.
struct Utf8 {
    std::array<char, 3> bytes;
    uint8_t size;
    std::string_view view() const { return {bytes.data(), size}; }
};
Utf8 utf8_of(uint8_t cp437_byte);

}  // namespace platform
