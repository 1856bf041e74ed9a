/*
 * Checks the shared module rig and its sound measures. It builds all three constructor shapes and
 * prepares port buffers to the block size. It confirms that a parameter set through the host reads
 * back as the value the host holds it to. It also measures a known sine's frequency, amplitude and
 * RMS.
 */
#include "ModuleFixture.h"

#include <modules/Bridge.h>
#include <modules/Translator.h>
#include <modules/WaveformReactor.h>

#include <gtest/gtest.h>

using namespace velunk;

TEST (ModuleFixture, BuildsEveryConstructorShape)
{
    test::ModuleRig<Translator> midi;
    test::ModuleRig<Bridge> out;
    test::ModuleRig<WaveformReactor> osc ("osc1");
    osc.prepare (48000.0, 64);
    EXPECT_EQ (osc.out (0).size(), 64u);
    EXPECT_EQ (out.module->id, "bridge");
    EXPECT_EQ (midi.module->id, "translator");

    // 10000 reads back as 3520, so the host does not store the raw value it is given.
    osc.host.set ("osc1.coarse", 10000.0f);
    EXPECT_NEAR (osc.host.get ("osc1.coarse"), 3520.0f, 0.01f);
}

TEST (ModuleFixture, MeasuresAKnownSine)
{
    const double sr = 48000.0;
    std::vector<float> x (48000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * (double) i / sr);
    EXPECT_NEAR (test::zeroCrossingFrequency (x, sr), 441.0, 0.01);
    EXPECT_NEAR (test::goertzel (x, 441.0, sr), 0.5, 0.01);
    // 882 Hz is the sine's octave, and a pure tone must show almost nothing there.
    EXPECT_LT (test::goertzel (x, 882.0, sr), 0.01);
    EXPECT_NEAR (test::rms (x), 0.5 / std::sqrt (2.0), 1e-3);
}
