#include <modules/FloatMath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace fast = velunk::dsp::fast;

namespace
{
// The spacing of floats at a value (below the normal range, the smallest normal's).
double spacingAt (double value)
{
    return std::ldexp (1.0, std::ilogb (std::fmax (std::fabs (value), 1.1754943508222875e-38)) - 23);
}

bool sameBits (float a, float b)
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}

struct Case
{
    const char* name;
    float (*scalar) (float);
    fast::Floats (*vector) (fast::Floats);
    double (*exact) (double);
    float lo, hi;
    // The bound on the error: so many units of the float spacing at the
    // exact value, plus an absolute part for values that pass through 0.
    double maxUlps;
    double maxAbsolute;
};

double powExact (double x)
{
    return std::pow (x, 1.6);
}

const Case cases[] = {
    { "sin", [] (float x) { return fast::sin (x); }, [] (fast::Floats x) { return fast::sin (x); },
      [] (double x) { return std::sin (x); }, -200.0f, 200.0f, 0.0, 0x1p-23 },
    { "cos", [] (float x) { return fast::cos (x); }, [] (fast::Floats x) { return fast::cos (x); },
      [] (double x) { return std::cos (x); }, -200.0f, 200.0f, 0.0, 0x1p-23 },
    { "tan", [] (float x) { return fast::tan (x); }, [] (fast::Floats x) { return fast::tan (x); },
      [] (double x) { return std::tan (x); }, -1.5f, 1.5f, 3.0, 0.0 },
    { "tanh", [] (float x) { return fast::tanh (x); }, [] (fast::Floats x) { return fast::tanh (x); },
      [] (double x) { return std::tanh (x); }, -12.0f, 12.0f, 3.0, 0.0 },
    { "exp2", [] (float x) { return fast::exp2 (x); }, [] (fast::Floats x) { return fast::exp2 (x); },
      [] (double x) { return std::exp2 (x); }, -30.0f, 30.0f, 3.0, 0.0 },
    { "log2", [] (float x) { return fast::log2 (x); }, [] (fast::Floats x) { return fast::log2 (x); },
      [] (double x) { return std::log2 (x); }, 1.0e-4f, 1.0e4f, 2.0, 0x1p-24 },
    { "pow 1.6", [] (float x) { return fast::powUnit (x, 1.6f); },
      [] (fast::Floats x) { return fast::powUnit (x, 1.6f); }, powExact, 1.0e-6f, 1.0f, 5.0, 0.0 },
};

constexpr int sweep = 200000;
} // namespace

// Each function over a dense sweep of its working range: within its bound of
// the exact value, and the same bits for a value alone as in a vector.
TEST (FloatMath, FunctionsStayWithinFloatPrecisionOfTheExactValue)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int outside = 0, vectorMismatches = 0;

        for (int i = 0; i < sweep; i += fast::lanes)
        {
            float x[fast::lanes];
            for (int k = 0; k < fast::lanes; ++k)
                x[k] = c.lo + (c.hi - c.lo) * (float) (i + k) / (float) sweep;

            float together[fast::lanes];
            fast::store (together, c.vector (fast::load (x)));

            for (int k = 0; k < fast::lanes; ++k)
            {
                const float alone = c.scalar (x[k]);
                const double exact = c.exact ((double) x[k]);
                const double bound = c.maxUlps * spacingAt (exact) + c.maxAbsolute;
                outside += std::fabs ((double) alone - exact) <= bound ? 0 : 1;
                vectorMismatches += sameBits (alone, together[k]) ? 0 : 1;
            }
        }

        EXPECT_EQ (outside, 0);
        EXPECT_EQ (vectorMismatches, 0);
    }
}

TEST (FloatMath, EdgeValues)
{
    EXPECT_TRUE (std::isnan (fast::tanh (std::nanf (""))));
    EXPECT_EQ (fast::tanh (50.0f), 1.0f);
    EXPECT_EQ (fast::tanh (-50.0f), -1.0f);
    EXPECT_EQ (fast::tanh (0.0f), 0.0f);

    // exp2 holds its argument to −126 … 127, NaN at the bottom.
    EXPECT_EQ (fast::exp2 (-1000.0f), std::ldexp (1.0f, -126));
    EXPECT_EQ (fast::exp2 (std::nanf ("")), std::ldexp (1.0f, -126));
    EXPECT_TRUE (std::isfinite (fast::exp2 (1000.0f)));
    EXPECT_EQ (fast::exp2 (3.0f), 8.0f);

    EXPECT_EQ (fast::powUnit (0.0f, 1.6f), 0.0f);
    EXPECT_EQ (fast::powUnit (1.0f, 1.6f), 1.0f);
}

// tanh and tan take a shorter way when every lane allows it (all near zero;
// no odd quadrant): a vector that mixes lanes either side of the bound, and
// infinities and NaN, gives each lane the bits it gets alone.
TEST (FloatMath, EachLaneGetsItsOwnBitsWhateverTheOthersHold)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct MixCase
    {
        const char* name;
        float (*scalar) (float);
        fast::Floats (*vector) (fast::Floats);
        std::vector<float> values;
    };
    const MixCase mixCases[] = {
        { "tanh",
          [] (float x) { return fast::tanh (x); },
          [] (fast::Floats x) { return fast::tanh (x); },
          { 0.0f, -0.0f, 1.0e-30f, 0.3f, -0.6f, std::nextafter (0.625f, 0.0f), 0.625f, -0.625f,
            std::nextafter (0.625f, 1.0f), 0.9f, -3.0f, 12.0f, inf, -inf, std::nanf ("") } },
        { "tan",
          [] (float x) { return fast::tan (x); },
          [] (fast::Floats x) { return fast::tan (x); },
          { 0.0f, -0.0f, 0.3f, -0.7f, 0.78f, 0.79f, -0.79f, 1.2f, -1.5f, 2.0f, 3.0f, std::nanf ("") } },
    };

    for (const auto& c : mixCases)
    {
        SCOPED_TRACE (c.name);
        const int count = (int) c.values.size();
        int mismatches = 0;
        for (int first = 0; first < count; ++first)
        {
            for (int step = 0; step < count; ++step)
            {
                // Lanes 0, 3 and 6 hold the first value, the others step on from it.
                float x[fast::lanes];
                for (int k = 0; k < fast::lanes; ++k)
                    x[k] = c.values[(size_t) ((first + (k % 3 == 0 ? 0 : k * step)) % count)];

                float together[fast::lanes];
                fast::store (together, c.vector (fast::load (x)));
                for (int k = 0; k < fast::lanes; ++k)
                {
                    const float alone = c.scalar (x[k]);
                    const bool bothNaN = std::isnan (alone) && std::isnan (together[k]);
                    mismatches += sameBits (alone, together[k]) || bothNaN ? 0 : 1;
                }
            }
        }
        EXPECT_EQ (mismatches, 0);
    }
}

// The sine for a wavefolder rounds to the float nearest the true sine.
TEST (FloatMath, NearestSineMatchesTheCorrectlyRoundedSine)
{
    int mismatches = 0;
    for (int i = 0; i < sweep; i += fast::lanes)
    {
        float x[fast::lanes];
        for (int k = 0; k < fast::lanes; ++k)
            x[k] = -12.0f + 24.0f * (float) (i + k) / (float) sweep;

        float together[fast::lanes];
        fast::store (together, fast::sinNearest (fast::load (x)));
        for (int k = 0; k < fast::lanes; ++k)
        {
            const float nearest = (float) std::sin ((double) x[k]);
            mismatches += sameBits (fast::sinNearest (x[k]), nearest) ? 0 : 1;
            mismatches += sameBits (together[k], nearest) ? 0 : 1;
        }
    }
    EXPECT_EQ (mismatches, 0);
}

// The four-wide floor and ceiling give the library's wherever delay
// positions fall: whole numbers, just either side of them, halves, and both
// signs.
TEST (FloatMath, FourWideFloorAndCeilingMatchTheLibrary)
{
    std::vector<double> values { 0.0,
                                 -0.0,
                                 0.5,
                                 -0.5,
                                 1.5,
                                 -1.5,
                                 2.5,
                                 -2.5,
                                 131071.0,
                                 -131072.0,
                                 std::nextafter (1.0, 0.0),
                                 std::nextafter (-1.0, 0.0),
                                 1.0e-300,
                                 -1.0e-300,
                                 1234567.75,
                                 -1234567.25,
                                 2147483647.0,
                                 -2147483648.0 };
    for (double v = -70000.0; v < 70000.0; v += 0.37109375 * 3.0)
        values.push_back (v);
    while (values.size() % fast::doubleLanes != 0)
        values.push_back (0.0);

    for (size_t i = 0; i < values.size(); i += fast::doubleLanes)
    {
        fast::FourDoubles x;
        std::memcpy (&x, values.data() + i, sizeof (x));
        const auto below = fast::floorOf (x);
        const auto above = fast::ceilOf (x);
        for (int lane = 0; lane < fast::doubleLanes; ++lane)
        {
            ASSERT_EQ (below[lane], std::floor (values[i + (size_t) lane])) << values[i + (size_t) lane];
            ASSERT_EQ (above[lane], std::ceil (values[i + (size_t) lane])) << values[i + (size_t) lane];
        }
    }
}
