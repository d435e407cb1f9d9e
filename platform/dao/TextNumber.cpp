/*
 * Checks a text against the REAL-number grammar by hand and converts only a text that passes,
 * using strtod_l under a C locale created once and kept for the life of the process.
 */
#include "dao/TextNumber.h"

#include <locale.h>
#include <stdlib.h>
#include <new>
#include <string>

namespace dao {

bool RealOfText(std::string_view text, double& value) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlankChar(text[begin])) ++begin;
    while (end > begin && IsBlankChar(text[end - 1])) --end;
    size_t i = begin;
    const auto digits = [&] {
        const size_t from = i;
        while (i < end && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa = digits();
    if (i < end && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // A point with no digit on either side, as in "." or "-.", is not a number, and neither is a
    // bare sign.
    if (mantissa == 0) return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != end) return false;
    // strtod rounds correctly; the C locale's point, whatever the program's.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (!c) throw std::bad_alloc();
    const std::string spelled(text.substr(begin, end - begin));
    const double number = strtod_l(spelled.c_str(), nullptr, c);
    // Turns a negative zero into a plain zero, so "-0" and "-0e5" read as 0.
    value = number == 0 ? 0.0 : number;
    return true;
}

}  // namespace dao
