/*
 * Implements the runtime's conversions between numbers, text, integers and dates, along with its
 * string functions, variant comparison and Format. Numbers become text through SplitDigits, which
 * takes the significant digits and the decimal exponent from snprintf's %e form and feeds both the
 * general and the scientific spellings. A Date is a Double counting days from 1899-12-30, with the
 * time of day as its fraction. DaysFromCivil and CivilFromDays convert between calendar dates and
 * days since 1970, and kEpochOffset moves between the two origins. Format chooses among a named
 * format, a date pattern and a number pattern whose semicolon-separated sections serve positive,
 * negative and zero values.
 */
#include "vb/Conversions.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace vb {

// --- numbers to text ---------------------------------------------------------

void SplitDigits(double value, int precision, std::string& digits, int& exponent) {
    char buffer[64];
    // Asking for precision - 1 digits after the point gives precision significant digits, rounded
    // by snprintf. For example, 1234.5 at precision 15 prints 1.23450000000000e+03, which leaves
    // digits "12345" once the trailing zeros go, and exponent 3.
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, std::fabs(value));
    digits.clear();
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    // atoi reads the signed exponent that follows the 'e'.
    exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

namespace {

// The scientific form of the sign and the digits and exponent of SplitDigits.
std::string Scientific(bool negative, const std::string& digits, int exponent) {
    std::string out = negative ? "-" : "";
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    char e[16];
    // The sign is always written and the exponent has at least two digits: digits "12345" with
    // exponent 3 give 1.2345E+03.
    std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + e;
}

std::string GeneralNumber(double value, int precision) {
    // Zero, including negative zero, is answered here, before SplitDigits could spell it.
    if (value == 0.0) return "0";
    if (!std::isfinite(value)) Raise(err::kOverflow);
    std::string digits;
    int exponent;
    SplitDigits(value, precision, digits, exponent);
    // Fixed notation covers exponents -4 through precision - 1. At precision 15, 1e15 has exponent
    // 15 and becomes 1E+15, while 0.0001 stays fixed.
    if (exponent < -4 || exponent >= precision) return Scientific(value < 0, digits, exponent);
    std::string out = value < 0 ? "-" : "";
    // The value lies below 1, so -exponent - 1 zeros go after the point. Digits "5" with exponent
    // -3 give 0.005.
    if (exponent < 0) return out + "0." + std::string(size_t(-exponent - 1), '0') + digits;
    // Every digit falls before the point, so zeros pad the number up to the exponent. Digits "12"
    // with exponent 3 give 1200.
    if (static_cast<int>(digits.size()) <= exponent + 1)
        return out + digits + std::string(size_t(exponent + 1) - digits.size(), '0');
    // The point falls inside the digits: "12345" with exponent 1 gives 12.345.
    return out + digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
}

}  // namespace

// Unlike GeneralNumber, zero is not treated separately: it comes out as 0E+00.
std::string ScientificText(double value, int precision) {
    std::string digits;
    int exponent;
    SplitDigits(value, precision, digits, exponent);
    return Scientific(value < 0, digits, exponent);
}

// A Double shows 15 significant digits and a Single shows 7, so 0.1 spells "0.1" rather than the
// binary value's longer expansion.
std::string CStr(double value) { return GeneralNumber(value, 15); }
std::string CStrSingle(float value) { return GeneralNumber(value, 7); }
std::string CStr(int64_t value) { return std::to_string(value); }

std::string CStr(const Variant& value) { return value.ToString(); }

std::string Str(double value) {
    std::string text = CStr(value);
    // A value that is not negative gets a space where the minus would stand, so 5 gives " 5" and 0
    // gives " 0".
    return value >= 0 ? " " + text : text;
}

std::string NumberToSql(double value) {
    if (!std::isfinite(value)) Raise(err::kOverflow);
    // Negative zero also takes this path and becomes "0.0".
    if (value == 0.0) return "0.0";
    char buffer[64];
    // Without a format, to_chars gives the shortest text that reads back to the same double: 0.1
    // gives "0.1", and 100.0 gives "100" before ".0" is appended.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    // A decimal point or exponent keeps SQLite from treating it as an integer.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// --- text to numbers ---------------------------------------------------------

double Val(std::string_view text) {
    // Val reads the longest number at the front of the text. That is either an &H or &O integer,
    // or a sign, digits with at most one point, and an exponent. Blanks inside the number are
    // skipped, and text with no digit gives 0.
    std::string cleaned;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    };
    skipBlanks();
    if (i + 1 < text.size() && text[i] == '&' &&
        (text[i + 1] == 'H' || text[i + 1] == 'h' || text[i + 1] == 'O' || text[i + 1] == 'o')) {
        // "&H1F" gives 31 and "&O17" gives 15. Reading stops at the first character that is not a
        // digit of the base.
        int base = (text[i + 1] == 'H' || text[i + 1] == 'h') ? 16 : 8;
        i += 2;
        int64_t result = 0;
        for (; i < text.size(); ++i) {
            int digit;
            char c = text[i];
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            // An 8 or a 9 ends an octal number, so "&O18" gives 1.
            if (digit >= base) break;
            result = result * base + digit;
        }
        return static_cast<double>(result);
    }
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) cleaned.push_back(text[i++]);
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;  // Val skips blanks inside numbers
        if (c >= '0' && c <= '9') {
            cleaned.push_back(c);
            digits = true;
        } else if (c == '.' && !point) {
            cleaned.push_back(c);
            point = true;
        } else {
            break;
        }
    }
    // An exponent counts only after a digit, and it may start with D as well as E. Either letter
    // is rewritten as 'e' for strtod.
    if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::string exponent = "e";
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) exponent.push_back(text[j++]);
        size_t start = exponent.size();
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') exponent.push_back(text[j++]);
        // An exponent letter with no digit after it is dropped, so "12e" and "12e+" both read as
        // 12.
        if (exponent.size() > start) cleaned += exponent;
    }
    // A lone sign or point, such as "-" or ".", has no digit and gives 0.
    if (!digits) return 0.0;
    double result = std::strtod(cleaned.c_str(), nullptr);
    // An exponent that is too large, as in "1e400", gives an infinity that is raised as an
    // overflow.
    if (!std::isfinite(result)) Raise(err::kOverflow);
    return result;
}

double CDbl(std::string_view text) {
    // Trim removes only spaces, so a tab around the number makes the text a type mismatch.
    std::string trimmed = Trim(text);
    if (trimmed.empty()) Raise(err::kTypeMismatch);
    // Text that starts with & goes to Val. "&H10" gives 16, and "&HZZ" gives 0 because Val stops
    // at the first character that is not a digit.
    if (trimmed.size() > 2 && trimmed[0] == '&') return Val(trimmed);
    const char* begin = trimmed.c_str();
    // from_chars does not accept a leading '+', so the plus sign is stepped over.
    if (*begin == '+') ++begin;
    double result = 0;
    auto [end, ec] = std::from_chars(begin, trimmed.c_str() + trimmed.size(), result);
    if (ec == std::errc::result_out_of_range) Raise(err::kOverflow);
    // Any text left after the number is a type mismatch, as in "12abc".
    if (ec != std::errc() || end != trimmed.c_str() + trimmed.size()) Raise(err::kTypeMismatch);
    return result;
}

double CDbl(const Variant& value) { return value.ToDouble(); }

// --- numbers to integers -----------------------------------------------------

int16_t CInt(double value) {
    if (!std::isfinite(value)) Raise(err::kOverflow);
    // CInt(2.5) gives 2, CInt(3.5) gives 4, and -32768.4 rounds to -32768, which is still in
    // range.
    double rounded = std::nearbyint(value);  // the default mode rounds half to even
    if (rounded < -32768.0 || rounded > 32767.0) Raise(err::kOverflow);
    return static_cast<int16_t>(rounded);
}

int32_t CLng(double value) {
    if (!std::isfinite(value)) Raise(err::kOverflow);
    double rounded = std::nearbyint(value);
    // The range is checked after rounding, so 2147483647.4 is accepted and 2147483647.5 rounds to
    // 2147483648 and is refused.
    if (rounded < -2147483648.0 || rounded > 2147483647.0) Raise(err::kOverflow);
    return static_cast<int32_t>(rounded);
}

int16_t CInt(const Variant& value) { return value.ToInteger(); }
int32_t CLng(const Variant& value) { return value.ToLong(); }

// Int floors while Fix truncates: Int(-2.5) is -3 and Fix(-2.5) is -2.
double Int(double value) { return std::floor(value); }
double Fix(double value) { return std::trunc(value); }

double Round(double value, int digits) {
    if (digits < 0) Raise(err::kInvalidProcedureCall);
    // The value is scaled by 10^digits and rounded half to even. For example, Round(0.125, 2)
    // scales to 12.5, rounds to 12 and gives 0.12.
    double scale = std::pow(10.0, digits);
    double scaled = value * scale;
    // If scaling overflows to an infinity, the value comes back unrounded, as does a non-finite
    // input.
    if (!std::isfinite(scaled)) return value;
    return std::nearbyint(scaled) / scale;
}

// --- checked arithmetic -------------------------------------------------------

double Checked(double value) {
    // NaN fails isfinite too, so it is also raised as an overflow.
    if (!std::isfinite(value)) Raise(err::kOverflow);
    return value;
}

double Divide(double numerator, double denominator) {
    // A zero denominator is raised before dividing, so 0 / 0 is a division by zero rather than a
    // NaN.
    if (denominator == 0.0) Raise(err::kDivisionByZero);
    return Checked(numerator / denominator);
}

double Sqr(double value) {
    // NaN is refused here together with negative values.
    if (value < 0.0 || std::isnan(value)) Raise(err::kInvalidProcedureCall);
    return std::sqrt(value);
}

double Log(double value) {
    // The negated comparison refuses zero, negative values and NaN at once.
    if (!(value > 0.0)) Raise(err::kInvalidProcedureCall);
    return std::log(value);
}

// exp(710) and above exceed the largest double and raise an overflow through Checked.
double Exp(double value) { return Checked(std::exp(value)); }

double Power(double base, double exponent) {
    // A negative base with a fractional exponent, such as (-8)^0.5, raises an invalid call where
    // std::pow would give NaN.
    if (base < 0.0 && exponent != std::trunc(exponent)) Raise(err::kInvalidProcedureCall);
    // A zero base with a negative exponent, such as 0^-1, raises a division by zero where std::pow
    // would give an infinity.
    if (base == 0.0 && exponent < 0.0) Raise(err::kDivisionByZero);
    return Checked(std::pow(base, exponent));
}

// --- text ----------------------------------------------------------------------

char FoldChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string UCase(std::string_view text) {
    std::string out(text);
    // Only ASCII letters change, so the bytes of a UTF-8 character pass through as they are.
    for (char& c : out) c = FoldChar(c);
    return out;
}

std::string LCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}

int StrComp(std::string_view a, std::string_view b, CompareMethod method) {
    // NOCASE folds to lower case; folding either way orders letters alike
    // against each other, but not against "[\]^_`", so fold as SQLite does.
    auto fold = [method](char c) -> unsigned char {
        if (method == vbTextCompare && c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
        return static_cast<unsigned char>(c);
    };
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // A text that is a prefix of the other sorts first: "ab" comes before "abc".
    return a.size() < b.size() ? -1 : 1;
}

std::string LTrim(std::string_view text) {
    // Only spaces are trimmed, not tabs or line ends, and a text of spaces alone becomes empty.
    size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::string RTrim(std::string_view text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string Trim(std::string_view text) { return LTrim(RTrim(text)); }

std::string Left(std::string_view text, size_t length) { return std::string(text.substr(0, length)); }

// Counts UTF-8 characters rather than bytes. The loop stops at the lead byte of the character
// after the last one wanted. LeftChars("éa", 1) skips é's continuation byte and stops at 'a',
// giving "é"; a count of 0 gives "".
std::string LeftChars(std::string_view text, size_t characters) {
    size_t i = 0;
    for (size_t n = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (n++ == characters) break;
    }
    return std::string(text.substr(0, i));
}

std::string Right(std::string_view text, size_t length) {
    return length >= text.size() ? std::string(text) : std::string(text.substr(text.size() - length));
}

std::string Mid(std::string_view text, size_t start, size_t length) {
    // Start is 1-based. Start 0 is refused, a start past the end gives "", and substr clamps a
    // length that runs past the end.
    if (start == 0) Raise(err::kInvalidProcedureCall);
    if (start > text.size()) return {};
    return std::string(text.substr(start - 1, length));
}

size_t InStr(size_t start, std::string_view text, std::string_view find, CompareMethod method) {
    if (start == 0) Raise(err::kInvalidProcedureCall);
    // A start just past the end is still allowed, so that an empty find can return it.
    if (start > text.size() + 1) return 0;
    if (find.empty()) return start;
    // Each window is compared with StrComp, so vbTextCompare matches ASCII letters without regard
    // to case. InStr(1, "abcabc", "c") gives 3.
    for (size_t i = start - 1; i + find.size() <= text.size(); ++i) {
        if (StrComp(text.substr(i, find.size()), find, method) == 0) return i + 1;
    }
    return 0;
}

size_t InStr(std::string_view text, std::string_view find, CompareMethod method) {
    return InStr(1, text, find, method);
}

std::string Replace(std::string_view text, std::string_view find, std::string_view with) {
    // An empty find would match at the same position forever, so the text comes back unchanged.
    if (find.empty()) return std::string(text);
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t hit = text.find(find, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(with);
        // Matches are found left to right and do not overlap: Replace("aaa", "aa", "b") gives
        // "ba".
        pos = hit + find.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string Space(size_t count) { return std::string(count, ' '); }
std::string String(size_t count, char c) { return std::string(count, c); }

// --- variants ------------------------------------------------------------------

int CompareVariants(const Variant& a, const Variant& b, CompareMethod method) {
    // Null cannot be ordered, so it is raised rather than compared. SameValue handles Null before
    // calling in.
    if (a.IsNull() || b.IsNull()) Raise(err::kInvalidUseOfNull);
    auto numeric = [](const Variant& v) { return v.IsNumber() || v.IsEmpty(); };
    if (numeric(a) && numeric(b)) {
        // Two Decimals (integers beyond a Double's digits) exactly.
        if (a.Type() == vbDecimal && b.Type() == vbDecimal) {
            // Two Decimals are compared exactly with <=>. Any other numeric pair is compared as
            // Doubles, which merges integers too large for a Double's digits.
            const auto order = a.ToDecimal() <=> b.ToDecimal();
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        double x = a.ToDouble(), y = b.ToDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.IsString() && b.IsString()) return StrComp(a.String(), b.String(), method);
    // A number against a text: numerically when the text reads as a number,
    // otherwise the number sorts first.
    const Variant& number = numeric(a) ? a : b;
    const Variant& text = numeric(a) ? b : a;
    // The sign turns the result around when the text is the first operand, so the result always
    // reads as a compared with b.
    int sign = numeric(a) ? 1 : -1;
    if (text.IsString() && text.IsNumeric()) {
        // Text that reads as a number is compared by value: 10 against "9" gives 1.
        double x = number.ToDouble(), y = CDbl(text.String());
        return sign * (x < y ? -1 : (x > y ? 1 : 0));
    }
    // Text that does not read as a number sorts after any number. A number as the first operand
    // gives -1, and as the second gives 1.
    if (text.IsString()) return -sign;
    Raise(err::kTypeMismatch);
}

bool SameValue(const Variant& a, const Variant& b, CompareMethod method) {
    // Two Nulls are the same and one Null is not, with no error raised.
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    return CompareVariants(a, b, method) == 0;
}

// --- dates ---------------------------------------------------------------------

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end of the year.
    y -= m <= 2;
    // An era is 400 years, and subtracting 399 makes the division floor for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The day of the year counted from March 1, with months of 153 days per five months.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years, and 719468 shifts 0000-03-01 to
    // 1970-01-01. DaysFromCivil(1970, 1, 1) is therefore 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    // Subtracting 146096 floors the era for days before 0000-03-01.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // The March-based year returns to the civil year, so January and February move one year on.
    y = int(yoe + era * 400 + (m <= 2));
}

// This is 1899-12-30 counted from 1970-01-01, so a serial is the days since 1970 minus this
// offset.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

}  // namespace

Date DateSerial(int year, int month, int day) {
    int64_t y = year;
    int64_t m0 = int64_t(month) - 1;
    // Months beyond 1 to 12 carry into the year with floor division. Month 13 becomes January of
    // the next year, and month 0 becomes December of the year before.
    y += (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
    int m = int(((m0 % 12) + 12) % 12) + 1;
    // The day is added as it stands, so day 0 gives the last day of the month before.
    // DateSerial(1899, 12, 30) is 0 and DateSerial(1900, 1, 1) is 2.
    int64_t days = DaysFromCivil(y, m, 1) + (day - 1) - kEpochOffset;
    return Date{static_cast<double>(days)};
}

// The time of day becomes a fraction of a day, so 12:00:00 gives 0.5. Values out of range are not
// normalised.
Date TimeSerial(int hour, int minute, int second) { return Date{(hour * 3600.0 + minute * 60.0 + second) / 86400.0}; }

Date DateTime(int year, int month, int day, int hour, int minute, int second) {
    return Date{DateSerial(year, month, day).serial + TimeSerial(hour, minute, second).serial};
}

DateParts SplitDate(Date date) {
    // The whole part counts days; the fraction is the time of day whatever the
    // sign (the runtime's convention for dates before 1899-12-30).
    double whole = std::trunc(date.serial);
    double fraction = std::fabs(date.serial - whole);
    // Rounds to the nearest second. A fraction that rounds up to 86400 seconds carries a whole day
    // away from zero: 0.9999999 becomes day 1 at 00:00:00.
    int64_t seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += date.serial < 0 ? -1 : 1;
    }
    DateParts parts{};
    CivilFromDays(static_cast<int64_t>(whole) + kEpochOffset, parts.year, parts.month, parts.day);
    parts.hour = int(seconds / 3600);
    parts.minute = int(seconds / 60 % 60);
    parts.second = int(seconds % 60);
    return parts;
}

Date Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Uses the local time, to the whole second.
    return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::string DateToIso(Date date) {
    // The time of day to the millisecond, as SQLite's date texts hold it; a
    // whole second is written without a fraction.
    double whole = std::trunc(date.serial);
    // Rounds to the millisecond, with the same carry into the next day as SplitDate. A serial of
    // 2.5 gives 1900-01-01 12:00:00.
    int64_t milliseconds = std::llround(std::fabs(date.serial - whole) * 86400000.0);
    if (milliseconds >= 86400000) {
        milliseconds -= 86400000;
        whole += date.serial < 0 ? -1 : 1;
    }
    // Only the whole day is split, because the time comes from the rounded milliseconds.
    DateParts p = SplitDate(Date{whole});
    const int64_t seconds = milliseconds / 1000;
    const int millisecond = static_cast<int>(milliseconds % 1000);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    std::string text = buffer;
    if (millisecond != 0) {
        // A fraction such as half a second is written as ".500".
        std::snprintf(buffer, sizeof buffer, ".%03d", millisecond);
        text += buffer;
    }
    return text;
}

namespace {

// The number that n decimal digits at p spell; false where one is no digit.
bool ReadDigits(const char* p, int n, int& value) {
    value = 0;
    for (int i = 0; i < n; ++i) {
        // Bytes below '0' wrap to large unsigned values, so one comparison refuses characters on
        // both sides of the digit range. The caller must have checked that n bytes exist.
        const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
        if (digit > 9) return false;
        value = value * 10 + static_cast<int>(digit);
    }
    return true;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// The last day counts in full: any time on kLastDateSerial's day passes, and the day after it does
// not.
bool IsDateSerial(double days) { return days >= kFirstDateSerial && days < kLastDateSerial + 1; }

bool ParseIsoDate(std::string_view text, Date& out) {
    // Read in place by the digits' fixed positions: YYYY-MM-DD, then a blank
    // or a T and HH:MM, then :SS, then a dot and the fraction's digits.
    const char* p = text.data();
    const size_t n = text.size();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length check comes first, so reading the ten fixed positions stays inside the text.
    if (n < 10 || !ReadDigits(p, 4, y) || p[4] != '-' || !ReadDigits(p + 5, 2, mo) || p[7] != '-' ||
        !ReadDigits(p + 8, 2, d))
        return false;
    // The fraction of the second as fraction / scale (up to nine digits: a
    // date's Double holds no finer time).
    int64_t fraction = 0, scale = 1;
    if (n > 10) {
        // A time needs at least "HH:MM", which ends the text at sixteen characters.
        if (n < 16 || (p[10] != ' ' && p[10] != 'T') || !ReadDigits(p + 11, 2, h) || p[13] != ':' ||
            !ReadDigits(p + 14, 2, mi))
            return false;
        // Seconds are optional, but anything after the minutes must be ":SS".
        if (n > 16 && (n < 19 || p[16] != ':' || !ReadDigits(p + 17, 2, s))) return false;
        if (n > 19) {
            // A point must be followed by at least one digit.
            if (n == 20 || p[19] != '.') return false;
            for (size_t i = 20; i < n; ++i) {
                const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
                if (digit > 9) return false;
                // Digits past the ninth must still be digits, but they do not change the value.
                if (i >= 29) continue;
                fraction = fraction * 10 + digit;
                scale *= 10;
            }
        }
    }
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Hours, minutes and seconds cannot be negative, because ReadDigits reads digits only. Years
    // below 100 are refused.
    if (y < 100 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
    if (d > kMonthDays[mo - 1] + (mo == 2 && IsLeapYear(y) ? 1 : 0)) return false;  // 2023-02-30 and alike
    Date date = DateSerial(y, mo, d);
    // The time of day as one quotient, so that a whole second gives what
    // TimeSerial gives and a fraction of one is kept.
    const int64_t second = (int64_t(h) * 3600 + mi * 60 + s) * scale + fraction;
    date.serial += static_cast<double>(second) / (86400.0 * static_cast<double>(scale));
    out = date;
    return true;
}

// --- Format ------------------------------------------------------------------

namespace {

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first, to match the weekday that FormatDate computes.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool LooksLikeDatePattern(std::string_view pattern) {
    bool date = false;
    for (char c : pattern) {
        char f = FoldChar(c);
        // Any 0 or # makes the pattern a number pattern, even if it also holds date letters, as in
        // "#,##0 m".
        if (c == '0' || c == '#') return false;
        if (f == 'Y' || f == 'D' || f == 'H' || f == 'N' || f == 'S' || f == 'M') date = true;
    }
    return date;
}

// A number from a run of one letter as it is, from two or more with at least
// two digits.
void AppendNumber(std::string& out, int value, size_t run) {
    if (run >= 2) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02d", value);
        out += buffer;
    } else {
        out += std::to_string(value);
    }
}

// A month or weekday: its name from four letters or more, the name's first
// three letters from three, else its number.
void AppendNameOrNumber(std::string& out, size_t run, const char* name, int number) {
    if (run >= 4)
        out += name;
    else if (run == 3)
        out += std::string(name).substr(0, 3);
    else
        AppendNumber(out, number, run);
}

std::string FormatDate(Date date, std::string_view pattern) {
    DateParts p = SplitDate(date);
    double whole = std::trunc(date.serial);
    // The remainder is taken twice so that it is never negative for days before 1970. Day 0 is
    // 1970-01-01, which gives index 4, Thursday.
    int weekday = int(((static_cast<int64_t>(whole) + kEpochOffset + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    auto isAmPm = [&](size_t i) { return i + 5 <= pattern.size() && UCase(pattern.substr(i, 5)) == "AM/PM"; };
    bool ampm = false;
    // The whole pattern is scanned first, so an hour written before "AM/PM" already knows it
    // should use the 12-hour clock.
    for (size_t i = 0; i < pattern.size(); ++i) ampm = ampm || isAmPm(i);
    std::string out;
    bool afterHour = false;
    for (size_t i = 0; i < pattern.size();) {
        char f = FoldChar(pattern[i]);
        size_t run = 1;
        while (i + run < pattern.size() && FoldChar(pattern[i + run]) == f) ++run;
        // One or two y's give the year's last two digits and three or more give four digits: 2024
        // gives "24" or "2024".
        if (f == 'Y') {
            if (run >= 3) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "%04d", p.year);
                out += buffer;
            } else {
                AppendNumber(out, p.year % 100, 2);
            }
            i += run;
        } else if (f == 'M' && !afterHour) {
            AppendNameOrNumber(out, run, kMonthNames[p.month - 1], p.month);
            i += run;
        } else if (f == 'D') {
            AppendNameOrNumber(out, run, kDayNames[weekday], p.day);
            i += run;
        } else if (f == 'H') {
            // On the 12-hour clock, hour 0 shows as 12 and hour 13 as 1.
            AppendNumber(out, ampm ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour, run);
            afterHour = true;
            i += run;
        } else if (f == 'N' || (f == 'M' && afterHour)) {
            AppendNumber(out, p.minute, run);
            // The hour context ends with the minutes, so a later "m" means the month again.
            afterHour = false;
            i += run;
        } else if (f == 'S') {
            AppendNumber(out, p.second, run);
            i += run;
        } else if (isAmPm(i)) {
            // The case of the first letter picks the case of the mark: "AM/PM" gives "PM" and
            // "am/pm" gives "pm".
            bool upper = pattern[i] == 'A';
            std::string mark = p.hour < 12 ? "AM" : "PM";
            out += upper ? mark : LCase(mark);
            i += 5;
        } else {
            // Only a colon or a space keeps the hour context. In "h/mm" the slash ends it, so "mm"
            // is the month.
            if (f != ':' && f != ' ') afterHour = false;
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

// One section of a number pattern read: the literal text around its
// placeholders, and what its integer, fraction and exponent parts ask for.
struct NumberSection {
    std::string prefix, body, suffix;
    size_t exponentAt = std::string_view::npos;  // the "E" of "E+" or "E-"
    size_t point = std::string::npos;            // the point in body
    std::string intPart, fracPart;
    bool percent = false, grouping = false;
    // For "#,##0.0#", minInt is 1, grouping is set, maxFrac is 2 and minFrac is 1, because minFrac
    // is the position of the last 0 in the fraction.
    int minInt = 0, maxFrac = 0, minFrac = 0;
};

// Reads a section that has a placeholder.
NumberSection ReadNumberSection(std::string_view section, size_t first) {
    NumberSection n;
    size_t last = section.find_last_of("0#.");
    for (size_t i = 0; i + 1 < section.size(); ++i)
        if ((section[i] == 'E' || section[i] == 'e') && (section[i + 1] == '+' || section[i + 1] == '-')) {
            n.exponentAt = i;
            break;
        }
    n.prefix = std::string(section.substr(0, first));
    if (n.exponentAt != std::string_view::npos) {
        n.body = std::string(section.substr(first, n.exponentAt - first));
        size_t expEnd = n.exponentAt + 2;
        while (expEnd < section.size() && (section[expEnd] == '0' || section[expEnd] == '#')) ++expEnd;
        n.suffix = std::string(section.substr(expEnd));
    } else {
        // Without an exponent, the body runs from the first placeholder to the last and the rest
        // is suffix.
        n.body = std::string(section.substr(first, last - first + 1));
        n.suffix = std::string(section.substr(last + 1));
    }
    n.percent = (n.prefix + n.suffix).find('%') != std::string::npos;
    n.point = n.body.find('.');
    n.intPart = n.body.substr(0, n.point);
    n.fracPart = n.point == std::string::npos ? "" : n.body.substr(n.point + 1);
    n.grouping = n.intPart.find(',') != std::string::npos;
    for (char c : n.intPart)
        if (c == '0') ++n.minInt;
    for (char c : n.fracPart) {
        if (c == '0' || c == '#') ++n.maxFrac;
        if (c == '0') n.minFrac = n.maxFrac;
    }
    return n;
}

// For a pattern with an exponent: value brought to the integer digits the
// pattern shows, and the power of ten taken out.
int TakeExponent(double& value, const NumberSection& n) {
    int exponent = 0;
    if (n.exponentAt != std::string_view::npos && value != 0.0) {
        int intDigits = std::max<int>(
            1, int(std::count_if(n.intPart.begin(), n.intPart.end(), [](char c) { return c == '0' || c == '#'; })));
        // Leaves as many integer digits as the pattern has placeholders: 12345 with "0.00E+00"
        // becomes 1.2345 with exponent 4. Zero is excluded here because log10(0) is not finite.
        exponent = int(std::floor(std::log10(value))) - (intDigits - 1);
        value /= std::pow(10.0, exponent);
        double check = std::nearbyint(value * std::pow(10.0, n.maxFrac)) / std::pow(10.0, n.maxFrac);
        // Rounding can carry into a new integer digit. 9.996 shown with two fraction digits would
        // read 10.00, so it becomes 0.9996 with the exponent one higher and prints as 1.00.
        if (check >= std::pow(10.0, intDigits)) {
            value /= 10.0;
            ++exponent;
        }
    }
    return exponent;
}

// Digits with a comma between each three, from the right.
std::string GroupThousands(const std::string& whole) {
    std::string grouped;
    int count = 0;
    for (size_t i = whole.size(); i-- > 0;) {
        grouped.insert(grouped.begin(), whole[i]);
        // i > 0 keeps a comma from leading the number: "1234567" gives "1,234,567" and "123" stays
        // "123".
        if (++count % 3 == 0 && i > 0) grouped.insert(grouped.begin(), ',');
    }
    return grouped;
}

// The exponent part: its letter, its sign ("-" always, "+" where asked for)
// and at least as many digits as the pattern's zeros.
std::string ExponentText(std::string_view section, size_t exponentAt, int exponent) {
    char sign = section[exponentAt + 1];
    size_t zeros = 0;
    for (size_t i = exponentAt + 2; i < section.size() && section[i] == '0'; ++i) ++zeros;
    std::string digits = std::to_string(std::abs(exponent));
    while (digits.size() < zeros) digits.insert(digits.begin(), '0');
    std::string out(1, section[exponentAt]);
    // E- writes a sign only for a negative exponent, while E+ writes one either way. Exponent 3
    // gives "E+03" with "E+00" and "E3" with "E-0".
    if (exponent < 0)
        out += '-';
    else if (sign == '+')
        out += '+';
    return out + digits;
}

// Formats |value| to the numeric pattern section (no sign handling here).
std::string FormatNumberSection(double value, std::string_view section) {
    // Literal text before the first and after the last placeholder.
    size_t first = section.find_first_of("0#.");
    // A section with no placeholder is literal text, such as a zero section of "Zero".
    if (first == std::string_view::npos) return std::string(section);
    const NumberSection n = ReadNumberSection(section, first);
    if (n.percent) value *= 100.0;
    const int exponent = TakeExponent(value, n);
    char buffer[400];
    // snprintf rounds to the fraction placeholders. The buffer has room for the integer digits of
    // the largest double.
    std::snprintf(buffer, sizeof buffer, "%.*f", n.maxFrac, value);
    std::string number = buffer;
    std::string whole = number.substr(0, number.find('.'));
    std::string frac = number.find('.') == std::string::npos ? "" : number.substr(number.find('.') + 1);
    while (static_cast<int>(frac.size()) > n.minFrac && !frac.empty() && frac.back() == '0') frac.pop_back();
    // With no 0 in the integer part, a zero whole is left out: 0.5 with "#.##" gives ".5".
    if (whole == "0" && n.minInt == 0) whole.clear();
    while (static_cast<int>(whole.size()) < n.minInt) whole.insert(whole.begin(), '0');
    if (n.grouping) whole = GroupThousands(whole);
    std::string out = n.prefix + whole;
    if (n.point != std::string::npos) out += "." + frac;  // "#.##" keeps its point: 3 -> "3."
    if (n.exponentAt != std::string_view::npos) out += ExponentText(section, n.exponentAt, exponent);
    return out + n.suffix;
}

std::string FormatNumber(double value, std::string_view pattern) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    // The pattern is split on every ';', and empty sections are kept so their positions still
    // count.
    for (size_t i = 0; i <= pattern.size(); ++i) {
        if (i == pattern.size() || pattern[i] == ';') {
            sections.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    // The negative section receives the magnitude, and any minus sign it should show must be in
    // its own text.
    if (value < 0 && sections.size() >= 2 && !sections[1].empty()) return FormatNumberSection(-value, sections[1]);
    if (value == 0 && sections.size() >= 3 && !sections[2].empty()) return FormatNumberSection(0, sections[2]);
    // The first section also serves negative values when the second section is missing or empty.
    // It formats the magnitude, and the minus is added afterwards.
    std::string text = FormatNumberSection(std::fabs(value), sections[0]);
    if (value < 0) {
        // No minus for a value that rounds to zero.
        bool nonZero = text.find_first_of("123456789") != std::string::npos;
        if (nonZero) text.insert(text.begin(), '-');
    }
    return text;
}

}  // namespace

std::string Format(double value, std::string_view pattern) { return Format(Variant(value), pattern); }

std::string Format(const Variant& value, std::string_view pattern) {
    // Null and Empty both give an empty text, whatever the pattern.
    if (value.IsNull() || value.IsEmpty()) return {};
    // Named formats are matched without regard to case.
    std::string named = LCase(pattern);
    if (pattern.empty() || named == "general number") {
        if (value.Type() == vbDate && pattern.empty()) return value.ToString();
        return value.IsNumber() ? CStr(value.ToDouble()) : value.ToString();
    }
    // A numeric value also counts as a date when the named format mentions date or time.
    // Format(0.5, "Long Time") gives "12:00:00 PM".
    if (value.Type() == vbDate ||
        ((named.find("date") != std::string::npos || named.find("time") != std::string::npos) && value.IsNumeric())) {
        Date date = value.ToDate();
        // General date adds the time only when the serial has a fraction.
        bool hasTime = date.serial != std::trunc(date.serial);
        if (named == "short date") return FormatDate(date, "m/d/yyyy");
        if (named == "long date") return FormatDate(date, "dddd, mmmm d, yyyy");
        if (named == "short time") return FormatDate(date, "hh:nn");
        if (named == "medium time") return FormatDate(date, "hh:nn AM/PM");
        if (named == "long time") return FormatDate(date, "h:nn:ss AM/PM");
        if (named == "general date")
            return hasTime ? FormatDate(date, "m/d/yyyy h:nn:ss AM/PM") : FormatDate(date, "m/d/yyyy");
        // For a Date value, any other pattern is read as a date pattern, even one with 0 or #.
        return FormatDate(date, pattern);
    }
    // Text that is not numeric is returned unchanged by every pattern after this point.
    if (!value.IsNumeric()) return value.ToString();
    double number = value.ToDouble();
    if (named == "fixed") return FormatNumber(number, "0.00");
    if (named == "standard") return FormatNumber(number, "#,##0.00");
    if (named == "percent") return FormatNumber(number, "0.00%");
    if (named == "scientific") return FormatNumber(number, "0.00E+00");
    // Any value other than zero counts as yes, true or on.
    if (named == "yes/no") return number != 0 ? "Yes" : "No";
    if (named == "true/false") return number != 0 ? "True" : "False";
    if (named == "on/off") return number != 0 ? "On" : "Off";
    // A number with a date pattern is read as a serial: Format(2, "yyyy-mm-dd") gives
    // "1900-01-01".
    if (LooksLikeDatePattern(pattern)) return FormatDate(Date{number}, pattern);
    return FormatNumber(number, pattern);
}

}  // namespace vb
