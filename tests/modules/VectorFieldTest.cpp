/*
 * Tests a four-source surround panner. Each source has an audio input and X and Y CV inputs, and
 * is spread over four outputs (front left, front right, rear left, rear right) by gains that
 * depend on its position. A source sits on a circle set by its radius, start angle, rate and
 * direction parameters. Its CVs offset that position, which is clamped to the square from −1 to 1,
 * and the module publishes it in posX and posY along with a level in lamps. FieldRig owns a
 * parameter Host and a VectorField with the "rtrA" prefix, and sets every source level to 10
 * before any test runs.
 */
#include "PatchRig.h"

#include <modules/VectorField.h>

#include <gtest/gtest.h>

using namespace velunk;
using namespace velunk::patchrig;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// Tests set parameters first and then call prepare, which puts each source back at its start
// angle.
struct FieldRig
{
    FieldRig()
    {
        for (int s = 1; s <= 4; ++s)
            host.set ("rtrA" + juce::String (s) + ".level", 10.0f);
    }

    void set (int source, const char* suffix, float v) { host.set ("rtrA" + juce::String (source) + suffix, v); }
    void prepare() { field.prepare (rate, block); }

    Host host;
    VectorField field { host.params, "rtrA" };
};

// The four corner gains of a source at (x, y), normalised to constant power.
std::array<double, 4> expectedGains (double x, double y)
{
    const double cx[4] = { -1, 1, -1, 1 }, cy[4] = { 1, 1, -1, -1 };
    std::array<double, 4> g {};
    double sum = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        g[(size_t) k] = 1.0 / ((x - cx[k]) * (x - cx[k]) + (y - cy[k]) * (y - cy[k]) + 0.35);
        sum += g[(size_t) k] * g[(size_t) k];
    }
    for (auto& v : g)
        v /= std::sqrt (sum);
    return g;
}
} // namespace

TEST (VectorField, GainsAtTheCornersAndTheCentre)
{
    // Radius 0 puts a source at the centre; the axis CVs push it into a corner.
    struct Case
    {
        const char* name;
        float xcv, ycv;
        double g[4]; // frontL, frontR, rearL, rearR, before normalising
    };
    // The squared distance from a corner to itself, to a neighbouring corner and to the opposite
    // corner is 0, 4 and 8, each plus 0.35.
    const double near = 1.0 / 0.35, side = 1.0 / 4.35, far = 1.0 / 8.35;
    const Case cases[] = {
        { "centre", 0.0f, 0.0f, { 1, 1, 1, 1 } },
        { "front left", -10.0f, 10.0f, { near, side, side, far } },
        { "front right", 10.0f, 10.0f, { side, near, far, side } },
        { "rear left", -10.0f, -10.0f, { side, far, near, side } },
        { "rear right", 25.0f, -25.0f, { far, side, side, near } }, // clamped at the edge
    };

    // Only sources 1 and 4 are tested. Inputs source − 1, 3 + source and 7 + source are that
    // source's audio, X CV and Y CV.
    for (int source = 1; source <= 4; source += 3) // first and last source
        for (const auto& k : cases)
        {
            SCOPED_TRACE (juce::String (k.name) + " source " + juce::String (source));
            FieldRig rig;
            rig.set (source, ".radius", 0.0f);
            rig.prepare();
            // 4800 samples is 0.1 s, which holds 48 whole cycles of 480 Hz.
            const auto out = render (rig.field, 4800, block,
                                     { { source - 1, sine (480.0, 1.0, rate) },
                                       { 3 + source, constant (k.xcv) },
                                       { 7 + source, constant (k.ycv) } });
            // Applies the same constant-power scaling as expectedGains.
            double norm = 0.0;
            for (double g : k.g)
                norm += g * g;
            norm = 1.0 / std::sqrt (norm);
            for (size_t o = 0; o < 4; ++o)
                EXPECT_NEAR (amplitudeAt (out[o], 0, 4800, 480.0, rate), k.g[o] * norm, 1e-3) << "output " << o;
        }
}

TEST (VectorField, StartAngleRotationAndDirection)
{
    struct Case
    {
        const char* name;
        float angle, rate;
        bool reverse;
        double seconds; // rendered before reading the position
        double x, y;
    };
    // The angle counts tenths of a turn and the rate counts turns per second. For example,
    // starting at 2.5 and turning at 2 turns/s reversed for 0.125 s goes a quarter turn back, from
    // front to right.
    const Case cases[] = {
        { "start angle 0 is right", 0.0f, 0.0f, false, 0.1, 1.0, 0.0 },
        { "quarter turn is front centre", 2.5f, 0.0f, false, 0.1, 0.0, 1.0 },
        { "half turn is left", 5.0f, 0.0f, false, 0.1, -1.0, 0.0 },
        { "one turn a second, a quarter second on", 0.0f, 1.0f, false, 0.25, 0.0, 1.0 },
        { "reversed", 0.0f, 1.0f, true, 0.25, 0.0, -1.0 },
        { "two turns a second, reversed, from the front", 2.5f, 2.0f, true, 0.125, 1.0, 0.0 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        FieldRig rig;
        // Radius 10 puts the source on the unit circle.
        rig.set (2, ".radius", 10.0f);
        rig.set (2, ".angle", k.angle);
        rig.set (2, ".rate", k.rate);
        rig.set (2, ".dir", k.reverse ? 1.0f : 0.0f);
        rig.prepare();
        // Source 2's input is 1 V DC, so with level 10 each output equals its gain.
        const auto out = render (rig.field, (int64_t) std::lround (k.seconds * rate), block,
                                 { { 1, constant (1.0f) } });
        // The float phase drifts by a few parts in ten thousand over many samples.
        EXPECT_NEAR (rig.field.posX[1].load(), k.x, 5e-3);
        EXPECT_NEAR (rig.field.posY[1].load(), k.y, 5e-3);

        // The outputs carry the gains of that position.
        const auto g = expectedGains (rig.field.posX[1].load(), rig.field.posY[1].load());
        for (size_t o = 0; o < 4; ++o)
            EXPECT_NEAR (out[o].back(), g[o], 1e-4);

        // prepare sends the source back to its start angle.
        rig.prepare();
        // The tolerance below widens with rate because even this one sample moves a rotating
        // source.
        render (rig.field, 1, 1, { { 1, constant (1.0f) } });
        const double start = juce::MathConstants<double>::twoPi * k.angle * 0.1;
        EXPECT_NEAR (rig.field.posX[1].load(), std::cos (start), 2e-3 + k.rate * 1e-3);
    }
}

TEST (VectorField, PowerStaysConstantWhileSourcesMove)
{
    FieldRig rig;
    rig.set (1, ".rate", 3.0f);
    rig.set (1, ".radius", 8.0f);
    rig.set (1, ".level", 6.0f);
    rig.prepare();
    // A DC source, rotating and pushed about by a slow CV: at every sample the
    // squares of the four outputs add up to the squared level.
    const auto out = render (rig.field, 24000, 100,
                             { { 0, constant (2.0f) }, { 4, sine (1.3, 7.0, rate) }, { 8, sine (0.7, 4.0, rate) } });
    for (size_t i = 0; i < out[0].size(); i += 37)
    {
        // Level 6 on a 2 V source gives amplitude 1.2. Its square, 1.44, is the sum of the squared
        // outputs at any position.
        const double power = (double) out[0][i] * out[0][i] + (double) out[1][i] * out[1][i]
                           + (double) out[2][i] * out[2][i] + (double) out[3][i] * out[3][i];
        ASSERT_NEAR (power, 1.2 * 1.2, 1e-4) << i;
    }
    // The lamp reads a quarter of that amplitude, 0.3.
    EXPECT_NEAR (rig.field.lamps[0].load(), 0.25 * 1.2, 1e-6);
}

TEST (VectorField, CvPushesByTheFieldWidthAndClampsAtTheEdge)
{
    FieldRig rig;
    rig.set (3, ".radius", 5.0f); // start angle 5: x = -0.5, y = 0
    rig.prepare();
    // +10 V on source 3's X CV moves x by 1, from −0.5 to 0.5.
    render (rig.field, block, block, { { 2, constant (1.0f) }, { 6, constant (10.0f) } });
    EXPECT_NEAR (rig.field.posX[2].load(), 0.5, 1e-5);
    // ±30 V would push far past the edge, so both axes clamp at ±1.
    render (rig.field, block, block, { { 2, constant (1.0f) }, { 6, constant (30.0f) }, { 10, constant (-30.0f) } });
    EXPECT_FLOAT_EQ (rig.field.posX[2].load(), 1.0f);
    EXPECT_FLOAT_EQ (rig.field.posY[2].load(), -1.0f);
    // A NaN voltage lands on an edge rather than in the outputs.
    render (rig.field, block, block, { { 2, constant (1.0f) }, { 6, constant (std::nanf ("")) } });
    EXPECT_FLOAT_EQ (rig.field.posX[2].load(), -1.0f);
    EXPECT_TRUE (std::isfinite (rig.field.outputs[0].buffer[0]));
}

TEST (VectorField, EmptyBlockZeroesDisplaysAndLeavesOutputs)
{
    FieldRig rig;
    rig.prepare();
    render (rig.field, block, block, { { 0, constant (1.0f) } });
    EXPECT_GT (rig.field.lamps[0].load(), 0.0f);
    const float before = rig.field.outputs[0].buffer[5];
    // An empty block clears every lamp and position but leaves the output buffers as they were.
    rig.field.process (0);
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ (rig.field.lamps[(size_t) s].load(), 0.0f);
        EXPECT_EQ (rig.field.posX[(size_t) s].load(), 0.0f);
        EXPECT_EQ (rig.field.posY[(size_t) s].load(), 0.0f);
    }
    EXPECT_EQ (rig.field.outputs[0].buffer[5], before);

    Host host;
    VectorField unprepared (host.params, "rtrB");
    // Never prepared: process must return normally with 512 samples, and the lamp stays at 0.
    unprepared.process (512);
    EXPECT_EQ (unprepared.lamps[0].load(), 0.0f);
}
