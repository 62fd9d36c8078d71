// Code page 437 shown as UTF-8 by the C library's iconv, an independent reference for the
// program's own table.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

namespace oracle {

// The UTF-8 form of code page 437 bytes; throws when iconv cannot convert them.
inline std::string utf8_from_cp437(std::string_view bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "IBM437");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP437 in iconv");
    std::string in(bytes);
    std::string out(in.size() * 4 + 4, '\0');
    char* in_p = in.data();
    size_t in_left = in.size();
    char* out_p = out.data();
    size_t out_left = out.size();
    const size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || in_left != 0) throw std::runtime_error("iconv failed");
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace oracle
