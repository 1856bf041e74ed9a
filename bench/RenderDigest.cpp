// Prints a digest of the samples every factory program renders, of a few
// seeded random patches and of every module kind on its own, so that a change
// meant to leave the sound alone (a block loop split into steps, a tidier
// formula) can be checked against the build before it with one command:
//
//     diff <(OLD/bench/velunk_render_digest) <(build/bench/velunk_render_digest)
//
// Everything is fixed: 48 kHz in blocks of 512, the same length. The patches
// play in a new processor each, the same notes (note k starts at k × 0.5 s,
// lasts 0.3 s, walks a fixed melody over two octaves at varied velocities).
// The patches leave many of a module's settings and paths unplayed, so each
// kind also plays alone (its first instance): every input fed a signal of its
// port's kind, the same notes played into it where it hears notes (the
// Translator takes them as from MIDI, the Contact Plate as touches on its
// pads), and every quarter second its knobs set anew and its jacks patched or
// not, from a seeded draw. One line per patch and per kind (its digest, and
// its peak so that a silent one shows), then the digest of all.
//
//     velunk_render_digest [--seconds S]

#include <frame/ModuleKinds.h>
#include <modules/Bridge.h>
#include <modules/ContactPlate.h>
#include <modules/Translator.h>
#include <panels/ContactPlatePanel.h>
#include <processor/PluginProcessor.h>
#include <presets/Presets.h>

#include "Fnv1a.h"
#include "NoteScore.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using velunk::Module;
using velunk::Port;
using velunk::test::Fnv1a;

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int caseSlots = 24;
constexpr int rollSeeds[] = { 1, 2, 3, 42, 2024, -77 };
constexpr int moduleSeed = 90210;
constexpr int blocksPerDraw = 24; // a quarter second

constexpr int lowestNote = 48;

int noteAt (int k)
{
    return lowestNote + (k * 7) % 24;
}

juce::uint8 velocityAt (int k)
{
    return (juce::uint8) (40 + (k * 29) % 88);
}

constexpr velunk::bench::NoteScore score { rate, 0.5, 0.3, noteAt, velocityAt };

struct Render
{
    uint64_t digest;
    float peak;
};

// Digests samples bit for bit and takes them into the peak (infinite once
// one is not finite).
void addSamples (Fnv1a& digest, float& peak, const float* samples, int n)
{
    digest.add (samples, sizeof (float) * (size_t) n);
    for (int i = 0; i < n; ++i)
        peak = std::isfinite (samples[i]) ? juce::jmax (peak, std::abs (samples[i])) : INFINITY;
}

// Plays the notes through a prepared processor and digests both channels'
// samples, bit for bit.
Render play (VelunkProcessor& processor, double seconds)
{
    Fnv1a digest;
    float peak = 0.0f;
    score.play (processor, seconds, block,
                [&] (const juce::AudioBuffer<float>& buffer, int n)
                {
                    for (int channel = 0; channel < 2; ++channel)
                        addSamples (digest, peak, buffer.getReadPointer (channel), n);
                });
    return { digest.value, peak };
}

// A signal of the port's kind at an absolute sample index, different for
// each port: a sine on audio jacks, a slow triangle from -5 to 10 V on
// control jacks, a 10 V pulse train on pulse jacks.
float inputAt (Port::Kind kind, int port, int64_t t)
{
    const auto seconds = (double) t / rate;
    switch (kind)
    {
        case Port::audio:
            return 5.0f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * (port + 1) * seconds);
        case Port::pulse:
            return (t % (3000 + 1100 * port)) < 900 ? 10.0f : 0.0f;
        case Port::cv:
        default:
        {
            const auto period = 0.7 + 0.45 * port;
            const auto phase = std::fmod (seconds, period) / period;
            return (float) (-5.0 + 15.0 * (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase));
        }
    }
}

// The module's knobs: the parameters its key owns, its channels' and lanes'
// included (envA1.attack, seqA.s1), as the pool's keys say.
std::vector<juce::RangedAudioParameter*> knobsOf (VelunkProcessor& processor, const juce::String& key)
{
    std::vector<juce::RangedAudioParameter*> knobs;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (velunk::kinds::ownerOfParameter (ranged->getParameterID()) == key)
                knobs.push_back (ranged);
    return knobs;
}

// Sets every knob to a drawn value and patches each jack or not (four in five
// patched); an unpatched input reads 0, as the patch graph leaves it.
void drawSettings (Module& module, const std::vector<juce::RangedAudioParameter*>& knobs, juce::Random& random)
{
    for (auto* knob : knobs)
        knob->setValueNotifyingHost (random.nextFloat());
    for (auto& port : module.inputs)
    {
        port.patched = random.nextInt (5) != 0;
        if (! port.patched)
            std::fill (port.buffer.begin(), port.buffer.end(), 0.0f);
    }
    for (auto& port : module.outputs)
        port.patched = random.nextInt (5) != 0;
}

// Plays the score's notes that fall into a block into a module that hears
// notes, all before the block, as the processor applies a block's MIDI: the
// Translator as note-ons and note-offs, the Contact Plate as a touch on a pad
// (the note's place above the lowest, wrapped into the pads) pressed as hard
// as the note is struck. Other kinds hear none.
void playNotes (Module& module, int64_t start, int count)
{
    auto* translator = dynamic_cast<velunk::Translator*> (&module);
    auto* plate = dynamic_cast<velunk::ContactPlate*> (&module);
    if (translator == nullptr && plate == nullptr)
        return;

    juce::MidiBuffer midi;
    score.addEvents (midi, start, count);
    for (const auto event : midi)
    {
        const auto message = event.getMessage();
        const auto velocity = (float) message.getVelocity() / 127.0f;
        if (translator != nullptr && message.isNoteOn())
            translator->noteOn (message.getNoteNumber(), velocity);
        else if (translator != nullptr && message.isNoteOff())
            translator->noteOff (message.getNoteNumber());
        else if (message.isNoteOn())
            plate->press ((message.getNoteNumber() - lowestNote) % velunk::ContactPlatePanel::numPads, velocity);
        else if (message.isNoteOff())
            plate->release();
    }
}

// Plays one module alone and digests its patched outputs, bit for bit.
Render playAlone (VelunkProcessor& processor, Module& module, const juce::String& key, double seconds)
{
    const auto knobs = knobsOf (processor, key);
    juce::Random random (moduleSeed);
    module.prepare (rate, block);
    Fnv1a digest;
    float peak = 0.0f;

    const auto total = score.sampleAt (seconds);
    int blockIndex = 0;
    for (int64_t done = 0; done < total; done += block, ++blockIndex)
    {
        const auto n = (int) juce::jmin ((int64_t) block, total - done);
        if (blockIndex % blocksPerDraw == 0)
            drawSettings (module, knobs, random);

        for (size_t port = 0; port < module.inputs.size(); ++port)
        {
            auto& input = module.inputs[port];
            if (input.patched)
                for (int i = 0; i < n; ++i)
                    input.buffer[(size_t) i] = inputAt (input.kind, (int) port, done + i);
        }

        playNotes (module, done, n);
        module.process (n);

        for (const auto& output : module.outputs)
            if (output.patched)
                addSamples (digest, peak, output.buffer.data(), n);
        // The Bridge plays into its stereo bus rather than into jacks.
        if (auto* bridge = dynamic_cast<velunk::Bridge*> (&module))
            for (const auto* bus : { &bridge->left, &bridge->right })
                addSamples (digest, peak, bus->data(), n);
    }
    return { digest.value, peak };
}

void print (Fnv1a& total, const char* what, const juce::String& name, const Render& r)
{
    total.add (r.digest);
    std::printf ("%-14s %016llx  peak %.6f  %s\n", what, (unsigned long long) r.digest, (double) r.peak,
                 name.toRawUTF8());
}

int usage()
{
    std::fprintf (stderr, "usage: velunk_render_digest [--seconds S]\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 6.0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof (argv[++i]);
        else
            return usage();
    }
    if (! (seconds > 0.0 && seconds <= 600.0))
        return usage();

    juce::ScopedJuceInitialiser_GUI juce;
    Fnv1a total;
    char what[32];

    const auto& programs = presets::factory();
    for (size_t index = 0; index < programs.size(); ++index)
    {
        VelunkProcessor processor;
        processor.prepareToPlay (rate, block);
        // Applied even to program 0: a fresh processor holds the default patch.
        processor.applyPreset ((int) index);
        std::snprintf (what, sizeof (what), "program %3d", (int) index);
        print (total, what, programs[index].name, play (processor, seconds));
    }

    for (const int seed : rollSeeds)
    {
        VelunkProcessor processor;
        processor.prepareToPlay (rate, block);
        processor.setCaseSize (caseSlots);
        const auto name = processor.randomizePatch (seed, false);
        std::snprintf (what, sizeof (what), "roll %d", seed);
        print (total, what, name, play (processor, seconds));
    }

    {
        VelunkProcessor processor;
        for (const auto& kind : velunk::kinds::table)
        {
            const auto key = velunk::kinds::moduleKey (kind, 0);
            auto& module = *processor.graph.modules[(size_t) velunk::kinds::firstIndex (kind)];
            std::snprintf (what, sizeof (what), "module %s", kind.code);
            print (total, what, kind.title, playAlone (processor, module, key, seconds));
        }
    }

    std::printf ("total          %016llx\n", (unsigned long long) total.value);
    return 0;
}
