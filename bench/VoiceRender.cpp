// Renders a factory program through the whole processor, played from MIDI,
// as a plug-in host would: the process's CPU time is what the side-by-side
// script (voice_vs_csound.sh) compares with Csound rendering the same voice.
//
//     velunk_voice_render [--program N] [--seconds S] [--out FILE]
//
// The notes are those of the Csound peer's score: note k starts at k × 0.5 s,
// lasts 0.25 s, has the pitch 48 + k mod 24 and velocity 100. The render runs
// at 48 kHz in blocks of 512; --out writes the stereo output as interleaved
// 32-bit floats (native byte order), for comparing renders.

#include <processor/PluginProcessor.h>
#include <presets/Presets.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double noteSpacing = 0.5;
constexpr double noteLength = 0.25;

int usage()
{
    std::fprintf (stderr, "usage: velunk_voice_render [--program N] [--seconds S] [--out FILE]\n");
    return 2;
}

// The sample at which a time in seconds falls.
int64_t sampleAt (double seconds)
{
    return (int64_t) std::llround (seconds * rate);
}

int noteAt (int k)
{
    return 48 + k % 24;
}

// Adds the score's note-ons and note-offs that fall into [start, start + length).
void addScoreEvents (juce::MidiBuffer& midi, int64_t start, int length)
{
    const int64_t end = start + length;
    const auto first = (int) (start / sampleAt (noteSpacing));
    for (int k = juce::jmax (0, first - 1);; ++k)
    {
        const auto on = sampleAt (k * noteSpacing);
        if (on >= end)
            break;
        const auto off = sampleAt (k * noteSpacing + noteLength);
        if (on >= start)
            midi.addEvent (juce::MidiMessage::noteOn (1, noteAt (k), (juce::uint8) 100), (int) (on - start));
        if (off >= start && off < end)
            midi.addEvent (juce::MidiMessage::noteOff (1, noteAt (k)), (int) (off - start));
    }
}
} // namespace

int main (int argc, char** argv)
{
    int program = 0;
    double seconds = 60.0;
    const char* outPath = nullptr;

    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp (argv[i], "--program") == 0 && hasValue)
            program = std::atoi (argv[++i]);
        else if (std::strcmp (argv[i], "--seconds") == 0 && hasValue)
            seconds = std::atof (argv[++i]);
        else if (std::strcmp (argv[i], "--out") == 0 && hasValue)
            outPath = argv[++i];
        else
            return usage();
    }

    if (program < 0 || program >= (int) presets::factory().size() || ! (seconds > 0.0 && seconds <= 3600.0))
        return usage();

    juce::ScopedJuceInitialiser_GUI juce;

    VelunkProcessor processor;
    processor.prepareToPlay (rate, block);
    // Applied even when it is the current program: a fresh processor holds
    // the default patch, not program 0.
    processor.applyPreset (program);

    std::FILE* out = nullptr;
    if (outPath != nullptr && (out = std::fopen (outPath, "wb")) == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", outPath);
        return 1;
    }

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<float> frames ((size_t) block * 2);

    const auto total = sampleAt (seconds);
    for (int64_t done = 0; done < total; done += block)
    {
        const auto n = (int) juce::jmin ((int64_t) block, total - done);
        if (n != buffer.getNumSamples())
            buffer.setSize (2, n, false, false, true);

        midi.clear();
        addScoreEvents (midi, done, n);
        processor.processBlock (buffer, midi);

        if (out != nullptr)
        {
            for (int i = 0; i < n; ++i)
            {
                frames[(size_t) (2 * i)] = buffer.getSample (0, i);
                frames[(size_t) (2 * i + 1)] = buffer.getSample (1, i);
            }
            std::fwrite (frames.data(), sizeof (float), (size_t) (2 * n), out);
        }
    }

    if (out != nullptr && std::fclose (out) != 0)
    {
        std::fprintf (stderr, "cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}
