// Every factory patch rendered through the whole processor: it must sound,
// stay finite and inside the output's range, and differ from every other.

#include <processor/PluginProcessor.h>
#include <presets/Presets.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Two seconds at 48 kHz: 96000 samples. The loop below runs while start < 96000, so it takes 188
// blocks of 512 and really renders 96256 samples per channel (the last block starts at 95744).
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int renderSamples = 2 * 48000;
// A sample is kept when its index from the start of the render is a multiple of 7, counted the
// same way on both channels. Element i of any two renders therefore stands for the same channel
// and sample, which the pairwise comparison relies on.
constexpr int keepEvery = 7; // the renders are compared on a sparse subset of samples

// Only these two layouts get the phrase; every other patch renders with an empty MidiBuffer each
// block.
bool isPlayedFromKeys (presets::PatchLayout layout)
{
    return layout == presets::PatchLayout::Keys || layout == presets::PatchLayout::SpectralVoice;
}

// A short phrase for the patches that wait for keys; the others run by themselves.
void addNotes (juce::MidiBuffer& midi, int blockStart, int numSamples)
{
    struct Note
    {
        int number;
        double on, off;
    };
    // Times are in seconds and every note ends by 1.9 s, so each note-on inside the render is
    // followed by its note-off.
    const Note phrase[] = { { 60, 0.0, 0.4 }, { 67, 0.5, 0.9 }, { 72, 1.0, 1.6 }, { 55, 1.7, 1.9 } };

    auto inBlock = [&] (double seconds)
    {
        // A time maps to the block holding its sample, and the event goes at offset 0 of that
        // block. For example, 0.5 s is sample 24000, which falls in the block starting at 23552
        // (46 × 512), so the note sounds from 23552.
        const auto sample = (int) (seconds * sampleRate);
        return sample >= blockStart && sample < blockStart + numSamples;
    };

    for (const auto& n : phrase)
    {
        if (inBlock (n.on))
            midi.addEvent (juce::MidiMessage::noteOn (1, n.number, (juce::uint8) 100), 0);
        if (inBlock (n.off))
            midi.addEvent (juce::MidiMessage::noteOff (1, n.number), 0);
    }
}

struct Render
{
    juce::String name;
    bool finite = true;
    float peak = 0.0f;
    std::vector<float> sparse;
};

Render renderPatch (int index)
{
    const auto& def = presets::factory()[(size_t) index];
    Render r;
    r.name = def.name;
    r.sparse.reserve ((size_t) (2 * renderSamples / keepEvery + 2));

    // A new processor for each patch, prepared before the preset is applied, so nothing left over
    // from one render can reach the next.
    VelunkProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.applyPreset (index);

    // The buffer is never cleared by the test, so each block goes into processBlock holding the
    // previous block's output.
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < renderSamples; start += blockSize)
    {
        // A fresh MidiBuffer each block, so an event is sent only in the block its time falls in.
        juce::MidiBuffer midi;
        if (isPlayedFromKeys (def.layout))
            addNotes (midi, start, blockSize);
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* x = buffer.getReadPointer (ch);
            for (int i = 0; i < blockSize; ++i)
            {
                // A non-finite sample fails the render and is kept out of the peak, but it is
                // still stored in the sparse copy.
                if (! std::isfinite (x[i]))
                    r.finite = false;
                else
                    r.peak = std::max (r.peak, std::abs (x[i]));
                if ((start + i) % keepEvery == 0)
                    r.sparse.push_back (x[i]);
            }
        }
    }
    return r;
}

TEST (FactoryPatchRender, EverySoundsWithinRangeAndNoTwoAlike)
{
    const int count = (int) presets::factory().size();
    std::vector<Render> renders;
    renders.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        renders.push_back (renderPatch (i));
        const auto& r = renders.back();
        EXPECT_TRUE (r.finite) << i << " " << r.name;
        EXPECT_GT (r.peak, 0.001f) << i << " " << r.name << " is silent";
        EXPECT_LE (r.peak, 1.0f) << i << " " << r.name;
    }

    // Every pair is compared once. Two renders count as different as soon as one kept sample
    // differs by more than 1e-4, and the scan stops at that point.
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b)
        {
            const auto& x = renders[(size_t) a].sparse;
            const auto& y = renders[(size_t) b].sparse;
            bool differ = false;
            for (size_t i = 0; i < x.size() && ! differ; ++i)
                differ = std::abs (x[i] - y[i]) > 1.0e-4f;
            EXPECT_TRUE (differ) << renders[(size_t) a].name << " renders like " << renders[(size_t) b].name;
        }
}

} // namespace
