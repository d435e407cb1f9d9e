// Keys (group, compare, row and column values) told apart and ordered as the
// database compares them in GROUP BY, DISTINCT and ORDER BY: Null equals only
// Null and sorts first, then numbers by value, then text under the key
// column's own collation, then bytes; a number never equals a text, so a
// column of no type holding 1 and '1' has two keys.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dao/Dao.h"
#include "vb/Variant.h"

namespace keys {

// SQLite's built-in collations, the only ones a user's file can name.
enum class Collation : uint8_t {
    kBinary,          // bytes
    kNoCase,          // ASCII letters folded
    kTrailingBlanks,  // bytes, trailing blanks cut (RTRIM)
};

// The collation the database compares a record-set field's text by.
Collation CollationOf(const dao::Field& field);

// A key field's value as the database holds it. A column of the layer's own
// tables holds only values of its type: its value. Any other (another tool's
// column, whatever its declared type, or a query's) gives the value stored:
// an integer (a Long, or beyond one a Decimal, every digit kept), a real or
// the text, never a date, flag or currency made of it, so that a key groups
// and is written as the file holds it. A key of bytes raises BlobKey.
vb::Variant KeyValue(const dao::Field& field);

// Raised for a key (group, compare, row or column value) that the file holds
// as bytes: no result column could show it as the file holds it. No VbError,
// so that it ends the run whatever the analysis does with those.
class BlobKey : public std::runtime_error {
public:
    BlobKey(const std::string& field, size_t bytes);
    const std::string& FieldName() const noexcept { return field_; }
    size_t Bytes() const noexcept { return bytes_; }

private:
    std::string field_;
    size_t bytes_;
};

// The order of two texts under a collation (<0, 0, >0).
int CompareText(std::string_view a, std::string_view b, Collation collation);

// Appends to `to` a form of the text that is the same for two texts exactly
// when the collation finds them equal.
void AppendTextKey(std::string& to, std::string_view text, Collation collation);

// The order of two key values (neither Null nor Empty sorts below Null, which
// sorts first).
int CompareKeys(const vb::Variant& a, const vb::Variant& b, Collation collation);

// Whether two key values are one key.
inline bool SameKey(const vb::Variant& a, const vb::Variant& b, Collation collation) {
    return CompareKeys(a, b, collation) == 0;
}

// A form of a key value that is the same for two values exactly when they
// are one key (for hashing).
std::string KeyText(const vb::Variant& value, Collation collation);

}  // namespace keys
