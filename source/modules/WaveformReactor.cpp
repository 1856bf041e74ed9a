#include "WaveformReactor.h"

#include "FloatMath.h"
#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <algorithm>
#include <cmath>

namespace velunk
{

namespace
{
enum ModDest
{
    destOff = 0,
    destPitch = 1,
    destTimbre = 2,
    destAmp = 3
};

// Polynomial correction that takes the step out of a discontinuity at phase 0.
inline float blep (float x, float dt) noexcept
{
    if (x < dt)
    {
        const float u = x / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (x > 1.0f - dt)
    {
        const float u = (x - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

inline float wrap (float p) noexcept
{
    return p >= 1.0f ? p - 1.0f : p;
}
} // namespace

WaveformReactor::WaveformReactor (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::osc::inputs);
    addOutputs (ports::osc::outputs);

    coarseParam = params.getRawParameterValue (key + ".coarse");
    fineParam = params.getRawParameterValue (key + ".fine");
    transposeParam = params.getRawParameterValue (key + ".transpose");
    timbreParam = params.getRawParameterValue (key + ".timbre");
    symParam = params.getRawParameterValue (key + ".sym");
    orderParam = params.getRawParameterValue (key + ".order");
    modFreqParam = params.getRawParameterValue (key + ".modfreq");
    modWaveParam = params.getRawParameterValue (key + ".modwave");
    modDestParam = params.getRawParameterValue (key + ".moddest");
    modIndexParam = params.getRawParameterValue (key + ".modindex");
}

void WaveformReactor::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);

    decimator.reset(); // the phases keep running
}

void WaveformReactor::restart() noexcept
{
    phase = 0.0f;
    modPhase = 0.0f;
}

float WaveformReactor::modWaveform (int shape, float t, float dt) noexcept
{
    switch (shape)
    {
        case 1:
            return t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
        case 2:
            return (2.0f * t - 1.0f) - blep (t, dt);
        case 3:
        {
            float shifted = t + 0.5f;
            shifted -= std::floor (shifted);
            return (t < 0.5f ? 1.0f : -1.0f) + blep (t, dt) - blep (shifted, dt);
        }
        default:
            return std::sin (juce::MathConstants<float>::twoPi * t);
    }
}

void WaveformReactor::process (int numSamples)
{
    render (numSamples);
}

namespace
{
// The block goes in chunks. A chunk's phases come from two serial
// recurrences (the modulation's phase and the main one), its output from
// a third (the decimator); the next chunk's phases are made in the same
// loop as this chunk's output, so the recurrences overlap.
constexpr int chunkSize = 128;

struct Phases
{
    float mod[chunkSize], inc[chunkSize], p1[chunkSize], p2[chunkSize];
    int count = 0;
};

// A chunk's samples rounded up to whole vectors; the spare lanes hold 0.
inline int paddedOf (int count) noexcept
{
    return juce::jmin (chunkSize, (count + dsp::fast::lanes - 1) / dsp::fast::lanes * dsp::fast::lanes);
}

// The phases of a block's chunks, with what they read and the values that
// run from one chunk to the next.
struct PhaseRun
{
    float coarse, transposeOctaves, fMax, dt, modInc, modIndex;
    int shape, dest;
    // The modulation oscillator's value is needed for its output, for its
    // destination, and for the lamp (the block's last one).
    bool modulationNeeded;
    const float* pitchIn;
    Port& modPort;

    // The two phases live in locals for the block: as members they went
    // through memory on every step, since the chunks' stores might alias them.
    float mainPhase, modulationPhase;

    // The pitch input mostly holds still: the exponential is taken again
    // only when it moves.
    bool havePitch = false;
    float lastPitch = 0.0f, lastFrequency = 0.0f;

    // The modulation's last value.
    float m = 0.0f;

    // The pitch needs the modulation's waveform first; otherwise the two
    // phases run in one loop and the waveform follows.
    bool pitchModulated() const noexcept { return dest == destPitch; }

    // One sample of the modulation oscillator's phase.
    void modulationStep (Phases& ch, int j) noexcept
    {
        modulationPhase = wrap (modulationPhase + modInc);
        ch.mod[j] = modulationPhase;
    }

    // The modulation oscillator's waveform from its phases, and everything
    // made of it but the pitch.
    void modulationShape (Phases& ch, int start) noexcept
    {
        namespace fast = dsp::fast;
        const int count = ch.count;
        if (count < 1)
            return;
        const int padded = paddedOf (count);
        float* mod = ch.mod;

        std::fill (mod + count, mod + padded, 0.0f);
        if (modulationNeeded)
        {
            // A sine that bends the pitch keeps the library's sine: the
            // phase sums the frequency, and with it any bias of a faster form.
            if (shape == 1 || shape == 2 || shape == 3 || dest == destPitch)
                for (int j = 0; j < count; ++j)
                    mod[j] = WaveformReactor::modWaveform (shape, mod[j], modInc);
            else
                for (int j = 0; j < padded; j += fast::lanes)
                    fast::store (mod + j, fast::sin (juce::MathConstants<float>::twoPi * fast::load (mod + j)));

            if (modPort.patched)
                for (int j = 0; j < count; ++j)
                    modPort.buffer[(size_t) (start + j)] = 5.0f * mod[j];
            m = mod[count - 1];
        }
        else
        {
            m = WaveformReactor::modWaveform (shape, mod[count - 1], modInc);
        }
    }

    // A chunk's phase increments (half a sample's, as the core runs at twice
    // the rate) at the frequency of the pitch input. They are made in a pass
    // of their own, apart from the phase's recurrence, which then waits on
    // nothing but its own additions.
    void incrementsOf (Phases& ch, int start) noexcept
    {
        for (int j = 0; j < ch.count; ++j)
        {
            const float pitch = pitchIn[start + j];
            if (! havePitch || ! (pitch == lastPitch))
            {
                lastFrequency = coarse * std::exp2 (pitch / dsp::voltsPerOctave + transposeOctaves);
                lastPitch = pitch;
                havePitch = true;
            }

            float f = lastFrequency;
            if (dest == destPitch)
                f *= std::exp2 (0.2f * ch.mod[j] * modIndex);

            // A NaN frequency falls to the bottom of the range rather than into the phase.
            ch.inc[j] = dsp::clampSafe (f, 0.01f, fMax) * dt * 0.5f;
        }
    }

    // One sample of the main phase: two steps.
    void phaseStep (Phases& ch, int j) noexcept
    {
        const float inc = ch.inc[j];
        const float first = wrap (mainPhase + inc);
        mainPhase = wrap (first + inc);
        ch.p1[j] = first;
        ch.p2[j] = mainPhase;
    }

    static void padPhases (Phases& ch) noexcept
    {
        const int padded = paddedOf (ch.count);
        std::fill (ch.p1 + ch.count, ch.p1 + padded, 0.0f);
        std::fill (ch.p2 + ch.count, ch.p2 + padded, 0.0f);
    }

    // A chunk's phases on their own.
    void phasesOf (Phases& ch, int start) noexcept
    {
        if (pitchModulated())
        {
            for (int j = 0; j < ch.count; ++j)
                modulationStep (ch, j);
            modulationShape (ch, start);
            incrementsOf (ch, start);
            for (int j = 0; j < ch.count; ++j)
                phaseStep (ch, j);
        }
        else
        {
            incrementsOf (ch, start);
            for (int j = 0; j < ch.count; ++j)
            {
                modulationStep (ch, j);
                phaseStep (ch, j);
            }
            modulationShape (ch, start);
        }
        padPhases (ch);
    }

    // The next chunk's phases in the same loop as this chunk's decimated
    // output, from the folded pairs in its p1 and p2.
    void phasesBesideOutput (Phases& next, int nextStart, const Phases& ch, dsp::HalfBandDecimator::Paired& filter,
                             float* finalOut) noexcept
    {
        const float* p1 = ch.p1;
        const float* p2 = ch.p2;
        if (pitchModulated())
        {
            for (int j = 0; j < next.count; ++j)
                modulationStep (next, j);
            modulationShape (next, nextStart);
        }
        incrementsOf (next, nextStart);
        int j = 0;
        for (; j < next.count; ++j)
        {
            finalOut[j] = 5.0f * filter.process (p1[j], p2[j]);
            if (! pitchModulated())
                modulationStep (next, j);
            phaseStep (next, j);
        }
        for (; j < ch.count; ++j)
            finalOut[j] = 5.0f * filter.process (p1[j], p2[j]);
        if (! pitchModulated())
            modulationShape (next, nextStart);
        padPhases (next);
    }
};

// The fold's depth and gain for a chunk's count samples, eight at a time
// where a whole eight is there to read (the compiler leaves the clamp and
// the division scalar); the same operations in the same order as the tail's.
inline void foldShape (const float* timbreIn, const float* mod, int count, float timbreKnob, float modIndex, int dest,
                       float gain, float* depth, float* amp) noexcept
{
    namespace fast = dsp::fast;
    const int padded = paddedOf (count);
    const float ampScale = 0.05f * modIndex;
    const int whole = count / fast::lanes * fast::lanes;
    for (int j = 0; j < whole; j += fast::lanes)
    {
        auto v = fast::load (timbreIn + j) + timbreKnob;
        if (dest == destTimbre)
            v += fast::load (mod + j) * modIndex;
        // NaN fails the first test and lands on 0, as the clamp has it.
        v = fast::select (v >= 0.0f, fast::select (v > 10.0f, fast::broadcast (10.0f), v), fast::Floats {});
        fast::store (depth + j, v / 10.0f * gain + 0.35f);
        fast::store (amp + j,
                     dest == destAmp ? 1.0f - ampScale * (1.0f - fast::load (mod + j)) : fast::broadcast (1.0f));
    }
    for (int j = whole; j < count; ++j)
    {
        float v = timbreIn[j] + timbreKnob;
        if (dest == destTimbre)
            v += mod[j] * modIndex;
        depth[j] = dsp::clampSafe (v, 0.0f, 10.0f) / 10.0f * gain + 0.35f;
        amp[j] = dest == destAmp ? 1.0f - ampScale * (1.0f - mod[j]) : 1.0f;
    }
    std::fill (depth + count, depth + padded, 0.0f);
    std::fill (amp + count, amp + padded, 0.0f);
}

// The sine core and its fold, eight samples at a time; the folded pair
// overwrites the phases. The fold multiplies the core's error by up to
// 3.35 π: some ten float steps, still near −120 dB. sineOut is null when
// nobody takes the sine.
inline void sineAndFold (Phases& ch, const float* depth, const float* amp, float sym, bool folded,
                         float* sineOut) noexcept
{
    namespace fast = dsp::fast;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const int count = ch.count;
    const int padded = paddedOf (count);
    for (int j = 0; j < padded; j += fast::lanes)
    {
        const auto s2 = fast::sin (twoPi * fast::load (ch.p2 + j));
        if (sineOut != nullptr)
        {
            float sine[fast::lanes];
            fast::store (sine, 5.0f * s2);
            std::copy_n (sine, juce::jmin (fast::lanes, count - j), sineOut + j);
        }
        if (folded)
        {
            const auto d = fast::load (depth + j) * juce::MathConstants<float>::pi;
            const auto a = fast::load (amp + j);
            const auto s1 = fast::sin (twoPi * fast::load (ch.p1 + j));
            fast::store (ch.p1 + j, a * fast::sin (d * s1 + sym));
            fast::store (ch.p2 + j, a * fast::sin (d * s2 + sym));
        }
    }
}

// The fold's knobs as the block began.
struct FoldKnobs
{
    float timbre, modIndex;
    int dest;
    float gain, sym;
};

// Where a block's chunks go: the folded output, made only when someone
// takes it, and the sine, when patched.
struct ChunkOutputs
{
    bool folded;
    float* foldedOut;
    bool sinePatched;
    float* sineOut;
};

// The block chunk by chunk, each chunk's phases worked out the chunk before:
// a chunk nobody hears only steps the phases on; the others take the fold's
// depth and level, the sine and the fold, and the next chunk's phases beside
// the decimated output.
inline void renderChunks (PhaseRun& run, Phases (&chunks)[2], int n, const float* timbreIn, const FoldKnobs& knobs,
                          const ChunkOutputs& out, dsp::HalfBandDecimator::Paired& filter) noexcept
{
    float depth[chunkSize], amp[chunkSize];
    for (int start = 0, c = 0; start < n; start += chunkSize, c ^= 1)
    {
        auto& ch = chunks[c];
        auto& next = chunks[c ^ 1];
        const int nextStart = start + chunkSize;
        // Every chunk but the last is whole, so the next is never longer.
        next.count = juce::jlimit (0, chunkSize, n - nextStart);

        if (! out.folded && ! out.sinePatched)
        {
            run.phasesOf (next, nextStart);
            continue;
        }

        foldShape (timbreIn + start, ch.mod, ch.count, knobs.timbre, knobs.modIndex, knobs.dest, knobs.gain, depth,
                   amp);
        sineAndFold (ch, depth, amp, knobs.sym, out.folded, out.sinePatched ? out.sineOut + start : nullptr);

        if (! out.folded)
            run.phasesOf (next, nextStart);
        else
            run.phasesBesideOutput (next, nextStart, ch, filter, out.foldedOut + start);
    }
}
} // namespace

void WaveformReactor::render (int numSamples)
{
    // Knob values are clamped to their ranges so that a damaged stored value
    // (even NaN) cannot reach the phase.
    const float coarse = dsp::clampSafe (dsp::read (coarseParam, 261.63f), 27.5f, 3520.0f);
    const float semitones = dsp::clampSafe (dsp::read (transposeParam), -24.0f, 24.0f)
                          + dsp::clampSafe (dsp::read (fineParam), -1.0f, 1.0f);
    const float timbreKnob = dsp::clampSafe (dsp::read (timbreParam, 2.5f), 0.0f, 10.0f);
    const float sym = (dsp::clampSafe (dsp::read (symParam, 5.0f), 0.0f, 10.0f) - 5.0f) / 5.0f * 1.1f;
    const float gain = dsp::read (orderParam) > 0.5f ? 3.0f : 1.6f;
    const float modIndex = dsp::clampSafe (dsp::read (modIndexParam), 0.0f, 10.0f);
    const int shape = dsp::readChoice (modWaveParam);
    const int dest = dsp::readChoice (modDestParam);

    const auto sr = (float) sampleRate;
    const float dt = 1.0f / sr;
    const float modInc = dsp::clampSafe (dsp::read (modFreqParam, 5.0f), 0.05f, 1000.0f) * dt;

    const int n = blockLength (numSamples);
    if (n < 1)
    {
        lamp.store (0.5f);
        return;
    }

    const float* timbreIn = inputs[ports::osc::in::timbre].buffer.data();
    auto& finalPort = outputs[ports::osc::out::final];
    auto& sinePort = outputs[ports::osc::out::sine];
    auto& modPort = outputs[ports::osc::out::modosc];

    const bool modulates = dest == destPitch || dest == destTimbre || dest == destAmp;
    // A folded output nobody takes is not made; its decimator waits empty.
    const bool folded = finalPort.patched;
    if (! folded)
        decimator.reset();

    PhaseRun run { coarse,
                   semitones / 12.0f,
                   0.45f * sr,
                   dt,
                   modInc,
                   modIndex,
                   shape,
                   dest,
                   modPort.patched || modulates,
                   inputs[ports::osc::in::pitch].buffer.data(),
                   modPort,
                   phase,
                   modPhase };
    Phases chunks[2];

    // The first chunk's phases on their own.
    chunks[0].count = juce::jmin (chunkSize, n);
    run.phasesOf (chunks[0], 0);

    // A local copy of the decimator, its two paths side by side: the
    // output's stores cannot then touch the filter's state, which stays in
    // registers.
    dsp::HalfBandDecimator::Paired filter (decimator);

    renderChunks (run, chunks, n, timbreIn, { timbreKnob, modIndex, dest, gain, sym },
                  { folded, finalPort.buffer.data(), sinePort.patched, sinePort.buffer.data() }, filter);
    filter.storeInto (decimator);
    phase = run.mainPhase;
    modPhase = run.modulationPhase;

    // A stray non-finite value must not silence the oscillator for good.
    dsp::resetIfNotFinite (phase, 0.0f);
    dsp::resetIfNotFinite (modPhase, 0.0f);
    decimator.resetIfNotFinite();

    lamp.store ((run.m + 1.0f) * 0.5f);
}

} // namespace velunk
