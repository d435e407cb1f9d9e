// a b + c rounded once (std::fma), by the processor's own instruction where
// it has one: the library's call costs the exact sums and products, and the
// splitting of every value, more than the operation itself.
#pragma once

#include <cmath>

namespace vb {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__FMA__)
inline const bool kHasFma = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}();
[[gnu::always_inline]] inline double FusedMultiplyAdd(double a, double b, double c) {
    if (kHasFma) [[likely]] {
        asm("vfmadd231sd %2, %1, %0" : "+x"(c) : "x"(a), "x"(b));
        return c;
    }
    return std::fma(a, b, c);
}
// Whether FusedMultiplyAdd is the instruction rather than a call.
inline bool FusedMultiplyAddIsInstruction() { return kHasFma; }
#else
[[gnu::always_inline]] inline double FusedMultiplyAdd(double a, double b, double c) { return std::fma(a, b, c); }
constexpr bool FusedMultiplyAddIsInstruction() { return true; }
#endif

}  // namespace vb
