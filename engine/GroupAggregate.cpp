#include "GroupAggregate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

using StoredKind = dao::Field::Stored;

// The database's order of kinds: Null, numbers, text, bytes.
int KindRank(StoredKind kind) {
    switch (kind) {
        case StoredKind::kNull:
            return 0;
        case StoredKind::kInteger:
        case StoredKind::kReal:
            return 1;
        case StoredKind::kText:
            return 2;
        case StoredKind::kBlob:
            return 3;
    }
    return 0;
}

// An integer against a Double, exactly.
int CompareIntReal(int64_t i, double d) {
    if (d >= 9223372036854775808.0) return -1;
    if (d < -9223372036854775808.0) return 1;
    const double t = std::trunc(d);
    const auto ti = static_cast<int64_t>(t);
    if (i != ti) return i < ti ? -1 : 1;
    const double fraction = d - t;
    return fraction > 0 ? -1 : fraction < 0 ? 1 : 0;
}

void AppendBytes(std::string& to, const void* p, size_t n) { to.append(static_cast<const char*>(p), n); }

}  // namespace

GroupAggregate::GroupAggregate(dao::RecordsetPtr rs, int keys, std::vector<Aggregate> aggregates, size_t mostGroups)
    : rs_(std::move(rs)), keys_(keys), aggregates_(std::move(aggregates)), mostGroups_(mostGroups) {
    for (int k = 0; k < keys_; ++k) {
        const dao::FieldPtr& f = rs_->Fields(k);
        keyFields_.push_back(f.get());
        collations_.push_back(keys::CollationOf(*f));
    }
    for (const Aggregate& a : aggregates_) {
        valueFields_.push_back(a.kind == Kind::kRows ? nullptr : rs_->Fields(a.field).get());
        weightFields_.push_back(a.kind == Kind::kSumProduct ? rs_->Fields(a.weight).get() : nullptr);
    }
}

bool GroupAggregate::ReadAll() {
    int64_t record = 0;
    while (!rs_->Eof()) {
        if (!AddRecord(record++)) return false;
        rs_->MoveNext();
    }
    for (const Group& g : groups_) {
        for (size_t a = 0; a < aggregates_.size(); ++a) {
            const dao::SqlSum& s = g.sums[a];
            if (aggregates_[a].kind == Kind::kRows || aggregates_[a].kind == Kind::kCount || !s.approximate) continue;
            if (s.overflow || !std::isfinite(s.Approximate())) return false;
        }
    }
    order_.resize(groups_.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    // Keys of two groups never compare equal: no order of ties to keep.
    std::sort(order_.begin(), order_.end(),
              [&](size_t a, size_t b) { return CompareGroups(groups_[a], groups_[b]) < 0; });
    return true;
}

// Adds the current record to its group; false where the result could differ
// from the database's.
bool GroupAggregate::AddRecord(int64_t record) {
    ReadKey();
    size_t g = 0;
    if (const auto found = index_.find(probe_); found != index_.end()) {
        g = found->second;
    } else {
        if (groups_.size() >= mostGroups_) return false;
        g = groups_.size();
        index_.emplace(probe_, g);
        AddGroup(record);
    }
    return AddValues(groups_[g]);
}

// The current record's canonical key into probe_: equal exactly when the
// database finds the keys equal. A number is an integer where it is one (1
// and 1.0 are equal), else its Double; NOCASE text is its bytes with ASCII
// letters folded, up to a zero byte (the collation reads no further), with
// the length (see keys::AppendTextKey).
void GroupAggregate::ReadKey() {
    probe_.clear();
    int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
    for (int k = 0; k < keys_; ++k) {
        StoredKind kind = keyFields_[static_cast<size_t>(k)]->StoredValue(integer, real, bytes);
        if (kind == StoredKind::kReal && std::trunc(real) == real && real >= -9223372036854775808.0 &&
            real < 9223372036854775808.0) {
            kind = StoredKind::kInteger;
            integer = static_cast<int64_t>(real);
        }
        switch (kind) {
            case StoredKind::kNull:
                probe_ += 'N';
                break;
            case StoredKind::kInteger:
                probe_ += 'I';
                AppendBytes(probe_, &integer, sizeof integer);
                break;
            case StoredKind::kReal:
                probe_ += 'R';
                AppendBytes(probe_, &real, sizeof real);
                break;
            case StoredKind::kText:
            case StoredKind::kBlob: {
                probe_ += kind == StoredKind::kText ? 'T' : 'B';
                keys::AppendTextKey(probe_, bytes,
                                    kind == StoredKind::kText ? collations_[static_cast<size_t>(k)]
                                                              : keys::Collation::kBinary);
                break;
            }
        }
    }
}

// A new group, its keys as the current record holds them.
void GroupAggregate::AddGroup(int64_t record) {
    std::string_view bytes;
    Group& group = groups_.emplace_back();
    group.firstRecord = record;
    group.sums.assign(aggregates_.size(), dao::SqlSum{});
    for (int k = 0; k < keys_; ++k) {
        Stored& s = group.keys.emplace_back();
        s.kind = keyFields_[static_cast<size_t>(k)]->StoredValue(s.integer, s.real, bytes);
        s.bytes.assign(bytes.data(), bytes.size());
        group.labels.push_back(keys::KeyValue(*keyFields_[static_cast<size_t>(k)]));
    }
}

// The current record's values into the group's counts and sums; false for
// text or bytes to sum.
bool GroupAggregate::AddValues(Group& group) {
    int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
    for (size_t a = 0; a < aggregates_.size(); ++a) {
        dao::SqlSum& s = group.sums[a];
        if (aggregates_[a].kind == Kind::kRows) {
            ++s.count;
            continue;
        }
        const StoredKind kind = valueFields_[a]->StoredValue(integer, real, bytes);
        if (aggregates_[a].kind == Kind::kSumProduct) {
            if (!AddProduct(s, kind, integer, real, a)) return false;
            continue;
        }
        if (kind == StoredKind::kNull) continue;
        ++s.count;
        if (aggregates_[a].kind == Kind::kCount) continue;
        if (kind == StoredKind::kInteger) {
            s.AddInteger(integer);
        } else if (kind == StoredKind::kReal) {
            s.AddReal(real);
        } else {
            // Text or bytes: summed as SQLite converts them.
            return false;
        }
    }
    return true;
}

// value * weight into s, as the query multiplies and adds (an integer
// product while both are integers), each product exact; false for text,
// bytes or an integer product beyond 64 bits.
bool GroupAggregate::AddProduct(dao::SqlSum& s, StoredKind kind, int64_t integer, double real, size_t a) {
    int64_t wInteger = 0;
    double wReal = 0;
    std::string_view bytes;
    const StoredKind wKind = weightFields_[a]->StoredValue(wInteger, wReal, bytes);
    if (kind == StoredKind::kNull || wKind == StoredKind::kNull) return true;
    const auto number = [](StoredKind k) { return k == StoredKind::kInteger || k == StoredKind::kReal; };
    if (!number(kind) || !number(wKind)) return false;
    ++s.count;
    if (kind == StoredKind::kInteger && wKind == StoredKind::kInteger) {
        int64_t product = 0;
        if (__builtin_mul_overflow(integer, wInteger, &product)) return false;
        s.AddInteger(product);
        return true;
    }
    const double x = kind == StoredKind::kInteger ? static_cast<double>(integer) : real;
    const double w = wKind == StoredKind::kInteger ? static_cast<double>(wInteger) : wReal;
    s.AddReal(0.0);
    s.exact.AddProduct(x, w);
    return true;
}

int GroupAggregate::CompareKey(const Stored& a, const Stored& b, int k) const {
    const int ra = KindRank(a.kind), rb = KindRank(b.kind);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (a.kind) {
        case StoredKind::kNull:
            return 0;
        case StoredKind::kInteger:
            if (b.kind == StoredKind::kInteger) return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
            return CompareIntReal(a.integer, b.real);
        case StoredKind::kReal:
            if (b.kind == StoredKind::kInteger) return -CompareIntReal(b.integer, a.real);
            return a.real < b.real ? -1 : a.real > b.real ? 1 : 0;
        case StoredKind::kText:
            return keys::CompareText(a.bytes, b.bytes, collations_[static_cast<size_t>(k)]);
        case StoredKind::kBlob:
            return keys::CompareText(a.bytes, b.bytes, keys::Collation::kBinary);
    }
    return 0;
}

int GroupAggregate::CompareGroups(const Group& a, const Group& b) const {
    for (int k = 0; k < keys_; ++k) {
        const int r = CompareKey(a.keys[static_cast<size_t>(k)], b.keys[static_cast<size_t>(k)], k);
        if (r != 0) return r;
    }
    return 0;
}

vb::Variant GroupAggregate::Value(size_t row, int column) const {
    const Group& g = groups_[order_[row]];
    if (column < keys_) return g.labels[static_cast<size_t>(column)];
    const size_t a = static_cast<size_t>(column - keys_);
    const dao::SqlSum& s = g.sums[a];
    if (aggregates_[a].kind == Kind::kRows || aggregates_[a].kind == Kind::kCount) return vb::Variant(s.count);
    if (s.count == 0) return vb::Variant::Null();
    return s.approximate ? vb::Variant(s.Approximate()) : vb::Variant(s.whole);
}

vb::ExactSum GroupAggregate::Exact(size_t row, int column) const {
    const Group& g = groups_[order_[row]];
    const size_t a = static_cast<size_t>(column - keys_);
    const dao::SqlSum& s = g.sums[a];
    if (s.approximate) return s.exact;
    vb::ExactSum e;
    const int64_t whole = aggregates_[a].kind == Kind::kRows || aggregates_[a].kind == Kind::kCount ? s.count : s.whole;
    // In two parts that a Double each holds exactly.
    const int64_t small = whole % 16384;
    e.Add(static_cast<double>(whole - small));
    e.Add(static_cast<double>(small));
    return e;
}

std::vector<vb::Variant> GroupAggregate::Values(int k) const {
    // By key k, and among equal keys by the record that first held it.
    std::vector<size_t> byKey(groups_.size());
    std::iota(byKey.begin(), byKey.end(), size_t{0});
    const size_t kk = static_cast<size_t>(k);
    std::sort(byKey.begin(), byKey.end(), [&](size_t a, size_t b) {
        const int r = CompareKey(groups_[a].keys[kk], groups_[b].keys[kk], k);
        return r != 0 ? r < 0 : groups_[a].firstRecord < groups_[b].firstRecord;
    });
    std::vector<vb::Variant> values;
    for (size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && CompareKey(groups_[byKey[i - 1]].keys[kk], groups_[byKey[i]].keys[kk], k) == 0) continue;
        values.push_back(groups_[byKey[i]].labels[kk]);
    }
    return values;
}
