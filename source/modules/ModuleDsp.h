#pragma once

// Small pieces of signal processing shared by the module kinds: the voltage
// conventions, coefficients, NaN-safe clamps, parameter reads and the delay
// line.

#include "frame/ParameterLayout.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

namespace velunk::dsp
{

// A pulse is 10 V high; an input counts as high above 2.5 V.
constexpr float pulseHigh = 10.0f;
constexpr float pulseThreshold = 2.5f;

// Pitch control voltages: 1.2 V an octave (0.1 V a semitone).
constexpr float voltsPerOctave = 1.2f;

// 1 − e^x, with e^x evaluated in double and rounded to float before the subtraction.
inline float oneMinusExp (double exponent) noexcept
{
    return 1.0f - (float) std::exp (exponent);
}

// One-pole smoothing coefficient for a time constant of tau seconds.
inline float smoothingCoefficient (double tauSeconds, double sampleRate) noexcept
{
    return oneMinusExp (-1.0 / (tauSeconds * sampleRate));
}

// A glide of t seconds uses a time constant of t / 4, so it covers about 98 %
// of a jump in its time; below a millisecond there is no glide at all.
inline float glideCoefficient (double seconds, double sampleRate) noexcept
{
    return seconds < 0.001 ? 1.0f : smoothingCoefficient (seconds * 0.25, sampleRate);
}

// Per-sample share of the distance a damping low-pass moves for a cutoff in Hz.
inline float dampingCoefficient (double cutoffHz, double sampleRate) noexcept
{
    const double f = std::min (cutoffHz, 0.4 * sampleRate);
    return oneMinusExp (-juce::MathConstants<double>::twoPi * f / sampleRate);
}

// Clamp in which NaN lands on the lower bound, so a bad value never sticks in
// persistent state. Infinities clamp like any other value.
inline float clampSafe (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo; // also catches NaN
    return v > hi ? hi : v;
}

inline double clampSafe (double v, double lo, double hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// Puts a persistent value back to its reset value when it went non-finite.
template <typename T>
inline void resetIfNotFinite (T& value, T resetValue) noexcept
{
    if (! std::isfinite (value))
        value = resetValue;
}

inline float finiteOrZero (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

// Reads a parameter's raw value once per block; a missing parameter reads as fallback.
inline float read (const std::atomic<float>* p, float fallback = 0.0f) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

// A value held to a knob's range from its layout row (NaN to the minimum), and
// a knob's raw value read that way, a missing knob reading as its default.
inline float clampTo (float v, const ParameterRange& range) noexcept
{
    return clampSafe (v, range.minimum, range.maximum);
}

inline float readKnob (const std::atomic<float>* p, const ParameterRange& range) noexcept
{
    return clampTo (read (p, range.defaultValue), range);
}

// A choice parameter read as its index (truncated) and a switch as on above 0.5.
inline int readChoice (const std::atomic<float>* p) noexcept
{
    const float v = read (p);
    return std::isfinite (v) ? (int) v : 0;
}

inline bool readSwitch (const std::atomic<float>* p) noexcept
{
    return read (p) > 0.5f;
}

// Rounds halves away from zero (juce::roundToInt rounds them to even).
inline int roundHalfAway (float v) noexcept
{
    return std::isfinite (v) ? (int) std::lround (v) : 0;
}

// Length of a pulse output in samples: the rate times its duration, truncated.
inline int32_t pulseLengthFor (double sampleRate, double seconds) noexcept
{
    return (int32_t) (sampleRate * seconds);
}

// Gives zeroed memory straight from the system (calloc) and leaves
// default-constructed elements as they come, so a large, fresh buffer is not
// written at all until it is used: the system maps its pages on first touch.
// Most of the pool's delay memory belongs to modules that never run.
template <typename T>
struct ZeroedAllocator
{
    using value_type = T;

    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator (const ZeroedAllocator<U>&) noexcept
    {
    }

    T* allocate (size_t n)
    {
        if (auto* p = static_cast<T*> (std::calloc (n, sizeof (T))))
            return p;
        throw std::bad_alloc();
    }

    void deallocate (T* p, size_t) noexcept { std::free (p); }

    // Value-initialising a T that is all zero bits is a no-op here: calloc did it.
    template <typename U>
    void construct (U*) noexcept
    {
        static_assert (std::is_trivial_v<U>, "only trivial elements start as zero bits");
    }

    template <typename U, typename... Args>
    void construct (U* p, Args&&... args)
    {
        ::new ((void*) p) U (std::forward<Args> (args)...);
    }

    template <typename U>
    bool operator== (const ZeroedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!= (const ZeroedAllocator<U>&) const noexcept
    {
        return false;
    }
};

// A buffer of samples that starts as zeros without being written. Grow it
// only from empty (swap a fresh one in first): elements that come back after
// a shrink keep their old values.
using ZeroedBuffer = std::vector<float, ZeroedAllocator<float>>;

// A power-of-two delay memory read with four-point Catmull-Rom interpolation.
// It holds its own samples after resize, or a share of a larger block after
// place, so that a module can keep all its lines in one allocation.
struct DelayLine
{
    ZeroedBuffer own = ZeroedBuffer (8);
    float* data = own.data();
    int32_t size = 8;
    int32_t mask = 7;
    int32_t write = 0;

    DelayLine() = default;
    // A copy would share or lose the samples it points to.
    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    // The smallest power of two, starting from 8, that holds at least
    // minimumLength samples.
    static int32_t sizeFor (int64_t minimumLength) noexcept
    {
        int32_t newSize = 8;
        while ((int64_t) newSize < minimumLength && newSize < (1 << 30))
            newSize <<= 1;
        return newSize;
    }

    // Sizes the line to sizeFor (minimumLength) samples of its own, and clears it.
    void resize (int64_t minimumLength)
    {
        const auto newSize = sizeFor (minimumLength);
        ZeroedBuffer().swap (own);
        own.resize ((size_t) newSize);
        place (own.data(), newSize);
    }

    // Uses newSize zeroed samples at memory (a power of two of them, owned
    // and kept by the caller) and starts writing at the first.
    void place (float* memory, int32_t newSize) noexcept
    {
        data = memory;
        size = newSize;
        mask = newSize - 1;
        write = 0;
    }

    void clear() noexcept
    {
        std::fill_n (data, size, 0.0f);
        write = 0;
    }

    // Writes at the write index and advances it; a non-finite sample is stored as 0.
    void push (float x) noexcept
    {
        data[write] = finiteOrZero (x);
        write = (write + 1) & mask;
    }

    float at (int32_t index) const noexcept { return data[index & mask]; }

    // Catmull-Rom read at integer index i plus fraction f (0 <= f < 1).
    float read (int32_t i, float f) const noexcept
    {
        const float xm1 = at (i - 1), x0 = at (i), x1 = at (i + 1), x2 = at (i + 2);
        return x0
             + f
                   * ((x1 - xm1) * 0.5f
                      + f * ((xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2) + f * (0.5f * (x2 - xm1) + 1.5f * (x0 - x1))));
    }

    // Catmull-Rom read at a fractional position counted like the write index.
    // The split into index and fraction is done in double so that positions far
    // from zero keep their fine resolution.
    float readAt (double position) const noexcept
    {
        if (! std::isfinite (position))
            return 0.0f;
        const double whole = std::floor (position);
        const auto i = (int32_t) (int64_t) whole;
        return read (i, (float) (position - whole));
    }

    // Reads the sample written `delay` samples before the next write.
    float readDelayed (double delaySamples) const noexcept { return readAt ((double) write - delaySamples); }
};

// Polyphase half-band decimator for oscillators rendered at twice the rate:
// two branches of two first-order allpass sections each. The first sub-sample
// of a pair runs through branch A, the second through branch B, and branch B
// enters the sum one output sample late.
struct HalfBandDecimator
{
    struct Section
    {
        float coefficient = 0.0f;
        float previousInput = 0.0f;
        float previousOutput = 0.0f;

        float process (float x) noexcept
        {
            const float y = coefficient * (x - previousOutput) + previousInput;
            previousInput = x;
            previousOutput = y;
            return y;
        }
    };

    Section a1, a2, b1, b2;
    float previousB = 0.0f;

    HalfBandDecimator() noexcept { reset(); }

    // Loads the coefficients and clears the history.
    void reset() noexcept
    {
        a1 = { 0.0798664317f, 0.0f, 0.0f };
        a2 = { 0.545353651f, 0.0f, 0.0f };
        b1 = { 0.283829331f, 0.0f, 0.0f };
        b2 = { 0.834411919f, 0.0f, 0.0f };
        previousB = 0.0f;
    }

    // Takes the two sub-samples of one output period, first then second.
    float process (float first, float second) noexcept
    {
        const float a = a2.process (a1.process (first));
        const float b = b2.process (b1.process (second));
        const float y = 0.5f * (a + previousB);
        previousB = b;
        return y;
    }

    // The same filter with both paths side by side in the lanes of one
    // vector (path a in lane 0, path b in lane 1): the same operations in the
    // same order per path, half the instructions. Loaded from a decimator
    // for a run of samples and stored back after it.
    struct Paired
    {
        using Lanes = float __attribute__ ((vector_size (16)));

        Lanes coefficient1, previousInput1, previousOutput1;
        Lanes coefficient2, previousInput2, previousOutput2;
        float previousB;

        explicit Paired (const HalfBandDecimator& d) noexcept
            : coefficient1 { d.a1.coefficient, d.b1.coefficient, 0.0f, 0.0f },
              previousInput1 { d.a1.previousInput, d.b1.previousInput, 0.0f, 0.0f },
              previousOutput1 { d.a1.previousOutput, d.b1.previousOutput, 0.0f, 0.0f },
              coefficient2 { d.a2.coefficient, d.b2.coefficient, 0.0f, 0.0f },
              previousInput2 { d.a2.previousInput, d.b2.previousInput, 0.0f, 0.0f },
              previousOutput2 { d.a2.previousOutput, d.b2.previousOutput, 0.0f, 0.0f },
              previousB (d.previousB)
        {
        }

        float process (float first, float second) noexcept
        {
            const Lanes x { first, second, 0.0f, 0.0f };
            const Lanes y1 = coefficient1 * (x - previousOutput1) + previousInput1;
            previousInput1 = x;
            previousOutput1 = y1;
            const Lanes y2 = coefficient2 * (y1 - previousOutput2) + previousInput2;
            previousInput2 = y1;
            previousOutput2 = y2;
            const float y = 0.5f * (y2[0] + previousB);
            previousB = y2[1];
            return y;
        }

        void storeInto (HalfBandDecimator& d) const noexcept
        {
            d.a1.previousInput = previousInput1[0];
            d.b1.previousInput = previousInput1[1];
            d.a1.previousOutput = previousOutput1[0];
            d.b1.previousOutput = previousOutput1[1];
            d.a2.previousInput = previousInput2[0];
            d.b2.previousInput = previousInput2[1];
            d.a2.previousOutput = previousOutput2[0];
            d.b2.previousOutput = previousOutput2[1];
            d.previousB = previousB;
        }
    };

    // A non-finite value in the history would ring for ever: start again clean.
    void resetIfNotFinite() noexcept
    {
        const float sum = a1.previousInput + a1.previousOutput + a2.previousInput + a2.previousOutput + b1.previousInput
                        + b1.previousOutput + b2.previousInput + b2.previousOutput + previousB;
        if (! std::isfinite (sum))
            reset();
    }
};

} // namespace velunk::dsp
