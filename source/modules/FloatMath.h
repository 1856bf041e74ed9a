#pragma once

// Transcendental functions for per-sample work, accurate to float precision
// (within about two units in the last place over their domains, powUnit within
// five; sin and cos within 2^-23 absolute), computed eight samples at a time.
//
// Each function takes a float or a `Floats` vector of eight and gives the same
// result for a value either way, so a module may compute one value alone and
// a block eight by eight and get the same numbers. Without fast-math the
// compiler does not vectorise loops that choose between results, so the
// block work uses the compiler's vector types (GCC and Clang, any target)
// rather than waiting for the compiler to do it.
//
// They stay within float precision of the library's results but are not
// identical to them: where a tiny difference would add up over time (a phase
// accumulating a frequency), the library's function stays in use.

#include "frame/WideLoops.h"

#include <cstdint>
#include <cstring>

// The polynomials are laid out by hand, a few terms to a line; the formatter
// would break them at every product, so each stands between clang-format
// markers of its own.

namespace velunk::dsp::fast
{

// Eight lanes: one instruction each where the processor has 256-bit
// vectors (the AVX2 builds of the block loops), two elsewhere.
using Floats = float __attribute__ ((vector_size (32)));
using Ints = int32_t __attribute__ ((vector_size (32)));
using Bits = uint32_t __attribute__ ((vector_size (32)));

constexpr int lanes = 8;

inline Floats load (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (float* p, Floats v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

inline Floats broadcast (float x) noexcept
{
    return Floats {} + x;
}

// The same small operations for one value and for eight.
inline uint32_t bitsOf (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

inline float floatOf (uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

inline Bits bitsOf (Floats x) noexcept
{
    return (Bits) x;
}
inline Floats floatOf (Bits bits) noexcept
{
    return (Floats) bits;
}

inline float select (bool condition, float a, float b) noexcept
{
    return condition ? a : b;
}
inline Floats select (Ints condition, Floats a, Floats b) noexcept
{
    return condition ? a : b;
}

// |x| by clearing the sign bit: NaN stays NaN, infinities become positive.
template <typename F>
inline F absOf (F x) noexcept
{
    return floatOf (bitsOf (x) & 0x7fffffffu);
}

// Whether every lane of a condition holds (for one value, whether it holds).
inline bool allOf (bool condition) noexcept
{
    return condition;
}

inline bool allOf (Ints condition) noexcept
{
    uint64_t quarters[4];
    std::memcpy (quarters, &condition, sizeof (quarters));
    return (quarters[0] & quarters[1] & quarters[2] & quarters[3]) == ~uint64_t { 0 };
}

// Conversions of integral values between float and integer.
inline int32_t toInt (float x) noexcept
{
    return (int32_t) x;
}
inline Ints toInt (Floats x) noexcept
{
    return __builtin_convertvector(x, Ints);
}
inline float toFloat (int32_t x) noexcept
{
    return (float) x;
}
inline Floats toFloat (Ints x) noexcept
{
    return __builtin_convertvector(x, Floats);
}
inline uint32_t toBits (int32_t x) noexcept
{
    return (uint32_t) x;
}
inline Bits toBits (Ints x) noexcept
{
    return (Bits) x;
}

template <typename F>
using IntsOf = decltype (toInt (F {}));
template <typename F>
using BitsOf = decltype (bitsOf (F {}));

namespace detail
{
// Rounds to the nearest integer (halves to even) for |x| below 2^22: adding
// and taking away 1.5 × 2^23 leaves no fraction bits. Without fast-math the
// compiler keeps both steps.
template <typename F>
inline F roundToInteger (F x) noexcept
{
    constexpr float shifter = 12582912.0f;
    return (x + shifter) - shifter;
}

// 2^n for an integral n in −126 … 127, built in the exponent bits.
template <typename F>
inline F powerOfTwo (F n) noexcept
{
    return floatOf (toBits (toInt (n) + 127) << 23);
}

// π/2 in three parts; the first two have so few bits that k times them is
// exact for |k| < 8192, so the reduction loses nothing for |x| < 12800.
constexpr float halfPi1 = 1.5703125f;
constexpr float halfPi2 = 4.837512969970703125e-4f;
constexpr float halfPi3 = 7.54978995489188216e-8f;
constexpr float twoOverPi = 0.636619772367581343f;

template <typename F>
inline F reduceByHalfPi (F x, F k) noexcept
{
    return ((x - k * halfPi1) - k * halfPi2) - k * halfPi3;
}
} // namespace detail

// 2^x. Arguments beyond −126 … 127 are held there and NaN counts as −126, so
// c × 2^x for a positive c, clamped to a range, behaves as with the library.
template <typename F>
inline F exp2 (F x) noexcept
{
    x = select (x > -126.0f, x, F {} - 126.0f);
    x = select (x < 127.0f, x, F {} + 127.0f);
    const F n = detail::roundToInteger (x);
    const F f = x - n; // |f| ≤ 0.5
    // clang-format off
    const F p = ((((((1.535336188319500e-4f * f + 1.339887440266574e-3f) * f + 9.618437357674640e-3f) * f
                    + 5.550332471162809e-2f) * f + 2.402264791363012e-1f) * f + 6.931472028550421e-1f) * f);
    // clang-format on
    return (1.0f + p) * detail::powerOfTwo (n);
}

namespace detail
{
// log2 x = e + l for a positive, finite, normal x: e integral, |l| ≤ 0.5.
template <typename F>
struct Log2Parts
{
    F e, l;
};

template <typename F>
inline Log2Parts<F> log2Parts (F x) noexcept
{
    // x = m × 2^e with m in [√½, √2); 0x3f3504f3 holds the bits of √½. The
    // signed shift rounds towards minus infinity (two's complement, as C++20
    // requires and compilers do).
    const auto bits = bitsOf (x);
    const auto e = (IntsOf<F>) (bits - 0x3f3504f3u) >> 23;
    const F m = floatOf (bits - (toBits (e) << 23));

    const F t = m - 1.0f;
    const F z = t * t;
    // clang-format off
    F y = ((((((((7.0376836292e-2f * t - 1.1514610310e-1f) * t + 1.1676998740e-1f) * t - 1.2420140846e-1f) * t
               + 1.4249322787e-1f) * t - 1.6668057665e-1f) * t + 2.0000714765e-1f) * t - 2.4999993993e-1f) * t
          + 3.3333331174e-1f) * t * z;
    // clang-format on
    y = y - 0.5f * z;

    // ln m = t + y; times log2 e in two parts, so 1 × ln m carries no rounding of log2 e.
    constexpr float log2eMinusOne = 0.44269504088896340736f;
    const F lnM = t + y;
    return { toFloat (e), lnM + lnM * log2eMinusOne };
}
} // namespace detail

// log2 x for a positive, finite, normal x.
template <typename F>
inline F log2 (F x) noexcept
{
    const auto parts = detail::log2Parts (x);
    return parts.e + parts.l;
}

// x^y for x in [0, 1] and y above 0; 0 for x = 0.
template <typename F>
inline F powUnit (F x, float y) noexcept
{
    // y log2 x = y e + y l; y e is formed exactly from y's upper twelve bits
    // (times e, at most eight bits) and the rest, so that the whole part of
    // a large product takes nothing from the fraction's precision.
    const auto parts = detail::log2Parts (select (x > 1.0e-30f, x, F {} + 1.0e-30f));
    const float yHigh = floatOf (bitsOf (y) & 0xfffff000u);
    const float yLow = y - yHigh;
    const F wholeHigh = yHigh * parts.e;
    const F n = detail::roundToInteger (wholeHigh);
    const F rest = (wholeHigh - n) + (yLow * parts.e + y * parts.l);
    const F scale = detail::powerOfTwo (select (n > -126.0f, n, F {} - 126.0f));
    return select (x > 0.0f, exp2 (rest) * scale, F {});
}

// sin x and cos x together, for |x| < 12800.
template <typename F>
struct SinCos
{
    F sin, cos;
};

template <typename F>
inline SinCos<F> sinCos (F x) noexcept
{
    const F k = detail::roundToInteger (x * detail::twoOverPi);
    const F r = detail::reduceByHalfPi (x, k);
    const F z = r * r;
    const F s = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
    const F c = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z - 0.5f * z
              + 1.0f;

    // The quadrant k mod 4 swaps and negates the pair.
    const auto q = toInt (k);
    const auto swap = (q & 1) != 0;
    const F sinPart = select (swap, c, s);
    const F cosPart = select (swap, s, c);
    const auto sinSign = toBits (q & 2) << 30;
    const auto cosSign = toBits ((q + 1) & 2) << 30;
    return { floatOf (bitsOf (sinPart) ^ sinSign), floatOf (bitsOf (cosPart) ^ cosSign) };
}

template <typename F>
inline F sin (F x) noexcept
{
    return sinCos (x).sin;
}
template <typename F>
inline F cos (F x) noexcept
{
    return sinCos (x).cos;
}

namespace detail
{
using Doubles = double __attribute__ ((vector_size (16)));
using Longs = int64_t __attribute__ ((vector_size (16)));
using LongBits = uint64_t __attribute__ ((vector_size (16)));

inline uint64_t bitsOf (double x) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

inline LongBits bitsOf (Doubles x) noexcept
{
    return (LongBits) x;
}
inline double floatOfBits (uint64_t bits) noexcept
{
    double x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}
inline Doubles floatOfBits (LongBits bits) noexcept
{
    return (Doubles) bits;
}

// sin x in double precision for |x| < 2^20; the error is far below a float's
// rounding step, so the result rounds to the float nearest the true sine.
template <typename D>
inline D sinDouble (D x) noexcept
{
    // k = round (x / π) by the 1.5 × 2^52 shift, whose low bit then holds k's parity.
    constexpr double shifter = 6755399441055744.0;
    const D shifted = x * 0.31830988618379067 + shifter;
    const D k = shifted - shifter;
    const auto q = bitsOf (shifted);

    // π in two parts, the first with 33 bits so that k times it is exact.
    const D r = (x - k * 3.1415926534682512) - k * 1.2154201013012384e-10;

    // sin r for |r| <= π/2 by its series to r^17, whose remainder stays below 10^-13.
    const D z = r * r;
    // clang-format off
    const D s = r + r * z * (-1.0 / 6.0 + z * (1.0 / 120.0 + z * (-1.0 / 5040.0 + z * (1.0 / 362880.0
                    + z * (-1.0 / 39916800.0 + z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0
                    + z * (1.0 / 355687428096000.0))))))));
    // clang-format on

    // sin (r + kπ) = (−1)^k sin r.
    return floatOfBits (bitsOf (s) ^ ((q & 1) << 63));
}
} // namespace detail

// sin x for |x| < 2^20, rounded to the nearest float but in rare near-ties:
// for an argument whose error grows downstream (a sine inside a wavefolder),
// at twice the cost of sin.
inline float sinNearest (float x) noexcept
{
    return (float) detail::sinDouble ((double) x);
}

inline Floats sinNearest (Floats x) noexcept
{
    Floats result;
    for (int k = 0; k < lanes; k += 2)
    {
        const detail::Doubles pair = detail::sinDouble (detail::Doubles { x[k], x[k + 1] });
        result[k] = (float) pair[0];
        result[k + 1] = (float) pair[1];
    }
    return result;
}

// tan x for |x| < 12800, away from the poles.
template <typename F>
inline F tan (F x) noexcept
{
    const F k = detail::roundToInteger (x * detail::twoOverPi);
    const F r = detail::reduceByHalfPi (x, k);
    const F z = r * r;
    // clang-format off
    const F t = (((((9.38540185543e-3f * z + 3.11992232697e-3f) * z + 2.44301354525e-2f) * z + 5.34112807005e-2f) * z
                  + 1.33387994085e-1f) * z + 3.33331568548e-1f) * z * r + r;
    // clang-format on
    // An odd quadrant: tan (r + π/2) = −1 / tan r. Below π/4 there is none,
    // and no division when no lane has one.
    const auto even = (toInt (k) & 1) == 0;
    if (allOf (even))
        return t;
    return select (even, t, -1.0f / t);
}

// tanh x for any x; NaN stays NaN.
template <typename F>
inline F tanh (F x) noexcept
{
    const F a = absOf (x);

    // Near zero an odd polynomial. Quiet signals lie there whole: when every
    // lane does, the exponential below would go unused.
    const F z = x * x;
    // clang-format off
    const F near = ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z
                     + 1.33314422036e-1f) * z - 3.33332819422e-1f) * z * x + x;
    // clang-format on
    const auto isNear = a < 0.625f;
    if (allOf (isNear))
        return near;

    // Elsewhere 1 − 2 / (e^2a + 1), e^2a = 2^n × e^r with r = 2a − n ln 2
    // (ln 2 in two parts). Beyond 10 the result rounds to ±1 anyway.
    const F clamped = select (a < 10.0f, a, F {} + 10.0f);
    const F twoA = clamped + clamped;
    const F n = detail::roundToInteger (twoA * 1.44269504088896341f);
    const F r = (twoA - n * 0.693359375f) - n * -2.12194440e-4f;
    // clang-format off
    const F er = (((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                   + 1.6666665459e-1f) * r + 5.0000001201e-1f) * (r * r) + r + 1.0f;
    // clang-format on
    const F e = er * detail::powerOfTwo (n);
    const F far = 1.0f - 2.0f / (e + 1.0f);
    const F signedFar = floatOf (bitsOf (far) | (bitsOf (x) & 0x80000000u));

    return select (x == x, select (isNear, near, signedFar), x);
}

// Four doubles, and four floats or integers beside them: delay positions
// that need double precision, worked four at a time.
using FourDoubles = double __attribute__ ((vector_size (32)));
using FourFloats = float __attribute__ ((vector_size (16)));
using FourInts = int32_t __attribute__ ((vector_size (16)));

constexpr int doubleLanes = 4;

// The largest whole number not above x, for |x| < 2^51: adding and taking
// away 1.5 × 2^52 rounds to the nearest whole number, one too many where it
// rounded up.
inline FourDoubles floorOf (FourDoubles x) noexcept
{
    constexpr double shifter = 6755399441055744.0;
    const FourDoubles nearest = (x + shifter) - shifter;
    return nearest > x ? nearest - 1.0 : nearest;
}

// The smallest whole number not below x, for |x| < 2^51, the same way.
inline FourDoubles ceilOf (FourDoubles x) noexcept
{
    constexpr double shifter = 6755399441055744.0;
    const FourDoubles nearest = (x + shifter) - shifter;
    return nearest < x ? nearest + 1.0 : nearest;
}

// out[i] = fn (in[i]) for n samples, eight at a time; fn takes and gives Floats.
// A last group of fewer than eight is padded with zeros.
template <typename Fn>
inline void apply (float* out, const float* in, int n, Fn&& fn) noexcept
{
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        store (out + i, fn (load (in + i)));

    if (i < n)
    {
        float part[lanes] {};
        std::memcpy (part, in + i, sizeof (float) * (size_t) (n - i));
        store (part, fn (load (part)));
        std::memcpy (out + i, part, sizeof (float) * (size_t) (n - i));
    }
}

} // namespace velunk::dsp::fast
