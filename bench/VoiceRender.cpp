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

#include "NoteScore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

int usage()
{
    std::fprintf (stderr, "usage: velunk_voice_render [--program N] [--seconds S] [--out FILE]\n");
    return 2;
}

int noteAt (int k)
{
    return 48 + k % 24;
}

juce::uint8 velocityAt (int)
{
    return 100;
}

constexpr velunk::bench::NoteScore score { rate, 0.5, 0.25, noteAt, velocityAt };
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

    std::vector<float> frames ((size_t) block * 2);
    score.play (processor, seconds, block,
                [&] (const juce::AudioBuffer<float>& buffer, int n)
                {
                    if (out == nullptr)
                        return;
                    for (int i = 0; i < n; ++i)
                    {
                        frames[(size_t) (2 * i)] = buffer.getSample (0, i);
                        frames[(size_t) (2 * i + 1)] = buffer.getSample (1, i);
                    }
                    std::fwrite (frames.data(), sizeof (float), (size_t) (2 * n), out);
                });

    if (out != nullptr && std::fclose (out) != 0)
    {
        std::fprintf (stderr, "cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}
