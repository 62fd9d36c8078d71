// The names of the benchmark rows, shared by their registration and the summary.
#pragma once

#include <array>
#include <cstdint>

namespace bench {

inline constexpr const char* SERIES_RUVA = "series/CALCPI";
inline constexpr const char* SERIES_GMP = "series/gmp_mpn";
inline constexpr const char* CONVERT_RUVA = "convert/CONVERTPI";
inline constexpr const char* CONVERT_GMP = "convert/mpn_get_str";
inline constexpr const char* DUMPPI_RUVA = "text/DUMPPI";
// The digit text alone: the part of DUMPPI after its conversion, a counter of the DUMPPI row.
inline constexpr const char* TEXT_RUVA = "text/digits_only";
inline constexpr const char* TEXT_MS = "text_ms";

inline constexpr const char* NS_PER_WORD = "ns/word";
inline constexpr const char* TSC_PER_WORD = "TSC/word";

// The primitives run over one whole GOOGOL of the largest size.
inline constexpr uint16_t PRIMITIVE_WORDS = 16384;

struct Primitive {
    const char* ruva;
    const char* gmp;
    uint32_t operand;  // divisor or multiplier; the word count for the add
};

inline constexpr std::array<Primitive, 5> PRIMITIVES = {{
    {"DIVGOOGOL", "mpn_divrem_1", 104976},       // x^4 of the first series
    {"DIVGOOGOL", "mpn_divrem_1", 1000000000},   // the conversion's divisor
    {"DIVGOOGOL", "mpn_divrem_1", 4294705155u},  // (4k+1)(4k+3) at k = 16383
    {"MULGOOGOL", "mpn_mul_1", 3790197602u},     // the largest m of the series
    {"ADDGOOGOL", "mpn_add_n", PRIMITIVE_WORDS},
}};

}  // namespace bench
