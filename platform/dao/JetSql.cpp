// Jet SQL to SQLite SQL: a tokenizer, then a recursive-descent pass over the
// statement's clauses and a precedence-climbing pass over expressions that emits
// SQLite text as it goes. See JetSql.h for what is changed.
#include "dao/JetSql.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "vb/VbError.h"

namespace dao {
namespace {

constexpr int32_t kErrExpression = 3075;  // syntax error in query expression
constexpr int32_t kErrStatement = 3129;   // invalid / unsupported statement
constexpr int32_t kErrBracket = 3126;     // invalid bracketing of name
constexpr int32_t kErrFrom = 3131;        // syntax error in FROM clause
constexpr int32_t kErrTrailing = 3142;    // characters after end of statement
constexpr int32_t kErrTooComplex = 3360;  // query is too complex

// Every error leaves through here as a vb::VbError carrying the number, the message and the source
// "DAO.Database". Being [[noreturn]], it can end branches that would otherwise need a value or a
// return.
[[noreturn]] void Fail(int32_t number, const std::string& text) { throw vb::VbError(number, text, "DAO.Database"); }

// ---------------------------------------------------------------------------
// Tokens

enum class Tok { End, Name, Bracket, String, Number, Date, Op };

// pos is the byte offset where the token starts in the statement. Errors pass it to Excerpt. The
// closing End token carries the statement's length.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // Name/Number/Op: as written; Bracket/String/Date: the content
    size_t pos = 0;
};

// Bytes at or above 0x80 count as name characters. A multi-byte UTF-8 letter therefore goes into a
// name whole, without being decoded.
bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters only. Every other byte is compared as it is.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares two words without regard to ASCII case, so "select" matches "SELECT". A difference in
// length fails before any byte is compared.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Returns up to 40 bytes from pos, adding "..." only when more text remains. When pos equals the
// length, the result is empty.
std::string Excerpt(std::string_view sql, size_t pos) {
    std::string s(sql.substr(pos, 40));
    if (pos + 40 < sql.size()) s += "...";
    return s;
}

// Each scanner reads one token that starts at sql[i] into t and returns the
// position after it.

// [name]: the name between the brackets, in which "]]" stands for one "]"
// (another tool may have put one in a name); it may hold no control
// character.
size_t ScanBracket(std::string_view sql, size_t i, Token& t) {
    std::string name;
    size_t j = i + 1;
    // Example: "[a]]b]" gives the name "a]b". At the first ']' the next byte is also ']', so j
    // skips one and the second is appended. The last ']' is followed by nothing, which ends the
    // loop.
    for (;; ++j) {
        if (j >= sql.size())
            Fail(kErrBracket, "Invalid bracketing of name: '[' without its ']' at '" + Excerpt(sql, i) + "'.");
        if (sql[j] == ']') {
            if (j + 1 >= sql.size() || sql[j + 1] != ']') break;
            ++j;
        }
        const auto u = static_cast<unsigned char>(sql[j]);
        // The check applies to every byte, including one that follows an escaped "]]". It stops
        // before the byte is appended, so the message shows only the name read so far.
        if (u < 0x20 || u == 0x7F)
            Fail(kErrBracket,
                 "The name [" + name.substr(0, 30) + "...] contains a control character, which a name may not hold.");
        name += sql[j];
    }
    // Because empty names fail here, a Bracket token always has text.
    if (name.empty()) Fail(kErrBracket, "Invalid bracketing of name: an empty name '[]'.");
    t.kind = Tok::Bracket;
    t.text = std::move(name);
    return j + 1;
}

// 'text' or "text": a doubled quote stands for one.
size_t ScanString(std::string_view sql, size_t i, Token& t) {
    // Only the quote that opened the literal closes it, so the other kind of quote is plain text
    // inside. Example: 'it''s' gives it's, and "it's" gives the same without doubling.
    const char quote = sql[i];
    const size_t n = sql.size();
    std::string value;
    size_t j = i + 1;
    for (;;) {
        if (j >= n) Fail(kErrExpression, "Syntax error: a text literal is not closed at '" + Excerpt(sql, i) + "'.");
        if (sql[j] == quote) {
            if (j + 1 < n && sql[j + 1] == quote) {
                value += quote;
                j += 2;
                continue;
            }
            break;
        }
        value += sql[j++];
    }
    t.kind = Tok::String;
    t.text = std::move(value);
    // The returned position is one past the closing quote.
    return j + 1;
}

// #date#: the text between the signs, read later.
size_t ScanDate(std::string_view sql, size_t i, Token& t) {
    // A date has no escape: the first '#' after the opening one closes it. The content is checked
    // only later, when DateLiteral reads it.
    const size_t close = sql.find('#', i + 1);
    if (close == std::string_view::npos)
        Fail(kErrExpression, "Syntax error in date literal at '" + Excerpt(sql, i) + "': '#' without its closing '#'.");
    t.kind = Tok::Date;
    t.text = std::string(sql.substr(i + 1, close - i - 1));
    return close + 1;
}

// Digits, an optional fraction and an optional exponent (kept only when
// digits follow the 'e').
size_t ScanNumber(std::string_view sql, size_t i, Token& t) {
    const size_t n = sql.size();
    size_t j = i;
    while (j < n && IsDigit(sql[j])) ++j;
    // Fraction digits are optional, so "1." is read as the number "1.".
    if (j < n && sql[j] == '.') {
        ++j;
        while (j < n && IsDigit(sql[j])) ++j;
    }
    // Example: "1e5" and "1.5e-3" are one number each. In "2ex" or "1e+", the number stops before
    // the 'e', and "ex" then starts a name.
    if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
        if (k < n && IsDigit(sql[k])) {
            while (k < n && IsDigit(sql[k])) ++k;
            j = k;
        }
    }
    t.kind = Tok::Number;
    t.text = std::string(sql.substr(i, j - i));
    return j;
}

// Called only when sql[i] can start a name, so the name has at least one byte.
size_t ScanName(std::string_view sql, size_t i, Token& t) {
    size_t j = i;
    while (j < sql.size() && IsNameChar(static_cast<unsigned char>(sql[j]))) ++j;
    t.kind = Tok::Name;
    t.text = std::string(sql.substr(i, j - i));
    return j;
}

// An operator or punctuation: <=, >=, <> or one character of the set.
size_t ScanOperator(std::string_view sql, size_t i, Token& t) {
    const char c = sql[i];
    t.kind = Tok::Op;
    // Only <=, >= and <> are read as a pair. "=>" or "><" become two one-character operators.
    if ((c == '<' || c == '>') && i + 1 < sql.size() && (sql[i + 1] == '=' || (c == '<' && sql[i + 1] == '>'))) {
        t.text = std::string(sql.substr(i, 2));
        return i + 2;
    }
    // A character outside this set, such as '!' or '?', fails here. This is the tokenizer's last
    // case.
    if (std::string_view("(),;.*+-/=<>^&").find(c) == std::string_view::npos)
        Fail(kErrExpression, "Syntax error: the character '" + std::string(1, c) + "' at '" + Excerpt(sql, i) +
                                 "' is not understood here.");
    t.text = std::string(1, c);
    return i + 1;
}

// A '.' followed by a digit starts a number where an operand may stand: at
// the start or after an operator other than ')'; elsewhere it qualifies a name.
bool StartsNumber(std::string_view sql, size_t i, const std::vector<Token>& before) {
    // Examples: ".5" at the start, or in "a+.5" or "(.5", is a number. In "t.5" the '.' follows a
    // name, and in "f().5" it follows ')', so there it is an operator.
    const char c = sql[i];
    if (IsDigit(c)) return true;
    return c == '.' && i + 1 < sql.size() && IsDigit(sql[i + 1]) &&
           (before.empty() || (before.back().kind == Tok::Op && before.back().text != ")"));
}

// The whole statement is tokenized before parsing starts. A lexical error, such as an unclosed
// quote, is therefore reported before any syntax error earlier in the text.
std::vector<Token> Tokenize(std::string_view sql) {
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == ']')
            Fail(kErrBracket, "Invalid bracketing of name: ']' without its '[' at '" + Excerpt(sql, i) +
                                  "' (a ']' in a name is written ']]').");
        Token t;
        t.pos = i;
        if (c == '[')
            i = ScanBracket(sql, i, t);
        else if (c == '\'' || c == '"')
            i = ScanString(sql, i, t);
        else if (c == '#')
            i = ScanDate(sql, i, t);
        else if (StartsNumber(sql, i, out))
            i = ScanNumber(sql, i, t);
        else if (IsNameStart(static_cast<unsigned char>(c)))
            i = ScanName(sql, i, t);
        else
            i = ScanOperator(sql, i, t);
        out.push_back(std::move(t));
    }
    // The End sentinel is always the last token. Peek and Next rely on that to stop at the end.
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

// ---------------------------------------------------------------------------
// Output helpers

std::string QuoteName(std::string_view name) {
    // The name is wrapped in double quotes, with each inner '"' doubled. Example: a"b becomes
    // "a""b".
    std::string s = "\"";
    for (char c : name) {
        if (c == '"') s += '"';
        s += c;
    }
    return s + "\"";
}

// The text is wrapped in single quotes, with each inner apostrophe doubled. Example: it's becomes
// 'it''s'.
std::string QuoteText(std::string_view text) {
    std::string s = "'";
    for (char c : text) {
        if (c == '\'') s += '\'';
        s += c;
    }
    return s + "'";
}

[[noreturn]] void BadDate(const std::string& raw) {
    Fail(kErrExpression, "Syntax error in date in query expression '#" + raw + "#'.");
}

// The words of a literal, split on blanks.
std::vector<std::string> BlankSeparatedWords(const std::string& raw) {
    // Only spaces and tabs separate words, and runs of them count as one. A literal made only of
    // blanks gives no words.
    std::vector<std::string> words;
    std::string w;
    for (char c : raw) {
        if (c == ' ' || c == '\t') {
            if (!w.empty()) words.push_back(w), w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

// Numbers of one to four digits separated by one of two separators (the
// same one throughout); false for anything else.
bool SplitNumbers(const std::string& s, char sep1, char sep2, std::vector<std::string>& parts) {
    // Example: "12/31/1999" gives 12, 31 and 1999. "1/2-3" fails because the separators differ,
    // "1//2" because a part is empty, and "12345/1/1" because a part is too long. Times pass ':'
    // twice.
    parts.clear();
    std::string cur;
    char used = 0;
    for (char c : s) {
        if (c == sep1 || c == sep2) {
            if (used && used != c) return false;
            used = c;
            parts.push_back(cur);
            cur.clear();
        } else if (IsDigit(c)) {
            cur += c;
        } else {
            return false;
        }
    }
    parts.push_back(cur);
    for (auto& p : parts)
        if (p.empty() || p.size() > 4) return false;
    return true;
}

// The date of m/d/yyyy, yyyy-mm-dd or yyyy/mm/dd, a day of its month.
void ReadDateWord(const std::string& raw, const std::string& word, int& year, int& month, int& day) {
    std::vector<std::string> parts;
    if (!SplitNumbers(word, '/', '-', parts) || parts.size() != 3) BadDate(raw);
    // Each part has one to four digits, so stoi's result always fits in an int.
    int a = std::stoi(parts[0]), b = std::stoi(parts[1]), c = std::stoi(parts[2]);
    // A four-digit first part selects year-month-day; anything else is month/day/year. Example:
    // "2024/3/5" and "3/5/2024" are both 5 March 2024.
    if (parts[0].size() == 4) {
        year = a, month = b, day = c;
    } else {
        month = a, day = b, year = c;
        // Only a one- or two-digit year is widened: 25 gives 2025, and 30 gives 1930. A
        // three-digit year stays as written.
        if (parts[2].size() <= 2) year += (year < 30 ? 2000 : 1900);
    }
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years below 100 fail here, so "1/1/099" fails while "1/1/99" becomes 1999.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) BadDate(raw);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The leap rule follows the Gregorian calendar: 2/29/2000 passes, but 2/29/1900 and 2024-02-30
    // fail.
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) BadDate(raw);
}

// The time h:mm[:ss] [AM|PM] from words[w], w then past it.
void ReadTimeWords(const std::string& raw, const std::vector<std::string>& words, size_t& w, int& hour, int& minute,
                   int& second) {
    std::vector<std::string> parts;
    // The time word is consumed. Any word after it may only be AM or PM.
    const std::string& tm = words[w++];
    if (!SplitNumbers(tm, ':', ':', parts) || parts.size() > 3) BadDate(raw);
    hour = std::stoi(parts[0]);
    minute = parts.size() > 1 ? std::stoi(parts[1]) : 0;
    second = parts.size() > 2 ? std::stoi(parts[2]) : 0;
    // Example: "#1/2/2024 5#" fails here, since "5" alone is neither h:mm nor followed by AM or
    // PM.
    if (parts.size() == 1 && w >= words.size()) BadDate(raw);  // a bare number is no time
    if (w < words.size()) {
        const bool pm = SameWord(words[w], "PM");
        if (!pm && !SameWord(words[w], "AM")) BadDate(raw);
        // A 12-hour clock needs an hour of 1 to 12. "12 AM" gives 0, "12 PM" gives 12, "1 PM"
        // gives 13, while "0:30 AM" and "13:00 PM" fail.
        if (hour < 1 || hour > 12) BadDate(raw);
        hour = (hour % 12) + (pm ? 12 : 0);
        ++w;
    }
    // This final range check catches 24-hour input such as "25:00" or "10:75".
    if (hour > 23 || minute > 59 || second > 59) BadDate(raw);
}

// #date# literals: m/d/yyyy, yyyy-mm-dd or yyyy/mm/dd, each with an optional
// time h:mm[:ss] [AM|PM]; a time alone. Two-digit years 00-29 are 2000-2029,
// 30-99 are 1930-1999.
std::string DateLiteral(const std::string& raw) {
    const std::vector<std::string> words = BlankSeparatedWords(raw);
    // A literal with only a time keeps this default date and a midnight time for fields it does
    // not give.
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    size_t w = 0;
    // The first word is read as a date unless it holds ':' or the literal is exactly a number and
    // AM/PM. Example: "#5 PM#" is read as a time, giving 1899-12-30 17:00:00.
    if (w < words.size() && words[w].find(':') == std::string::npos &&
        !(words.size() - w == 2 && (SameWord(words[w + 1], "AM") || SameWord(words[w + 1], "PM")))) {
        ReadDateWord(raw, words[w], year, month, day);
        ++w;
    }
    if (w < words.size()) ReadTimeWords(raw, words, w, hour, minute, second);
    // Any word left over fails, as in "#1/2/2024 3:00 PM x#". So does an empty literal "##".
    if (w != words.size() || words.empty()) BadDate(raw);
    char buf[64];
    // Example: #1/2/25 3:04 PM# becomes '2025-01-02 15:04:00', a quoted SQLite text timestamp.
    std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", year, month, day, hour, minute, second);
    return buf;
}

// ---------------------------------------------------------------------------
// Expressions

// Jet's operator levels, lowest first.
enum Level : int {
    // The gaps between values carry no meaning; only the order counts. kSeq lies below every
    // minLevel passed to ParseLevel, and kAtom lies above every operator.
    kSeq = 0,  // tokens side by side that we pass through
    kOr = 4,
    kAnd = 5,
    kNot = 6,
    kCmp = 7,
    kConcat = 8,
    kAdd = 9,
    kMod = 10,
    kMul = 12,
    kNeg = 13,
    kPow = 14,
    kAtom = 100,
};

// level is the loosest operator at the top of sql. CmpOperand and Grouped use it to decide whether
// to wrap sql in parentheses.
struct Expr {
    std::string sql;
    int level = kAtom;
};

// Words that end an expression (a clause or a join begins).
bool IsStopWord(const Token& t) {
    // Only bare names stop an expression, so a bracketed [From] is an ordinary name. SELECT is
    // included so that a subquery's own SELECT is never read as an operand.
    if (t.kind != Tok::Name) return false;
    static const char* const kWords[] = {"FROM",  "WHERE", "GROUP", "HAVING", "ORDER", "INTO",   "UNION",
                                         "AS",    "ON",    "JOIN",  "INNER",  "LEFT",  "RIGHT",  "FULL",
                                         "OUTER", "CROSS", "ASC",   "DESC",   "SET",   "VALUES", "SELECT"};
    for (const char* w : kWords)
        if (SameWord(t.text, w)) return true;
    return false;
}

class Translator {
public:
    // The statement is tokenized here, before Run, so tokenizer errors come from the constructor.
    Translator(std::string_view sql, const std::function<std::string(const std::string&)>& schemaFor)
        : sql_(sql), tokens_(Tokenize(sql)), schemaFor_(schemaFor) {}

    // The first word chooses the statement's parser. Each parser returns SQLite text and leaves
    // pos_ at the first token it did not use.
    TranslatedSql Run() {
        TranslatedSql result;
        const Token& first = Peek();
        if (first.kind == Tok::End) Fail(kErrStatement, "Invalid SQL statement: the statement is empty.");
        if (IsWord("SELECT")) {
            result.sql = ParseSelect(true);
        } else if (IsWord("INSERT")) {
            result.sql = ParseInsert();
        } else if (IsWord("DELETE")) {
            result.sql = ParseDelete();
        } else if (IsWord("UPDATE")) {
            result.sql = ParseUpdate();
        } else if (IsWord("CREATE") || IsWord("DROP") || IsWord("ALTER")) {
            // Data definition is not parsed. It is rewritten token by token up to the end or a
            // ';'.
            result.sql = PassThrough();
        } else if (IsWord("TRANSFORM")) {
            Fail(kErrStatement, "Crosstab queries (TRANSFORM ... PIVOT) are not supported.");
        } else if (IsWord("PARAMETERS")) {
            Fail(kErrStatement, "PARAMETERS declarations are not supported.");
        } else {
            Fail(
                kErrStatement,
                "Invalid SQL statement; expected 'DELETE', 'INSERT', 'SELECT', 'UPDATE', 'CREATE', 'ALTER' or 'DROP'.");
        }
        // One trailing ';' is allowed. Any token after it, or after the statement, fails as
        // trailing text.
        if (IsOp(";")) Next();
        if (Peek().kind != Tok::End)
            Fail(kErrTrailing, "Characters found after end of SQL statement: '" + Excerpt(sql_, Peek().pos) + "'.");
        result.externals = std::move(externals_);
        return result;
    }

private:
    // --- token access ---
    const Token& Peek(size_t ahead = 0) const {
        // Looking past the end returns the last token, which is always End.
        const size_t k = pos_ + ahead;
        return k < tokens_.size() ? tokens_[k] : tokens_.back();
    }
    const Token& Next() {
        const Token& t = tokens_[pos_];
        // Next stops on the End token, so calling it again at the end keeps returning End.
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return t;
    }
    bool IsWord(const char* w, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == Tok::Name && SameWord(t.text, w);
    }
    bool IsOp(const char* op, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == Tok::Op && t.text == op;
    }
    bool AcceptWord(const char* w) {
        if (!IsWord(w)) return false;
        Next();
        return true;
    }
    // The message names the expected thing and where parsing stands: either "at the end of the
    // statement" or a 40-byte excerpt from the current token.
    [[noreturn]] void SyntaxError(const std::string& what, int32_t number = kErrExpression) const {
        const Token& t = Peek();
        std::string where =
            t.kind == Tok::End ? std::string("at the end of the statement") : "at '" + Excerpt(sql_, t.pos) + "'";
        Fail(number, "Syntax error (" + what + ") in query expression " + where + ".");
    }
    void ExpectOp(const char* op) {
        if (!IsOp(op)) SyntaxError(std::string("expected '") + op + "'");
        Next();
    }
    void ExpectWord(const char* w, int32_t number = kErrExpression) {
        if (!IsWord(w)) SyntaxError(std::string("expected ") + w, number);
        Next();
    }

    // --- expressions ---
    bool AtExpressionEnd() const {
        const Token& t = Peek();
        if (t.kind == Tok::End) return true;
        if (t.kind == Tok::Op && (t.text == "," || t.text == ")" || t.text == ";")) return true;
        if (IsWord("IN") && Peek(1).kind == Tok::String) return true;  // IN '<file>' after a join's ON
        return IsStopWord(t);
    }

    // A full expression; tokens we do not know side by side pass through as they are.
    Expr ParseExpression() {
        // Example: "a b" is two operands with no operator between them. Both are kept as "a b",
        // and the level becomes kSeq.
        Expr e = ParseLevel(1);
        while (!AtExpressionEnd()) {
            const Expr more = ParseLevel(1);
            e.sql += " " + more.sql;
            // kSeq is the lowest level, so CmpOperand and Grouped parenthesise the whole run when
            // it is used as an operand.
            e.level = kSeq;
        }
        return e;
    }

    // The level of the binary operator at the current token, or -1.
    int BinaryLevel() const {
        // Word operators are matched case-insensitively. NOT counts as a comparison only when
        // LIKE, BETWEEN or IN follows it; otherwise it is unary and handled by ParseUnary.
        const Token& t = Peek();
        if (t.kind == Tok::Op) {
            const std::string& o = t.text;
            if (o == "=" || o == "<>" || o == "<" || o == ">" || o == "<=" || o == ">=") return kCmp;
            if (o == "&") return kConcat;
            if (o == "+" || o == "-") return kAdd;
            if (o == "*" || o == "/") return kMul;
            if (o == "^") return kPow;
            return -1;
        }
        if (t.kind != Tok::Name) return -1;
        if (IsWord("LIKE") || IsWord("IS") || IsWord("BETWEEN") || (IsWord("IN") && IsOp("(", 1))) return kCmp;
        if (IsWord("NOT") && (IsWord("LIKE", 1) || IsWord("BETWEEN", 1) || IsWord("IN", 1))) return kCmp;
        if (IsWord("MOD")) return kMod;
        if (IsWord("AND")) return kAnd;
        if (IsWord("OR")) return kOr;
        return -1;
    }

    // SQLite ranks < <= > >= above = <>, Jet ranks them all alike: a comparison
    // inside a comparison keeps Jet's grouping through parentheses.
    static std::string CmpOperand(const Expr& e) { return e.level <= kCmp ? "(" + e.sql + ")" : e.sql; }

    // Bounds the recursion, so that a pathological text fails instead of exhausting the stack.
    struct Depth {
        // The counter goes up on entry and down in the destructor, so it is restored even when
        // Fail throws. ParseLevel and ParseTablePrimary share depth_, so nested parentheses in
        // both expressions and FROM count toward the same 400.
        explicit Depth(int& d) : depth(d) {
            if (++depth > 400) Fail(kErrTooComplex, "Query is too complex: expressions are nested too deeply.");
        }
        ~Depth() { --depth; }
        int& depth;
    };

    // Precedence climbing works like this. Example: for "a + b * c", the right side of + is parsed
    // at level kAdd+1. That call accepts * (kMul) and returns "b * c", giving "a + b * c" at level
    // kAdd.
    Expr ParseLevel(int minLevel) {
        const Depth guard(depth_);
        Expr left = ParseUnary();
        for (;;) {
            const int level = BinaryLevel();
            if (level < 0 || level < minLevel) return left;
            // Comparisons go to ParseComparison, which reads its own right side. The loop
            // continues, so a chain such as a = b = c groups from the left.
            if (level == kCmp) {
                left = ParseComparison(left);
                continue;
            }
            const std::string op = Next().text;
            // The right side is parsed one level higher, so equal operators group from the left.
            // Example: a - b - c is (a - b) - c, and 2^3^2 becomes jet_pow(jet_pow(2, 3), 2).
            const Expr right = ParseLevel(level + 1);
            if (level == kPow) {
                // These three become function calls, which are atoms. They never need parentheses
                // as operands.
                left = {"jet_pow(" + left.sql + ", " + right.sql + ")", kAtom};
            } else if (level == kConcat) {
                left = {"jet_concat(" + left.sql + ", " + right.sql + ")", kAtom};
            } else if (level == kMod) {
                left = {"jet_mod(" + left.sql + ", " + right.sql + ")", kAtom};
            } else if (level == kAnd || level == kOr) {
                // AND and OR keep their level without added parentheses. Their right side is
                // parsed above their own level, and SQLite also ranks AND above OR.
                left = {left.sql + (level == kAnd ? " AND " : " OR ") + right.sql, level};
            } else if (op == "/") {  // Jet divides as Doubles, SQLite whole numbers as whole numbers
                // Example: 7 / 2 becomes 7 / CAST(2 AS REAL), giving 3.5 where whole-number
                // division would give 3.
                left = {left.sql + " / CAST(" + right.sql + " AS REAL)", level};
            } else {
                left = {left.sql + " " + op + " " + right.sql, level};
            }
        }
    }

    Expr ParseComparison(const Expr& left) {
        // BinaryLevel accepted NOT here only when LIKE, BETWEEN or IN follows. So this NOT belongs
        // to that operator.
        const bool negated = AcceptWord("NOT");
        const std::string lhs = CmpOperand(left);
        if (AcceptWord("LIKE")) {
            // The operands are passed as function arguments, so the left side needs no
            // parentheses. Without NOT the call is an atom; with NOT it ranks as a comparison.
            const Expr pattern = ParseLevel(kCmp + 1);
            return {std::string(negated ? "NOT " : "") + "jet_like(" + left.sql + ", " + pattern.sql + ")",
                    negated ? kCmp : kAtom};
        }
        if (AcceptWord("BETWEEN")) {
            // Both bounds are parsed above kCmp, so their AND is not taken as a logical AND.
            // Example: "x BETWEEN 1 AND 5 AND y" reads the BETWEEN. The loop in ParseLevel then
            // applies "AND y".
            const Expr low = ParseLevel(kCmp + 1);
            ExpectWord("AND");
            const Expr high = ParseLevel(kCmp + 1);
            return {lhs + (negated ? " NOT" : "") + " BETWEEN " + low.sql + " AND " + high.sql, kCmp};
        }
        if (AcceptWord("IN")) {
            if (!IsOp("(")) SyntaxError("expected '(' after In");
            Next();
            std::string list;
            // Either a subquery or a list of full expressions separated by commas.
            if (IsWord("SELECT")) {
                list = ParseSelect(false);
            } else {
                for (;;) {
                    list += ParseExpression().sql;
                    if (!IsOp(",")) break;
                    Next();
                    list += ", ";
                }
            }
            ExpectOp(")");
            return {lhs + (negated ? " NOT" : "") + " IN (" + list + ")", kCmp};
        }
        if (AcceptWord("IS")) {
            const bool isNot = AcceptWord("NOT");
            // Is takes only Null or Not Null.
            if (!AcceptWord("NULL")) SyntaxError("expected Null after Is");
            return {lhs + (isNot ? " IS NOT NULL" : " IS NULL"), kCmp};
        }
        // What remains is =, <>, <, >, <= or >=, the only operator tokens that BinaryLevel ranks
        // as kCmp.
        const std::string op = Next().text;
        const Expr right = ParseLevel(kCmp + 1);
        // Example: "a < b = c" becomes "(a < b) = c". Both sides go through CmpOperand.
        return {lhs + " " + op + " " + CmpOperand(right), kCmp};
    }

    Expr ParseUnary() {
        // The operand is parsed at kCmp, so NOT covers a comparison but not AND or OR. Example:
        // "NOT a = b AND c" becomes "NOT a = b AND c", which SQLite groups the same way.
        if (IsWord("NOT")) {
            Next();
            const Expr operand = ParseLevel(kCmp);
            return {"NOT " + operand.sql, kNot};
        }
        if (IsOp("-") || IsOp("+")) {
            const std::string op = Next().text;
            // The operand is parsed at kNeg, so only ^ binds tighter. Example: -2^2 becomes
            // "-jet_pow(2, 2)".
            const Expr operand = ParseLevel(kNeg);
            // A space goes between two signs, because "--" would start an SQL comment. Example: "-
            // -1" stays "- -1".
            const bool space = !operand.sql.empty() && (operand.sql[0] == '-' || operand.sql[0] == '+');
            return {op + (space ? " " : "") + operand.sql, kNeg};
        }
        return ParsePrimary();
    }

    // An empty list "()" gives no arguments. Each argument is a full expression, so it may hold
    // passed-through tokens.
    std::vector<Expr> ParseArguments() {
        ExpectOp("(");
        std::vector<Expr> args;
        if (IsOp(")")) {
            Next();
            return args;
        }
        for (;;) {
            args.push_back(ParseExpression());
            if (IsOp(",")) {
                Next();
                continue;
            }
            ExpectOp(")");
            return args;
        }
    }

    // Anything below kAtom is wrapped in parentheses before an operator is applied to it.
    static std::string Grouped(const Expr& e) { return e.level == kAtom ? e.sql : "(" + e.sql + ")"; }

    Expr ParseCall(const std::string& name) {
        // The position of '(' is kept so that an arity error can quote the call.
        const size_t at = Peek().pos;
        std::vector<Expr> args = ParseArguments();
        auto arity = [&](size_t count) {
            if (args.size() != count)
                Fail(kErrExpression, "Wrong number of arguments used with function " + name + " in query expression '" +
                                         Excerpt(sql_, at) + "'.");
        };
        if (SameWord(name, "IIf")) {
            arity(3);
            // IIf becomes a CASE expression. All three arguments are needed.
            return {"CASE WHEN " + args[0].sql + " THEN " + args[1].sql + " ELSE " + args[2].sql + " END", kAtom};
        }
        if (SameWord(name, "IsNull")) {
            arity(1);
            // True becomes -1 and false becomes 0, matching the values used for True and False.
            return {"(-(" + Grouped(args[0]) + " IS NULL))", kAtom};
        }
        // Only First, Last, Sum and Avg are renamed and checked for one argument. Every other
        // function passes through under its written name, with any number of arguments.
        std::string fn = name;
        if (SameWord(name, "First")) {
            arity(1);
            fn = "jet_first";
        } else if (SameWord(name, "Last")) {
            arity(1);
            fn = "jet_last";
        } else if (SameWord(name, "Sum")) {
            arity(1);
            fn = "jet_sum";
        } else if (SameWord(name, "Avg")) {
            arity(1);
            fn = "jet_avg";
        }
        std::string s = fn + "(";
        for (size_t k = 0; k < args.size(); ++k) s += (k ? ", " : "") + args[k].sql;
        return {s + ")", kAtom};
    }

    // A name, possibly qualified (a.b, [a].[b], a.*).
    std::string ParseQualified(std::string first) {
        // Example: t.[my col] becomes t."my col", and t.* stays t.*. A '.' followed by anything
        // else fails.
        while (IsOp(".")) {
            Next();
            const Token& t = Peek();
            if (t.kind == Tok::Name) {
                first += "." + t.text;
            } else if (t.kind == Tok::Bracket) {
                first += "." + QuoteName(t.text);
            } else if (t.kind == Tok::Op && t.text == "*") {
                first += ".*";
            } else {
                SyntaxError("expected a name after '.'");
            }
            Next();
        }
        return first;
    }

    Expr ParsePrimary() {
        // t stays valid after Next, because tokens_ is never changed once built.
        const Token& t = Peek();
        switch (t.kind) {
            case Tok::Number:
                Next();
                return {t.text, kAtom};
            case Tok::String:
                Next();
                return {QuoteText(t.text), kAtom};
            case Tok::Date: {
                const std::string raw = t.text;
                Next();
                return {DateLiteral(raw), kAtom};
            }
            case Tok::Bracket: {
                const std::string name = QuoteName(t.text);
                Next();
                return {ParseQualified(name), kAtom};
            }
            case Tok::Name: {
                // Left( and Right( are functions, not joins.
                if (IsStopWord(t) && !((IsWord("LEFT") || IsWord("RIGHT")) && IsOp("(", 1)))
                    SyntaxError("missing operand");
                const std::string word = t.text;
                Next();
                // True becomes -1 and False becomes 0; Null becomes NULL.
                if (SameWord(word, "True")) return {"-1", kAtom};
                if (SameWord(word, "False")) return {"0", kAtom};
                if (SameWord(word, "Null")) return {"NULL", kAtom};
                // A name directly followed by '(' is a call; any other name may be qualified.
                if (IsOp("(")) return ParseCall(word);
                return {ParseQualified(word), kAtom};
            }
            case Tok::Op:
                if (t.text == "(") {
                    Next();
                    std::string inner;
                    if (IsWord("SELECT")) {
                        inner = ParseSelect(false);
                    } else {
                        inner = ParseExpression().sql;
                        // Expressions separated by commas inside parentheses are kept together as
                        // one row value.
                        while (IsOp(",")) {  // a row value, as in (a, b) In (...)
                            Next();
                            inner += ", " + ParseExpression().sql;
                        }
                    }
                    ExpectOp(")");
                    return {"(" + inner + ")", kAtom};
                }
                // A bare '*' is an operand, as in Count(*) or SELECT *.
                if (t.text == "*") {
                    Next();
                    return {"*", kAtom};
                }
                SyntaxError("missing operand");
            case Tok::End:
                SyntaxError("missing operand");
        }
        SyntaxError("missing operand");
    }

    // --- IN '<file>' ---
    std::string SchemaFor(const std::string& path) {
        // Each path's schema is looked up once and then reused. externals_ keeps one entry per
        // path, in the order the paths were met.
        for (const ExternalTable& e : externals_)
            if (e.path == path) return e.schema;
        // Without a callback the schema is empty, and Text then leaves the table names
        // unqualified.
        ExternalTable e{path, schemaFor_ ? schemaFor_(path) : std::string()};
        externals_.push_back(e);
        return e.schema;
    }

    // The tables of one FROM clause (or INSERT target, or DELETE table): pieces of
    // text, some of them table names that an IN '<file>' clause qualifies.
    struct TableList {
        std::vector<std::string> parts;
        std::vector<size_t> tables;
        std::optional<std::string> path;
        bool joined = false;
        // The schema is added only when one exists. For example, a table t with schema s is output
        // as "s".t.
        std::string Text(Translator& self) {
            if (path) {
                const std::string schema = self.SchemaFor(*path);
                if (!schema.empty())
                    for (size_t k : tables) parts[k] = QuoteName(schema) + "." + parts[k];
            }
            std::string s;
            for (const std::string& p : parts) s += p;
            return s;
        }
    };

    void MaybeIn(TableList& list) {
        if (!IsWord("IN") || Peek(1).kind != Tok::String) return;
        Next();
        const std::string path = Next().text;
        // The same path may be written again; a different path fails.
        if (list.path && *list.path != path)
            Fail(kErrFrom, "Syntax error in FROM clause: one statement can read only one other database through IN '" +
                               path + "'.");
        list.path = path;
        // A second string or a bracketed name after the path means IN '' [connect] or similar,
        // which is rejected.
        if (Peek().kind == Tok::String || Peek().kind == Tok::Bracket)
            Fail(kErrFrom, "Syntax error in FROM clause: IN with a connection string is not supported.");
    }

    void ParseTableName(TableList& list, int32_t errorNumber) {
        const Token& t = Peek();
        std::string name;
        if (t.kind == Tok::Bracket) {
            name = QuoteName(t.text);
        } else if (t.kind == Tok::Name && !IsStopWord(t) && !IsWord("IN")) {
            name = t.text;
        } else {
            SyntaxError("expected a table name", errorNumber);
        }
        Next();
        // The index is recorded before the name is appended, so it points at the name.
        list.tables.push_back(list.parts.size());
        list.parts.push_back(name);
        ParseAlias(list.parts);
    }

    void ParseAlias(std::vector<std::string>& parts) {
        // An alias may come with or without AS, but AS with nothing usable after it fails.
        const bool as = AcceptWord("AS");
        const Token& t = Peek();
        if (t.kind == Tok::Bracket || (t.kind == Tok::Name && !IsStopWord(t) && !IsWord("IN"))) {
            parts.push_back(" AS " + (t.kind == Tok::Bracket ? QuoteName(t.text) : t.text));
            Next();
        } else if (as) {
            SyntaxError("expected an alias after AS", kErrFrom);
        }
    }

    void ParseTablePrimary(TableList& list) {
        const Depth guard(depth_);
        // A subquery keeps its tables in its own FROM list and its own IN. A parenthesised join
        // adds its tables to this list, so this list's IN qualifies them.
        if (IsOp("(")) {
            Next();
            if (IsWord("SELECT")) {
                list.parts.push_back("(" + ParseSelect(false) + ")");
                ExpectOp(")");
                ParseAlias(list.parts);
                return;
            }
            list.parts.push_back("(");
            ParseTableExpression(list);
            ExpectOp(")");
            list.parts.push_back(")");
            return;
        }
        ParseTableName(list, kErrFrom);
    }

    void ParseTableExpression(TableList& list) {
        ParseTablePrimary(list);
        MaybeIn(list);
        for (;;) {
            std::string join;
            // INNER JOIN, LEFT [OUTER] JOIN, RIGHT [OUTER] JOIN and a bare JOIN are accepted. Each
            // branch leaves the JOIN word itself for ExpectWord below.
            if (IsWord("INNER") && IsWord("JOIN", 1)) {
                join = " INNER JOIN ";
                Next();
            } else if ((IsWord("LEFT") || IsWord("RIGHT")) && (IsWord("JOIN", 1) || IsWord("OUTER", 1))) {
                join = IsWord("LEFT") ? " LEFT JOIN " : " RIGHT JOIN ";
                Next();
                AcceptWord("OUTER");
            } else if (IsWord("JOIN")) {
                join = " JOIN ";
            } else {
                return;
            }
            ExpectWord("JOIN", kErrFrom);
            list.joined = true;
            list.parts.push_back(join);
            ParseTablePrimary(list);
            MaybeIn(list);
            // Every join needs an ON condition.
            if (!AcceptWord("ON")) SyntaxError("JOIN without ON", kErrFrom);
            list.parts.push_back(" ON " + ParseExpression().sql);
            MaybeIn(list);
        }
    }

    std::string ParseFrom() {
        TableList list;
        ParseTableExpression(list);
        // Tables separated by commas are kept, with any joins in each.
        while (IsOp(",")) {
            Next();
            list.parts.push_back(", ");
            ParseTableExpression(list);
        }
        // An IN after the last table applies to every table in the list.
        MaybeIn(list);
        return list.Text(*this);
    }

    // --- statements ---

    // SELECT; `sortLikeJet` adds the ORDER BY that gives DISTINCT and GROUP BY
    // Jet's sorted output (for the statement itself and an INSERT's source,
    // not for subqueries, whose order does not show).
    // The words between SELECT and the list: DISTINCT, DISTINCTROW, ALL, TOP n.
    struct SelectPredicates {
        // top holds the digits after TOP; it is empty when TOP is absent.
        bool distinct = false;
        std::optional<std::string> top;
    };
    SelectPredicates ParseSelectPredicates() {
        SelectPredicates p;
        for (;;) {
            if (AcceptWord("DISTINCT")) {
                p.distinct = true;
            } else if (AcceptWord("DISTINCTROW") || AcceptWord("ALL")) {
            } else if (IsWord("TOP")) {
                Next();
                const Token& n = Peek();
                // Only digits are allowed, so "TOP 1.5" and "TOP 1e3" fail.
                if (n.kind != Tok::Number || n.text.find_first_not_of("0123456789") != std::string::npos)
                    SyntaxError("TOP needs a whole number");
                p.top = n.text;
                Next();
                if (IsWord("PERCENT")) Fail(kErrStatement, "TOP n PERCENT is not supported.");
            } else {
                return p;
            }
        }
    }

    // The select list as SQLite SQL; items receives each expression without
    // its alias, star whether the list selects all columns of a table.
    std::string ParseSelectList(std::vector<std::string>& items, bool& star) {
        std::string list;
        for (;;) {
            // star is set for "*" or "t.*", which tells JetImplicitOrder that the column count is
            // unknown.
            const Expr e = ParseLevel(1);
            std::string item = e.sql;
            if (item == "*" || (item.size() > 2 && item.ends_with(".*"))) star = true;
            while (!AtExpressionEnd()) item += " " + ParseLevel(1).sql;  // passes through
            // The item is stored before its alias is added, so that GROUP BY expressions can be
            // matched against it.
            items.push_back(item);
            if (AcceptWord("AS")) {
                const Token& a = Peek();
                if (a.kind == Tok::Bracket) {
                    item += " AS " + QuoteName(a.text);
                } else if (a.kind == Tok::Name) {
                    item += " AS " + a.text;
                } else if (a.kind == Tok::String) {
                    // A quoted string alias becomes a quoted name.
                    item += " AS " + QuoteName(a.text);
                } else {
                    SyntaxError("expected a name after AS");
                }
                Next();
            }
            list += (list.empty() ? "" : ", ") + item;
            if (!IsOp(",")) return list;
            Next();
        }
    }

    // The expressions after GROUP BY (the words already read).
    std::vector<std::string> ParseGroupBy() {
        std::vector<std::string> groups;
        for (;;) {
            // Each group is a full expression, kept as text so JetImplicitOrder can compare it
            // with the select items.
            groups.push_back(ParseExpression().sql);
            if (!IsOp(",")) return groups;
            Next();
        }
    }

    // The terms after ORDER BY (the words already read), with ASC or DESC.
    std::string ParseOrderBy() {
        std::string order;
        for (;;) {
            order += (order.empty() ? "" : ", ") + ParseExpression().sql;
            // ASC and DESC are optional, and only one is read per term.
            if (AcceptWord("DESC")) {
                order += " DESC";
            } else if (AcceptWord("ASC")) {
                order += " ASC";
            }
            if (!IsOp(",")) return order;
            Next();
        }
    }

    // The order Jet gives GROUP BY and DISTINCT without ORDER BY: the groups
    // (by their position in the list when selected), else every column.
    static std::string JetImplicitOrder(const std::vector<std::string>& groups, const std::vector<std::string>& items,
                                        bool distinct, bool star) {
        // Example: GROUP BY a, b with items b and Count(*) gives "a, 1". DISTINCT over three items
        // with no star gives "1, 2, 3". With a star nothing is added.
        std::string order;
        if (!groups.empty()) {
            for (const std::string& g : groups) {
                std::string term = g;
                for (size_t k = 0; k < items.size(); ++k)
                    if (items[k] == g) {
                        term = std::to_string(k + 1);
                        break;
                    }
                order += (order.empty() ? "" : ", ") + term;
            }
        } else if (distinct && !star) {
            for (size_t k = 0; k < items.size(); ++k) order += (k ? ", " : "") + std::to_string(k + 1);
        }
        return order;
    }

    std::string ParseSelect(bool sortLikeJet) {
        ExpectWord("SELECT");
        const SelectPredicates predicates = ParseSelectPredicates();
        std::vector<std::string> items;  // expressions, without their aliases
        bool star = false;
        const std::string list = ParseSelectList(items, star);
        // A make-table query is rejected before anything after the list is read.
        if (IsWord("INTO"))
            Fail(kErrStatement, "SELECT ... INTO (a make-table query) is not supported; create the table and use "
                                "INSERT INTO ... SELECT.");
        std::string sql = std::string("SELECT ") + (predicates.distinct ? "DISTINCT " : "") + list;
        if (AcceptWord("FROM")) sql += " FROM " + ParseFrom();
        if (AcceptWord("WHERE")) sql += " WHERE " + ParseExpression().sql;
        std::vector<std::string> groups;
        // GROUP alone does not start the clause; BY must follow.
        if (IsWord("GROUP") && IsWord("BY", 1)) {
            Next();
            Next();
            groups = ParseGroupBy();
            sql += " GROUP BY ";
            for (size_t k = 0; k < groups.size(); ++k) sql += (k ? ", " : "") + groups[k];
        }
        if (AcceptWord("HAVING")) sql += " HAVING " + ParseExpression().sql;
        bool compound = false;
        while (IsWord("UNION")) {
            Next();
            compound = true;
            sql += AcceptWord("ALL") ? " UNION ALL " : " UNION ";
            if (IsWord("SELECT")) {
                // The nested call reads the next SELECT and anything after it, including further
                // UNIONs. Its text is appended here.
                sql += ParseSelect(false);
            } else {
                SyntaxError("expected SELECT after UNION");
            }
        }
        std::string order;
        const bool explicitOrder = IsWord("ORDER") && IsWord("BY", 1);
        if (explicitOrder) {
            Next();
            Next();
            order = ParseOrderBy();
        } else if (sortLikeJet && !compound) {
            order = JetImplicitOrder(groups, items, predicates.distinct, star);
        }
        // Example: "SELECT DISTINCT a, b FROM t" becomes "SELECT * FROM (SELECT DISTINCT a, b FROM
        // t) ORDER BY 1, 2".
        if (!order.empty() && predicates.distinct && groups.empty() && !compound && !explicitOrder) {
            // The distinct rows are sorted after they are found: SQLite turns
            // a DISTINCT sorted by its own columns into a sort of every row
            // read (four times the time on a million rows).
            sql = "SELECT * FROM (" + sql + ") ORDER BY " + order;
        } else if (!order.empty()) {
            sql += " ORDER BY " + order;
        }
        // LIMIT comes last, after any wrapper, so it limits the rows already sorted.
        if (predicates.top) sql += " LIMIT " + *predicates.top;
        return sql;
    }

    std::string ParseInsert() {
        ExpectWord("INSERT");
        ExpectWord("INTO", kErrStatement);
        TableList target;
        // Target errors use kErrStatement, not the FROM number.
        ParseTableName(target, kErrStatement);
        MaybeIn(target);
        std::string sql = "INSERT INTO " + target.Text(*this);
        // The column list is optional. Each column is parsed as an expression and kept as written.
        if (IsOp("(")) {
            Next();
            std::string cols;
            for (;;) {
                cols += (cols.empty() ? "" : ", ") + ParseExpression().sql;
                if (!IsOp(",")) break;
                Next();
            }
            ExpectOp(")");
            sql += " (" + cols + ")";
        }
        if (IsWord("SELECT")) {
            // An INSERT's SELECT gets Jet's implicit order as well.
            sql += " " + ParseSelect(true);
        } else if (AcceptWord("VALUES")) {
            // Only one row of values is read.
            ExpectOp("(");
            std::string values;
            for (;;) {
                values += (values.empty() ? "" : ", ") + ParseExpression().sql;
                if (!IsOp(",")) break;
                Next();
            }
            ExpectOp(")");
            sql += " VALUES (" + values + ")";
        } else {
            SyntaxError("expected SELECT or VALUES", kErrStatement);
        }
        return sql;
    }

    std::string ParseDelete() {
        ExpectWord("DELETE");
        AcceptWord("DISTINCTROW");
        // Jet deletes whole rows whatever it is told to delete: *, t.* or fields.
        while (!IsWord("FROM")) {
            if (Peek().kind == Tok::End) SyntaxError("DELETE without FROM", kErrStatement);
            ParseLevel(1);
            if (IsOp(",")) Next();
        }
        Next();
        TableList table;
        ParseTableName(table, kErrFrom);
        MaybeIn(table);
        // A second table or a join after the single table is rejected.
        if (IsOp(",") || IsWord("INNER") || IsWord("LEFT") || IsWord("RIGHT") || IsWord("JOIN"))
            Fail(kErrStatement, "DELETE from more than one table is not supported.");
        std::string sql = "DELETE FROM " + table.Text(*this);
        if (AcceptWord("WHERE")) sql += " WHERE " + ParseExpression().sql;
        return sql;
    }

    std::string ParseUpdate() {
        ExpectWord("UPDATE");
        TableList table;
        ParseTableName(table, kErrStatement);
        if (IsOp(",") || IsWord("INNER") || IsWord("LEFT") || IsWord("RIGHT") || IsWord("JOIN"))
            Fail(kErrStatement, "UPDATE of more than one table is not supported.");
        ExpectWord("SET", kErrStatement);
        std::string sql = "UPDATE " + table.Text(*this) + " SET ";
        for (bool first = true;; first = false) {
            // The target is read as a primary, so it is a name, a bracketed name or a qualified
            // one. The '=' after it is left for ExpectOp.
            const Expr target = ParsePrimary();
            ExpectOp("=");
            sql += std::string(first ? "" : ", ") + target.sql + " = " + ParseExpression().sql;
            if (!IsOp(",")) break;
            Next();
        }
        if (AcceptWord("WHERE")) sql += " WHERE " + ParseExpression().sql;
        return sql;
    }

    // Data definition: each token converted on its own.
    std::string PassThrough() {
        // Example: CREATE TABLE [t] (a TEXT(10), b INT) becomes CREATE TABLE "t"(a TEXT(10), b
        // INT).
        std::string sql;
        std::string prev;
        while (Peek().kind != Tok::End && !IsOp(";")) {
            const Token& t = Next();
            std::string text;
            switch (t.kind) {
                case Tok::Bracket:
                    text = QuoteName(t.text);
                    break;
                case Tok::String:
                    text = QuoteText(t.text);
                    break;
                case Tok::Date:
                    text = DateLiteral(t.text);
                    break;
                case Tok::Name:
                    text = SameWord(t.text, "True") ? "-1" : SameWord(t.text, "False") ? "0" : t.text;
                    break;
                default:
                    text = t.text;
                    break;
            }
            // No space is put after '(' or '.', nor before ')', ',' or '.'. None goes before '('
            // either, unless it follows ',', '(' or nothing.
            const bool tight = prev == "(" || prev == "." || text == ")" || text == "," || text == "." ||
                               (text == "(" && !prev.empty() && prev != "," && prev != "(");
            if (!sql.empty() && !tight) sql += ' ';
            sql += text;
            prev = text;
        }
        return sql;
    }

    // sql_ points into the caller's text, which must outlive the translator. tokens_ always ends
    // with the End token.
    std::string_view sql_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    // Held by reference; the argument of TranslateJetSql lives for the whole call.
    const std::function<std::string(const std::string&)>& schemaFor_;
    std::vector<ExternalTable> externals_;
    // Shared by every Depth guard.
    int depth_ = 0;
};

}  // namespace

// Each call builds its own Translator, so calls share no state.
TranslatedSql TranslateJetSql(std::string_view jetSql,
                              const std::function<std::string(const std::string& path)>& schemaFor) {
    Translator translator(jetSql, schemaFor);
    return translator.Run();
}

}  // namespace dao
