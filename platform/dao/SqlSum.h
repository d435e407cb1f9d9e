// The sum that Jet SQL's Sum and Avg form in this layer (jet_sum, jet_avg),
// for code that adds outside SQL the values a query would add and must give
// its digits.
//
// Integer inputs are summed exactly as a 64-bit integer while every input is
// one; Sum gives "integer overflow" when that running sum leaves the range.
// From the first other input (or the overflow) on, the sum is held exactly
// (vb::ExactSum, the engine's own accumulation) and rounded once, so that
// 1e16, 1, -1e16 give 1 and ten times 0.1 gives 1 as the engine's sums do,
// in whatever order the query reads the inputs and whatever SQLite is
// installed. A sum beyond the largest double is that infinity.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vb/ExactSum.h"

namespace dao {

// SqlSum s{} is the empty sum.
struct SqlSum {
    vb::ExactSum exact;        // the sum, once approximate
    int64_t whole = 0;         // the exact sum while every input is an integer
    int64_t count = 0;         // the non-Null inputs (kept by the caller)
    bool approximate = false;  // a non-integer input or an overflow seen
    bool overflow = false;     // the integer sum overflowed and no non-integer came since

    // An integer input.
    void AddInteger(int64_t w) {
        if (!approximate) {
            int64_t next = 0;
            if (!__builtin_add_overflow(whole, w, &next)) {
                whole = next;
                return;
            }
            overflow = true;
            BecomeApproximate();
        }
        AddWhole(w);
    }
    // Any other number input.
    void AddReal(double x) {
        if (!approximate) BecomeApproximate();
        overflow = false;
        exact.Add(x);
    }
    // The double sum: the exact sum rounded once.
    double Approximate() const { return exact.Value(); }
    // The sum as a double (Sum's where it has one).
    double Value() const { return approximate ? Approximate() : static_cast<double>(whole); }
    // a * b, each product exact: an integer product while both are integers
    // and it fits, as SQL multiplies; else the exact product of the numbers.
    void AddProduct(int64_t a, int64_t b) {
        int64_t product = 0;
        if (!__builtin_mul_overflow(a, b, &product)) return AddInteger(product);
        AddReal(0.0);
        // Each integer as two parts that a double each holds exactly.
        const double pa[2] = {static_cast<double>(a - a % 16384), static_cast<double>(a % 16384)};
        const double pb[2] = {static_cast<double>(b - b % 16384), static_cast<double>(b % 16384)};
        for (double x : pa)
            for (double y : pb) exact.AddProduct(x, y);
    }
    void AddProduct(double a, double b) {
        AddReal(0.0);
        exact.AddProduct(a, b);
    }
    // The exact sum as the bytes of doubles that add up to it (native order),
    // for code that adds several such sums; empty where it is not finite.
    std::string Parts() const {
        vb::ExactSum e;
        if (approximate) {
            if (!exact.Finite()) return {};
            e = exact.Expanded();
        } else {
            // An integer sum is held as running Doubles: its parts are
            // those of its expansion.
            SqlSum w;
            w.AddWhole(whole);
            e = w.exact.Expanded();
        }
        const double* p = nullptr;
        const int n = e.Parts(p);
        std::string bytes(n > 0 ? static_cast<size_t>(n) * sizeof(double) : sizeof(double), '\0');
        if (n > 0) std::memcpy(bytes.data(), p, bytes.size());
        return bytes;
    }
    // The sum whose Parts() are bytes; false for bytes that are none.
    static bool FromParts(std::string_view bytes, vb::ExactSum& sum) {
        if (bytes.empty() || bytes.size() % sizeof(double) != 0) return false;
        sum.Clear();
        for (size_t at = 0; at < bytes.size(); at += sizeof(double)) {
            double x = 0;
            std::memcpy(&x, bytes.data() + at, sizeof x);
            sum.Add(x);
        }
        return true;
    }

private:
    // An integer beyond 2^52 in magnitude goes in as two parts that a double
    // each holds exactly.
    void AddWhole(int64_t v) {
        constexpr int64_t kExactInDouble = 4503599627370496LL;
        if (v <= -kExactInDouble || v >= kExactInDouble) {
            const int64_t small = v % 16384;
            exact.Add(static_cast<double>(v - small));
            exact.Add(static_cast<double>(small));
        } else {
            exact.Add(static_cast<double>(v));
        }
    }
    // Leaves the exact integer sum for the double one, starting from it.
    void BecomeApproximate() {
        exact.Clear();
        AddWhole(whole);
        approximate = true;
    }
};

}  // namespace dao
