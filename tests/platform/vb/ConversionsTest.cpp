/*
 * Tests for the vb conversion helpers: number and text conversion, integer rounding, checked
 * arithmetic that raises numbered errors, ASCII-only case folding, substrings, variant comparison,
 * date serials with ISO parsing, and Format patterns. Each test calls the helpers directly and
 * checks the returned value. Raised errors are read through ErrorNumber, which turns a thrown
 * VbError into its Number. NumbersIgnoreTheUsersLocale changes the process-wide C numeric locale
 * and restores the saved name before it returns.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>

#include "vb/Conversions.h"

using namespace vb;

namespace {
// Returns 0 when f completes without a VbError; any other exception type passes through to the
// test.
int ErrorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const VbError& e) {
        return e.Number();
    }
    return 0;
}
}  // namespace

// At fifteen significant digits, 0.1 + 0.2 (0.30000000000000004 in binary) prints as 0.3. A value
// needing sixteen digits, such as 1e15, switches to E form, while the fifteen-digit
// 123456789012345 stays plain.
TEST(NumberText, CStrUsesFifteenSignificantDigits) {
    EXPECT_EQ(CStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(CStr(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(CStr(-2.5), "-2.5");
    EXPECT_EQ(CStr(100.0), "100");
    EXPECT_EQ(CStr(123456789012345.0), "123456789012345");
    EXPECT_EQ(CStr(1e15), "1E+15");
    // Sixteen digits are rounded to fifteen: the final 56 becomes 6.
    EXPECT_EQ(CStr(1234567890123456.0), "1.23456789012346E+15");
    EXPECT_EQ(CStr(0.0001), "0.0001");
    EXPECT_EQ(CStr(1.0 / 30000.0), "3.33333333333333E-05");
    EXPECT_EQ(CStr(0.0), "0");
    // Str reserves the sign position, so a non-negative number gets a leading space.
    EXPECT_EQ(Str(5.0), " 5");
    EXPECT_EQ(Str(-5.0), "-5");
    // Formatted at single precision, so the float's widened double value, 0.100000001490116, never
    // appears.
    EXPECT_EQ(CStrSingle(0.1f), "0.1");
}

TEST(NumberText, NumbersIgnoreTheUsersLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer setlocale returns may be overwritten by the next setlocale call, so the name is
    // copied into a string before switching.
    std::string saved = old ? old : "C";
    // A locale with a decimal comma, when the machine has one.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(CStr(2.5), "2.5");
        EXPECT_EQ(NumberToSql(2.5), "2.5");
        EXPECT_DOUBLE_EQ(CDbl("2.5"), 2.5);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberText, SqlNumbersRoundTripExactly) {
    for (double v : {0.1, 1.0 / 3.0, -123456.789012345678, 1e-300, 2.0, 6.02214076e23}) {
        std::string text = NumberToSql(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        // Every result holds a "." or an "e", so SQL reads it as a floating value rather than an
        // integer; 2.0 becomes "2.0", not "2".
        EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;
    }
    EXPECT_EQ(NumberToSql(2.0), "2.0");
    EXPECT_EQ(ErrorNumber([] { NumberToSql(std::nan("")); }), 6);
}

TEST(TextToNumber, ValReadsTheLeadingNumber) {
    // Val skips blanks and stops at the first character that cannot continue a number: here the
    // "t" of "th", after 1615 and 198 have joined.
    EXPECT_EQ(Val("  1615 198th Street N.E."), 1615198.0);  // blanks inside digits are skipped
    EXPECT_EQ(Val("2457"), 2457.0);
    EXPECT_EQ(Val(" 2 45 7"), 2457.0);
    EXPECT_EQ(Val("24 and 57"), 24.0);
    // &H introduces hexadecimal and &O octal: FFFF is 65535, and octal 17 is 1*8+7 = 15.
    EXPECT_EQ(Val("&HFFFF"), 65535.0);
    EXPECT_EQ(Val("&O17"), 15.0);
    // The exponent is read, and the trailing x ends the number: -1.5 * 100 = -150.
    EXPECT_EQ(Val("-1.5e2x"), -150.0);
    // Text with no leading number gives 0, not an error.
    EXPECT_EQ(Val("abc"), 0.0);
    EXPECT_EQ(Val(""), 0.0);
}

TEST(TextToNumber, CDblNeedsAWholeNumber) {
    EXPECT_EQ(CDbl(" 12.5 "), 12.5);
    EXPECT_EQ(CDbl("-1E3"), -1000.0);
    // Unlike Val, trailing text is an error, though surrounding spaces are accepted.
    EXPECT_EQ(ErrorNumber([] { CDbl("12abc"); }), 13);
    EXPECT_EQ(ErrorNumber([] { CDbl(""); }), 13);
    EXPECT_EQ(ErrorNumber([] { CDbl("1e999"); }), 6);
}

// Halves go to the even neighbour: 0.5 to 0, 2.5 to 2, -3.5 to -4.
TEST(Integers, CIntAndCLngRoundHalfToEven) {
    EXPECT_EQ(CInt(0.5), 0);
    EXPECT_EQ(CInt(1.5), 2);
    EXPECT_EQ(CInt(2.5), 2);
    EXPECT_EQ(CInt(-2.5), -2);
    EXPECT_EQ(CInt(-3.5), -4);
    EXPECT_EQ(CInt(32767.4), 32767);
    // 32767.5 rounds to the even 32768, which is outside Integer, so it raises; 32767.4 rounds
    // down and fits.
    EXPECT_EQ(ErrorNumber([] { CInt(32767.5); }), 6);
    EXPECT_EQ(ErrorNumber([] { CInt(-32768.6); }), 6);
    EXPECT_EQ(CLng(2147483647.0), 2147483647);
    // 2147483647.5 rounds to the even 2147483648, one past the Long maximum.
    EXPECT_EQ(ErrorNumber([] { CLng(2147483647.5); }), 6);
    EXPECT_EQ(CLng(-0.5), 0);
}

TEST(Integers, IntFloorsAndFixTruncates) {
    // Int floors toward minus infinity and Fix truncates toward zero, so they differ only for
    // negative fractions.
    EXPECT_EQ(Int(-8.4), -9.0);
    EXPECT_EQ(Fix(-8.4), -8.0);
    EXPECT_EQ(Int(8.7), 8.0);
    EXPECT_EQ(Fix(8.7), 8.0);
    // Round also goes to the even neighbour at a half.
    EXPECT_EQ(Round(2.5), 2.0);
    EXPECT_EQ(Round(3.5), 4.0);
    EXPECT_DOUBLE_EQ(Round(1.2345, 2), 1.23);
}

TEST(CheckedArithmetic, RaisesWhereTheRuntimeDid) {
    // Each failure raises a numbered error instead of returning an infinity or NaN.
    EXPECT_EQ(ErrorNumber([] { Divide(1.0, 0.0); }), 11);
    EXPECT_EQ(ErrorNumber([] { Sqr(-1e-300); }), 5);
    EXPECT_EQ(ErrorNumber([] { Log(0.0); }), 5);
    EXPECT_EQ(ErrorNumber([] { Log(-2.0); }), 5);
    EXPECT_EQ(ErrorNumber([] { Exp(1000.0); }), 6);
    // A negative base with a fractional exponent raises, while the integer exponent 3 below gives
    // -8.
    EXPECT_EQ(ErrorNumber([] { Power(-8.0, 1.0 / 3.0); }), 5);
    // 1e308 / 1e-10 exceeds the double range, so it raises rather than returning infinity.
    EXPECT_EQ(ErrorNumber([] { Divide(1e308, 1e-10); }), 6);
    EXPECT_EQ(Power(-2.0, 3.0), -8.0);
    EXPECT_EQ(Sqr(0.0), 0.0);
    EXPECT_DOUBLE_EQ(Divide(1.0, 4.0), 0.25);
}

TEST(Text, CaseFoldingIsAsciiOnlyLikeNocase) {
    EXPECT_TRUE(EqualsNoCase("Group A", "GROUP a"));
    // Only ASCII letters fold, so these two-byte sequences compare unequal.
    EXPECT_FALSE(EqualsNoCase("\xc3\xa9", "\xc3\x89"));  // é and É stay different, as in NOCASE
    EXPECT_EQ(StrComp("abc", "ABC", vbTextCompare), 0);
    // Under binary compare the lowercase bytes are larger (0x61 against 0x41), giving 1.
    EXPECT_EQ(StrComp("abc", "ABC", vbBinaryCompare), 1);
    // NOCASE folds to lower case, so "_" (0x5F) sorts before letters.
    EXPECT_EQ(StrComp("_", "a", vbTextCompare), -1);
    // Both sides fold to lower case, so "A" becomes 0x61 and "_" at 0x5F stays smaller; folding to
    // upper would place "A" at 0x41 and give 1.
    EXPECT_EQ(StrComp("_", "A", vbTextCompare), -1);
    // A proper prefix sorts first.
    EXPECT_EQ(StrComp("ab", "abc", vbTextCompare), -1);
    // UCase changes ASCII letters only and leaves multibyte characters as they are.
    EXPECT_EQ(UCase("straße"), "STRAßE");
}

TEST(Text, TrimAndSubstrings) {
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim("\ta\t"), "\ta\t");  // only spaces
    EXPECT_EQ(LTrim("  x "), "x ");
    EXPECT_EQ(RTrim("  x "), "  x");
    // Left counts bytes, while LeftChars below counts whole UTF-8 characters.
    EXPECT_EQ(Left("Hello", 2), "He");
    // By characters: "é" is two bytes, "€" three; a cut never splits one.
    EXPECT_EQ(LeftChars("Hello", 2), "He");
    EXPECT_EQ(LeftChars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
    EXPECT_EQ(LeftChars("a\xE2\x82\xAC", 1), "a");
    // Two characters here means the whole string: one byte plus one three-byte character.
    EXPECT_EQ(LeftChars("a\xE2\x82\xAC", 2), "a\xE2\x82\xAC");
    EXPECT_EQ(LeftChars("\xE2\x82\xAC", 9), "\xE2\x82\xAC");
    EXPECT_EQ(LeftChars("abc", 0), "");
    EXPECT_EQ(Right("Hello", 3), "llo");
    // Asking for more than the length returns the whole string.
    EXPECT_EQ(Right("Hi", 5), "Hi");
    // Positions are 1-based: start 2 with length 3 gives "ell".
    EXPECT_EQ(Mid("Hello", 2, 3), "ell");
    EXPECT_EQ(Mid("Hello", 9), "");
    EXPECT_EQ(InStr("Hello", "LL", vbTextCompare), 3u);
    // The default is binary compare, so "LL" is not found; 0 means no match, otherwise a 1-based
    // position.
    EXPECT_EQ(InStr("Hello", "LL"), 0u);
    // The search starts at position 4 and finds the second "a".
    EXPECT_EQ(InStr(4, "abcabc", "a"), 4u);
    // Inserted text is not searched again, so each "-" becomes exactly "--".
    EXPECT_EQ(Replace("a-b-c", "-", "--"), "a--b--c");
}

TEST(Variants, ComparisonRules) {
    EXPECT_EQ(CompareVariants(Variant(2), Variant(10.0)), -1);
    EXPECT_EQ(CompareVariants(Variant("b"), Variant("B"), vbTextCompare), 0);
    // A numeric text compares as a number, so 10 > 9; compared as text, "10" would sort before
    // "9".
    EXPECT_EQ(CompareVariants(Variant(10), Variant("9")), 1);  // a numeric text compares as a number
    // Against non-numeric text, the number sorts first.
    EXPECT_EQ(CompareVariants(Variant(10), Variant("x")), -1);
    // An empty Variant compares equal to 0.
    EXPECT_EQ(CompareVariants(Variant(), Variant(0)), 0);
    // Null cannot be ordered, so a comparison with it raises.
    EXPECT_EQ(ErrorNumber([] { CompareVariants(Variant::Null(), Variant(1)); }), 94);
    // SameValue, unlike CompareVariants, treats two Nulls as equal, and it keeps Empty and Null
    // apart.
    EXPECT_TRUE(SameValue(Variant::Null(), Variant::Null()));
    EXPECT_FALSE(SameValue(Variant::Null(), Variant(0)));
    EXPECT_FALSE(SameValue(Variant(), Variant::Null()));
    EXPECT_TRUE(SameValue(Variant("a"), Variant("A"), vbTextCompare));
}

TEST(Dates, SerialsMatchTheRuntimesEpoch) {
    EXPECT_EQ(DateSerial(1899, 12, 30).serial, 0.0);
    // Serials count days from serial 0.
    EXPECT_EQ(DateSerial(1900, 1, 1).serial, 2.0);
    EXPECT_EQ(DateSerial(2000, 1, 1).serial, 36526.0);
    EXPECT_EQ(DateSerial(2024, 2, 29).serial, 45351.0);
    // Months and days may overflow into the next year or month.
    EXPECT_EQ(DateSerial(1999, 13, 1).serial, DateSerial(2000, 1, 1).serial);
    // Day 0 is the last day of the previous month, so a leap February's 29th is reached.
    EXPECT_EQ(DateSerial(2000, 3, 0).serial, DateSerial(2000, 2, 29).serial);
    EXPECT_EQ(DateSerial(2000, 0, 1).serial, DateSerial(1999, 12, 1).serial);
    // 18 hours is 18/24 = 0.75 of a day.
    EXPECT_DOUBLE_EQ(TimeSerial(18, 0, 0).serial, 0.75);
    EXPECT_EQ(DateToIso(DateTime(2023, 7, 4, 13, 5, 9)), "2023-07-04 13:05:09");
    // Before the epoch the fraction is still the time of day.
    EXPECT_EQ(DateToIso(Date{-1.25}), "1899-12-29 06:00:00");
}

TEST(Dates, IsoTextParses) {
    Date d;
    // ParseIsoDate reports success as its result and writes the serial into d.
    ASSERT_TRUE(ParseIsoDate("2023-07-04", d));
    EXPECT_EQ(d.serial, DateSerial(2023, 7, 4).serial);
    // A space or a T may separate date and time, and seconds may be left out.
    ASSERT_TRUE(ParseIsoDate("2023-07-04 13:05:09", d));
    EXPECT_EQ(DateToIso(d), "2023-07-04 13:05:09");
    ASSERT_TRUE(ParseIsoDate("2023-07-04T13:05", d));
    EXPECT_EQ(DateToIso(d), "2023-07-04 13:05:00");
    // The fraction of a second is kept, and written back to the millisecond:
    // 45296 + 43200.25 / 86400, correctly rounded (Python's fractions).
    ASSERT_TRUE(ParseIsoDate("2024-01-05 12:00:00.250", d));
    // 43200.25 seconds / 86400 = 0.500002893518..., added to day 45296.
    EXPECT_EQ(d.serial, 45296.50000289352);
    EXPECT_EQ(DateToIso(d), "2024-01-05 12:00:00.250");
    // Impossible calendar days and hours fail instead of rolling over, unlike DateSerial.
    EXPECT_FALSE(ParseIsoDate("2023-02-30", d));
    EXPECT_FALSE(ParseIsoDate("yesterday", d));
    EXPECT_FALSE(ParseIsoDate("2023-07-04 25:00", d));
    // Only those forms: two digits to a month, day, hour, minute and second,
    // a digit after the dot, nothing around them, years 100 to 9999.
    for (const char* other : {"2024-1-5", "2024-01-05 9:00", " 2024-01-05", "2024-01-05 12:00:00.", "2024-01-05Z",
                              "0099-12-31", "+2024-01-05"})
        EXPECT_FALSE(ParseIsoDate(other, d)) << other;
    ASSERT_TRUE(ParseIsoDate("0100-01-01T00:00:00.0000000001", d));
    // The fraction of 1e-10 seconds is too small to move the serial off a whole day.
    EXPECT_EQ(d.serial, -657434.0);
}

TEST(Formats, NumericPatterns) {
    // "0" is a required digit, "#" an optional one, "," asks for thousands grouping, and "%"
    // multiplies by 100.
    EXPECT_EQ(Format(1234.567, "0.00"), "1234.57");
    EXPECT_EQ(Format(1234.567, "#,##0"), "1,235");
    EXPECT_EQ(Format(1234567.891, "#,##0.00"), "1,234,567.89");
    EXPECT_EQ(Format(0.5, "0%"), "50%");
    EXPECT_EQ(Format(0.125, "0.0%"), "12.5%");  // 12.5 exactly: no rounding question
    EXPECT_EQ(Format(5.0, "000"), "005");
    // With "#" before the point, 0.25 loses its leading zero, and 3.0 keeps a bare point.
    EXPECT_EQ(Format(0.25, "#.##"), ".25");
    EXPECT_EQ(Format(3.0, "#.##"), "3.");
    EXPECT_EQ(Format(-2.5, "0.0"), "-2.5");
    // -0.001 rounds to zero at two places, and the minus sign is dropped with it.
    EXPECT_EQ(Format(-0.001, "0.00"), "0.00");
    // The section after ";" applies to negatives and is printed without a minus sign.
    EXPECT_EQ(Format(-3.0, "0;(0)"), "(3)");
    // 12345 is 1.2345E+04, rounded to two places.
    EXPECT_EQ(Format(12345.0, "0.00E+00"), "1.23E+04");
    EXPECT_EQ(Format(0.00012, "0.0E-00"), "1.2E-04");
    EXPECT_EQ(Format(1234.5, "Fixed"), "1234.50");
    EXPECT_EQ(Format(1234.5, "Standard"), "1,234.50");
    EXPECT_EQ(Format(0.256, "Percent"), "25.60%");
    // -1 counts as true for Yes/No and True/False.
    EXPECT_EQ(Format(Variant(-1), "Yes/No"), "Yes");
    EXPECT_EQ(Format(Variant(0), "True/False"), "False");
    // Null formats as empty text under a numeric pattern.
    EXPECT_EQ(Format(Variant::Null(), "0.00"), "");
}

TEST(Formats, DatePatterns) {
    Variant when(DateTime(2023, 7, 4, 13, 5, 9));
    EXPECT_EQ(Format(when, "yyyy-mm-dd hh:nn:ss"), "2023-07-04 13:05:09");
    EXPECT_EQ(Format(when, "mm/dd/yyyy"), "07/04/2023");
    // "mm" straight after hours is read as minutes, the same as "nn".
    EXPECT_EQ(Format(when, "hh:mm"), "13:05");  // mm after hours means minutes
    // AM/PM switches to a 12-hour clock, and "h" drops the leading zero.
    EXPECT_EQ(Format(when, "h:nn AM/PM"), "1:05 PM");
    EXPECT_EQ(Format(when, "Short Date"), "7/4/2023");
    EXPECT_EQ(Format(when, "Long Date"), "Tuesday, July 4, 2023");
    EXPECT_EQ(Format(when, "dd-mmm-yy"), "04-Jul-23");
}
