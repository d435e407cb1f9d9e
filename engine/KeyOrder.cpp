/*
 * Decides when two key values are one key and in what order they sort. Null and Empty come first,
 * then numbers, then text, then anything else. Text is compared under one of three collations,
 * taken from a field's collating order. CompareKeys orders two values by that rank and then within
 * it. KeyText builds a hashable string that follows the same ranks and rules, so a change to one
 * must be matched in the other. KeyValue turns a field into the Variant both take and raises
 * BlobKey for bytes.
 */
#include "KeyOrder.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

#include "vb/Decimal.h"

namespace keys {

namespace {

unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

int Sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CompareBytes(std::string_view a, std::string_view b) {
    // Ties are broken by length, so "ab" sorts before "abc".
    const int r = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return r != 0 ? r : Sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

// NOCASE: ASCII letters folded, byte by byte up to the shorter length or a
// zero byte of the first text, then the lengths.
int CompareNoCase(std::string_view a, std::string_view b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    size_t n = std::min(a.size(), b.size());
    while (n > 0 && *x != 0 && FoldAscii(*x) == FoldAscii(*y)) ++x, ++y, --n;
    if (n > 0) {
        const int r = FoldAscii(*x) - FoldAscii(*y);
        if (r != 0) return r;
    }
    return Sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

std::string_view CutTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// 0 Null (and Empty), 1 numbers, 2 text, 3 anything else.
int Rank(const vb::Variant& v) {
    if (v.IsNull() || v.IsEmpty()) return 0;
    if (v.IsNumber()) return 1;
    if (v.IsString()) return 2;
    return 3;
}

int CompareNumbers(const vb::Variant& a, const vb::Variant& b) {
    if (a.Type() == vb::vbDecimal || b.Type() == vb::vbDecimal) {
        try {
            // Decimals are compared digit for digit, so two values that differ only beyond a
            // Double's precision stay apart.
            const auto order = a.ToDecimal() <=> b.ToDecimal();
            return order < 0 ? -1 : order > 0 ? 1 : 0;
        } catch (...) {
            // A Double beyond the Decimal's range: compared as Doubles below.
        }
    }
    const double x = a.ToDouble(), y = b.ToDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

Collation CollationOf(const dao::Field& field) {
    switch (field.CollatingOrder()) {
        case dao::dbSortGeneral:
            return Collation::kNoCase;
        case dao::dbSortTrailingBlanks:
            return Collation::kTrailingBlanks;
        default:
            return Collation::kBinary;
    }
}

vb::Variant KeyValue(const dao::Field& field) {
    // A checked column of a non-binary type gives its value; anything else is read as the file
    // stores it.
    if (field.TypeChecked() && field.Type() != dao::dbLongBinary) return field.Value();
    int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
    switch (field.StoredValue(integer, real, bytes)) {
        case dao::Field::Stored::kNull:
            return vb::Variant::Null();
        case dao::Field::Stored::kInteger:
            // 3000000000 is above INT32_MAX, so it becomes a Decimal rather than a truncated Long.
            if (integer >= INT32_MIN && integer <= INT32_MAX) return vb::Variant(static_cast<int32_t>(integer));
            return vb::Variant(vb::Decimal(integer));
        case dao::Field::Stored::kReal:
            return vb::Variant(real);
        case dao::Field::Stored::kText:
            return vb::Variant(std::string(bytes));
        case dao::Field::Stored::kBlob:
            break;
    }
    // Only the kBlob case reaches here; the size of the bytes goes into the error.
    throw BlobKey(field.Name(), bytes.size());
}

BlobKey::BlobKey(const std::string& field, size_t bytes)
    : std::runtime_error("The field '" + field +
                         "' holds a BLOB, which cannot be a group, compare, row or column value."),
      field_(field), bytes_(bytes) {}

int CompareText(std::string_view a, std::string_view b, Collation collation) {
    switch (collation) {
        case Collation::kNoCase:
            return CompareNoCase(a, b);
        case Collation::kTrailingBlanks:
            return CompareBytes(CutTrailingBlanks(a), CutTrailingBlanks(b));
        case Collation::kBinary:
            break;
    }
    return CompareBytes(a, b);
}

void AppendTextKey(std::string& to, std::string_view text, Collation collation) {
    // Blanks are cut before the length is taken, so "ab  " and "ab" give one key.
    if (collation == Collation::kTrailingBlanks) text = CutTrailingBlanks(text);
    // The full length is written even for NOCASE, because CompareNoCase still tells apart texts
    // that match up to a zero byte by their lengths.
    const uint64_t length = text.size();
    to.append(reinterpret_cast<const char*>(&length), sizeof length);
    if (collation != Collation::kNoCase) {
        to.append(text);
        return;
    }
    // NOCASE reads no further than a zero byte.
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i)
        to += static_cast<char>(FoldAscii(static_cast<unsigned char>(text[i])));
    // The terminator ends the folded bytes, whose count can be below the written length.
    to += '\0';
}

int CompareKeys(const vb::Variant& a, const vb::Variant& b, Collation collation) {
    const int ra = Rank(a), rb = Rank(b);
    // A different rank decides alone, so any number sorts below any text.
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        case 0:
            return 0;
        case 1:
            return CompareNumbers(a, b);
        case 2:
            return CompareText(a.String(), b.String(), collation);
        default:
            return 0;
    }
}

std::string KeyText(const vb::Variant& value, Collation collation) {
    std::string key;
    switch (Rank(value)) {
        case 0:
            key = "N";
            break;
        case 1: {
            double x = 0;
            bool exact = true;
            if (value.Type() == vb::vbDecimal) {
                // One beyond a Double's digits keeps its own text.
                const vb::Decimal d = value.ToDecimal();
                x = value.ToDouble();
                // A Decimal that survives the round trip through Double is keyed as that Double.
                // Decimal 0.5 then shares Double 0.5's key, as CompareNumbers finds them equal.
                exact = std::isfinite(x) && vb::Variant(x).ToDecimal() == d;
                if (!exact) key = "D" + value.ToString();
            } else {
                x = value.ToDouble();
            }
            if (exact) {
                // -0 and 0 compare equal but differ in their bytes, so the sign is dropped before
                // the bytes are appended.
                if (x == 0) x = 0;  // -0 and 0 are one value
                key = "R";
                key.append(reinterpret_cast<const char*>(&x), sizeof x);
            }
            break;
        }
        case 2:
            key = "T";
            AppendTextKey(key, value.String(), collation);
            break;
        default:
            key = "O" + value.ToString();
            break;
    }
    return key;
}

}  // namespace keys
