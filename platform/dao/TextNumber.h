// A text read as a number the way SQLite reads it into a REAL column, for the
// data that the analyses take as numbers. The program's own texts (options,
// the calculator) keep the runtime's conversions in vb/Conversions.h.
#pragma once

#include <string_view>

namespace dao {

// Whether `text` is a number to a REAL column, and then the number: blanks
// (space, tab, line feed, vertical tab, form feed, carriage return) around an
// optional sign, digits with an optional point (a digit on at least one side
// of it) and an optional exponent (e or E, an optional sign, digits). The
// number is the double nearest to the decimal: an infinity beyond the largest,
// a subnormal or 0 below the smallest normal, and 0 for a zero of either sign.
// Any other text ('&H10', 'True', '+-5', 'inf', '1e', '') is false, value
// untouched.
bool RealOfText(std::string_view text, double& value);

// Whether a character is one of those blanks, SQLite's white space.
constexpr bool IsBlankChar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether `text` is empty or holds those blanks only: what an empty cell of
// an import leaves, a lone line end of a CSV's last column among them.
constexpr bool IsBlankText(std::string_view text) {
    for (char c : text)
        if (!IsBlankChar(c)) return false;
    return true;
}

}  // namespace dao
