#include "VoidChamber.h"

#include "frame/Ports.h"
#include "modules/FloatMath.h"

#include <cmath>
#include <cstring>

namespace velunk
{

VoidChamber::VoidChamber (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::rev::inputs);
    addOutputs (ports::rev::outputs);

    pPre = params.getRawParameterValue (key + ".pre");
    pSize = params.getRawParameterValue (key + ".size");
    pDecay = params.getRawParameterValue (key + ".decay");
    pDamp = params.getRawParameterValue (key + ".damp");
    pDiff = params.getRawParameterValue (key + ".diff");
    pMod = params.getRawParameterValue (key + ".mod");
    pMix = params.getRawParameterValue (key + ".mix");
}

namespace
{
// A read `delay` samples behind the write index, split once into whole
// samples and a fraction so that a fixed delay costs no rounding per sample.
struct Tap
{
    int32_t back;
    float frac;
};

// The ceiling of a positive delay (the library's, without a call).
double ceilOfPositive (double delay) noexcept
{
    const auto whole = (double) (int64_t) delay;
    return whole < delay ? whole + 1.0 : whole;
}

Tap tapFor (double delay) noexcept
{
    const double whole = ceilOfPositive (delay);
    return { (int32_t) whole, (float) (whole - delay) };
}

// The block is worked in chunks of at most this many samples; each stage
// runs over a whole chunk before the next.
constexpr int chunkSize = 128;

// Copies `count` samples of a ring buffer, starting at `first` (masked), into out.
void copyRing (const float* ring, int32_t mask, int32_t first, int count, float* out) noexcept
{
    const int32_t start = first & mask;
    const int head = juce::jmin (count, mask + 1 - start);
    std::copy_n (ring + start, head, out);
    std::copy_n (ring, count - head, out + head);
}

// The Catmull-Rom read of DelayLine::read over consecutive windows: out[j]
// interpolates window[j … j + 3] at fraction f[j] (or one fraction for all).
void interpolate (const float* window, float f, int count, float* out) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        const float xm1 = window[j], x0 = window[j + 1], x1 = window[j + 2], x2 = window[j + 3];
        out[j] = x0
               + f
                     * ((x1 - xm1) * 0.5f
                        + f * ((xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2) + f * (0.5f * (x2 - xm1) + 1.5f * (x0 - x1))));
    }
}

// Reads `count` samples of a line at a fixed tap, the first with the write
// index at writeAt; none of them may be written in the meantime.
void readFixed (const DelayLine& line, int32_t writeAt, Tap tap, int count, float* out) noexcept
{
    // Straight from the ring unless the reads wrap round its end.
    const int32_t first = (writeAt - tap.back - 1) & line.mask;
    if (first + count + 3 <= line.size)
    {
        interpolate (line.data + first, tap.frac, count, out);
        return;
    }

    float window[chunkSize + 3];
    copyRing (line.data, line.mask, first, count + 3, window);
    interpolate (window, tap.frac, count, out);
}

// As interpolate, with a fraction of its own for each read.
void interpolateEach (const float* window, const float* f, int count, float* out) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        const float xm1 = window[j], x0 = window[j + 1], x1 = window[j + 2], x2 = window[j + 3];
        out[j] = x0
               + f[j]
                     * ((x1 - xm1) * 0.5f
                        + f[j]
                              * ((xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2)
                                 + f[j] * (0.5f * (x2 - xm1) + 1.5f * (x0 - x1))));
    }
}

// tapFor, four at a time, for delays between 0 and 2^31: the same whole
// part and fraction.
void tapsFor (dsp::fast::FourDoubles delay, int32_t* back, float* frac) noexcept
{
    namespace fast = dsp::fast;
    const auto whole = fast::ceilOf (delay);
    const auto wholeInts = __builtin_convertvector(whole, fast::FourInts);
    const auto fractions = __builtin_convertvector(whole - delay, fast::FourFloats);
    std::memcpy (back, &wholeInts, sizeof (wholeInts));
    std::memcpy (frac, &fractions, sizeof (fractions));
}

// As readFixed, with a tap of its own for each read. A slowly moving delay
// keeps its whole part for long runs; each run is read from one copied window.
void readMoving (const DelayLine& line, int32_t writeAt, const int32_t* back, const float* frac, int count,
                 float* out) noexcept
{
    float window[chunkSize + 3];
    for (int first = 0; first < count;)
    {
        // The run's end: eight taps at a time while all eight match (the
        // usual case, as the delay moves by a sample only every few hundred),
        // then one at a time.
        const int32_t value = back[first];
        int end = first + 1;
        for (; end + 8 <= count; end += 8)
        {
            int32_t differs = 0;
            for (int i = 0; i < 8; ++i)
                differs |= back[end + i] ^ value;
            if (differs != 0)
                break;
        }
        while (end < count && back[end] == value)
            ++end;
        const int32_t from = (writeAt + first - back[first] - 1) & line.mask;
        if (from + (end - first) + 3 <= line.size)
        {
            interpolateEach (line.data + from, frac + first, end - first, out + first);
        }
        else
        {
            copyRing (line.data, line.mask, from, end - first + 3, window);
            interpolateEach (window, frac + first, end - first, out + first);
        }
        first = end;
    }
}

// finiteOrZero, eight at a time.
dsp::fast::Floats finiteOrZero (dsp::fast::Floats v) noexcept
{
    const auto exponent = dsp::fast::bitsOf (v) & 0x7f800000u;
    return dsp::fast::select ((dsp::fast::Ints) (exponent != 0x7f800000u), v, dsp::fast::Floats {});
}

// Turns eight vectors of eight about: afterwards v[a][b] holds what v[b][a]
// held. Only moves values.
void transpose (dsp::fast::Floats* v) noexcept
{
    using dsp::fast::Floats;
    const Floats t0 = __builtin_shufflevector (v[0], v[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats t1 = __builtin_shufflevector (v[0], v[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats t2 = __builtin_shufflevector (v[2], v[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats t3 = __builtin_shufflevector (v[2], v[3], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats t4 = __builtin_shufflevector (v[4], v[5], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats t5 = __builtin_shufflevector (v[4], v[5], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats t6 = __builtin_shufflevector (v[6], v[7], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats t7 = __builtin_shufflevector (v[6], v[7], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats u0 = __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const Floats u1 = __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const Floats u2 = __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const Floats u3 = __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    const Floats u4 = __builtin_shufflevector (t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
    const Floats u5 = __builtin_shufflevector (t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
    const Floats u6 = __builtin_shufflevector (t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
    const Floats u7 = __builtin_shufflevector (t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
    v[0] = __builtin_shufflevector (u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
    v[1] = __builtin_shufflevector (u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
    v[2] = __builtin_shufflevector (u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
    v[3] = __builtin_shufflevector (u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
    v[4] = __builtin_shufflevector (u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
    v[5] = __builtin_shufflevector (u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
    v[6] = __builtin_shufflevector (u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
    v[7] = __builtin_shufflevector (u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}

// Runs an allpass over a chunk no longer than its memory, in place: no
// sample it reads is one it writes in the same chunk.
void diffuse (Allpass& allpass, float g, float* x, int count) noexcept
{
    namespace fast = dsp::fast;
    int done = 0;
    while (done < count)
    {
        const int run = juce::jmin (count - done, allpass.size - allpass.index);
        float* memory = allpass.buffer.data() + allpass.index;
        float* in = x + done;

        int j = 0;
        for (; j + fast::lanes <= run; j += fast::lanes)
        {
            const auto input = fast::load (in + j);
            const auto y = fast::load (memory + j) - g * input;
            fast::store (memory + j, finiteOrZero (input + g * y));
            fast::store (in + j, y);
        }
        for (; j < run; ++j)
        {
            const float y = memory[j] - g * in[j];
            memory[j] = dsp::finiteOrZero (in[j] + g * y);
            in[j] = y;
        }

        allpass.index += run;
        if (allpass.index >= allpass.size)
            allpass.index = 0;
        done += run;
    }
}

// Writes `count` samples into a line at its write index, each finite or 0, and advances it.
void pushAll (DelayLine& line, const float* x, int count) noexcept
{
    int done = 0;
    while (done < count)
    {
        const int run = juce::jmin (count - done, line.size - line.write);
        float* memory = line.data + line.write;
        for (int j = 0; j < run; ++j)
            memory[j] = dsp::finiteOrZero (x[done + j]);
        line.write = (line.write + run) & line.mask;
        done += run;
    }
}

// As pushAll, with the samples x × gain + add, eight at a time up to the ring's end.
void feedLine (DelayLine& line, const float* x, float gain, const float* add, int count) noexcept
{
    namespace fast = dsp::fast;
    int done = 0;
    while (done < count)
    {
        const int run = juce::jmin (count - done, line.size - line.write);
        float* memory = line.data + line.write;
        const float* in = x + done;
        const float* plus = add + done;
        int j = 0;
        for (; j + fast::lanes <= run; j += fast::lanes)
            fast::store (memory + j, finiteOrZero (fast::load (in + j) * gain + fast::load (plus + j)));
        for (; j < run; ++j)
            memory[j] = dsp::finiteOrZero (in[j] * gain + plus[j]);
        line.write = (line.write + run) & line.mask;
        done += run;
    }
}

constexpr int numLines = VoidChamber::numLines;

// Delays stay in double up to the read, so a modulated line glides
// smoothly instead of stepping by the float resolution of a large index.
double clampDelay (double d, const DelayLine& line) noexcept
{
    return dsp::clampSafe (d, 2.0, (double) (line.size - 6));
}

// The modulation's phase, which moves on every sample. A chunk's phases are
// stepped in the loop of the chunk before it, beside the damping, so that
// the two serial recurrences overlap.
struct Lfo
{
    float phase;
    float phaseStep;

    void step (float& angleOut) noexcept
    {
        phase += phaseStep;
        if (phase >= 1.0f)
            phase -= 1.0f;
        angleOut = juce::MathConstants<float>::twoPi * phase;
    }
};

// A line's read delays for a chunk: where the size glides, each sample's
// delay moves from the last block's towards this block's; lines 0 and 3 add
// their wobble.
struct LineDelays
{
    std::array<double, numLines> start {};
    std::array<double, numLines> base {};
    bool gliding = false;
    std::array<Tap, numLines> fixedTaps {};
    std::array<bool, numLines> moving {};
    float modulation[2][chunkSize];

    // The size glides once per block; within the block each line's delay
    // moves from where the last block left it to this block's length, so a
    // gliding room bends the pitch of its tail instead of stepping the read
    // position (a click) at every block boundary.
    void plan (const std::array<DelayLine, numLines>& lines, float previousSize, float size, float depth,
               double sr) noexcept
    {
        for (int k = 0; k < numLines; ++k)
        {
            const double seconds = (double) size * VoidChamber::lineSeconds[(size_t) k];
            base[(size_t) k] = seconds * sr;
            start[(size_t) k] = (double) previousSize * VoidChamber::lineSeconds[(size_t) k] * sr;
        }
        gliding = previousSize != size;

        // Unless the size glides, only lines 0 and 3 move within a block, and
        // only with some modulation depth; the others keep one read tap.
        for (int k = 0; k < numLines; ++k)
            fixedTaps[(size_t) k] = tapFor (1.0 + clampDelay (base[(size_t) k], lines[(size_t) k]));
        for (int k = 0; k < numLines; ++k)
            moving[(size_t) k] = gliding || ((k == 0 || k == 3) && depth != 0.0f);
    }
};

// The pre-delay, then the diffusers in turn, into e.
void diffuseInput (DelayLine& preDelay, Tap preTap, std::array<Allpass, VoidChamber::numDiffusers>& diffusers, float g,
                   const float* inL, const float* inR, int m, float* fed, float* e) noexcept
{
    for (int j = 0; j < m; ++j)
        fed[j] = (inL[j] + inR[j]) * 0.1f;
    pushAll (preDelay, fed, m);
    readFixed (preDelay, preDelay.write - m + 1, preTap, m, e);
    for (auto& allpass : diffusers)
        diffuse (allpass, g, e, m);
}

// The wobbles of lines 0 and 3 for a chunk's angles, eight at a time.
void wobblesOf (const float* angle, float depth, int m, float (&modulation)[2][chunkSize]) noexcept
{
    namespace fast = dsp::fast;
    for (int j = 0; j < m; j += fast::lanes)
    {
        const auto sc = fast::sinCos (fast::load (angle + j));
        fast::store (modulation[0] + j, 14.0f * depth * sc.sin);
        fast::store (modulation[1] + j, 10.0f * depth * sc.cos);
    }
}

// Line k's taps for the chunk's m samples from start in a block of n,
// four delays at a time, each as the sample's own: the spare lanes of the
// last group are worked out and left unread.
void movingTaps (const DelayLine& line, const LineDelays& delays, int k, int start, int n, int m, int32_t* back,
                 float* frac) noexcept
{
    namespace fast = dsp::fast;
    using fast::FourDoubles;
    const FourDoubles lowest = FourDoubles {} + 2.0;
    const FourDoubles highest = FourDoubles {} + (double) (line.size - 6);
    const float* wobble = k == 0 ? delays.modulation[0] : k == 3 ? delays.modulation[1] : nullptr;
    for (int j = 0; j < m; j += fast::doubleLanes)
    {
        FourDoubles d = FourDoubles {} + delays.base[(size_t) k];
        if (delays.gliding)
        {
            // Weighted so that the last sample lands exactly on this block's delay.
            const FourDoubles place = FourDoubles { 1.0, 2.0, 3.0, 4.0 } + (double) (start + j);
            const FourDoubles t = place / (double) n;
            d = delays.base[(size_t) k] * t + delays.start[(size_t) k] * (1.0 - t);
        }
        if (wobble != nullptr)
        {
            fast::FourFloats w;
            std::memcpy (&w, wobble + j, sizeof (w));
            d += __builtin_convertvector(w, FourDoubles);
        }
        // clampDelay, NaN to the lower end.
        d = d >= lowest ? d : lowest;
        d = d > highest ? highest : d;
        tapsFor (1.0 + d, back + j, frac + j);
    }
}

// Where a chunk's mixing goes: the dry inputs and the outputs from the
// chunk's start, and the dry and wet shares.
struct MixOut
{
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    float dryGain;
    float mix;
};

// Householder mixing, damping, the outputs and the lamp's peaks, eight
// samples at a time: the eight lines' damping steps go as one vector per
// sample (the lines turned about to lie across its lanes), and the group's
// mixing and outputs are worked out beside that serial recurrence. Only the
// damping goes sample by sample. The damped samples go to a block of their
// own, so that no store can touch what a later sample reads; the lines take
// them after the chunk. Returns where the whole groups end.
int mixGroups (const float (&r)[numLines][chunkSize], float (&written)[numLines][chunkSize], dsp::fast::Floats& damped,
               float follow, Lfo& lfo, float* angle, int mNext, const MixOut& io, int m,
               dsp::fast::Floats& peaks) noexcept
{
    namespace fast = dsp::fast;
    int j0 = 0;
    for (; j0 + fast::lanes <= m; j0 += fast::lanes)
    {
        fast::Floats reads[numLines];
        for (int k = 0; k < numLines; ++k)
            reads[k] = fast::load (r[k] + j0);
        fast::Floats sum {};
        for (int k = 0; k < numLines; ++k)
            sum += reads[k];
        const auto groupMean = sum * 0.25f;

        fast::Floats across[numLines];
        for (int k = 0; k < numLines; ++k)
            across[k] = reads[k] - groupMean;
        transpose (across);
        for (int j = 0; j < fast::lanes; ++j)
        {
            damped += (across[j] - damped) * follow;
            across[j] = damped;
            if (j0 + j < mNext)
                lfo.step (angle[j0 + j]);
        }
        transpose (across);
        for (int k = 0; k < numLines; ++k)
            fast::store (written[k] + j0, across[k]);

        const auto wetL = 0.35f * (reads[0] - reads[2] + reads[4] - reads[6]);
        const auto wetR = 0.35f * (reads[1] - reads[3] + reads[5] - reads[7]);
        fast::store (io.outL + j0, fast::load (io.inL + j0) * io.dryGain + 5.0f * wetL * io.mix);
        fast::store (io.outR + j0, fast::load (io.inR + j0) * io.dryGain + 5.0f * wetR * io.mix);
        const auto levelL = fast::absOf (wetL), levelR = fast::absOf (wetR);
        peaks = fast::select (peaks < levelL, levelL, peaks);
        peaks = fast::select (peaks < levelR, levelR, peaks);
    }
    return j0;
}

// The few samples past the last whole eight, one at a time, with the same
// operations as mixGroups.
void mixTail (const float (&r)[numLines][chunkSize], float (&written)[numLines][chunkSize],
              std::array<float, numLines>& tailState, float follow, Lfo& lfo, float* angle, int mNext, const MixOut& io,
              int j0, int m, dsp::fast::Floats& peaks) noexcept
{
    for (int j = j0; j < m; ++j)
    {
        float sum = 0.0f;
        for (int k = 0; k < numLines; ++k)
            sum += r[k][j];
        const float sampleMean = sum * 0.25f;
        for (int k = 0; k < numLines; ++k)
        {
            tailState[(size_t) k] += ((r[k][j] - sampleMean) - tailState[(size_t) k]) * follow;
            written[k][j] = tailState[(size_t) k];
        }
        if (j < mNext)
            lfo.step (angle[j]);

        const float wetL = 0.35f * (r[0][j] - r[2][j] + r[4][j] - r[6][j]);
        const float wetR = 0.35f * (r[1][j] - r[3][j] + r[5][j] - r[7][j]);
        io.outL[j] = io.inL[j] * io.dryGain + 5.0f * wetL * io.mix;
        io.outR[j] = io.inR[j] * io.dryGain + 5.0f * wetR * io.mix;
        peaks[0] = juce::jmax (peaks[0], std::abs (wetL));
        peaks[1] = juce::jmax (peaks[1], std::abs (wetR));
    }
}

// A chunk's mixing and damping, the damping's state taken from and left in
// `damping`.
void mixChunk (const float (&r)[numLines][chunkSize], float (&written)[numLines][chunkSize],
               std::array<float, numLines>& damping, float follow, Lfo& lfo, float* angle, int mNext, const MixOut& io,
               int m, dsp::fast::Floats& peaks) noexcept
{
    auto damped = dsp::fast::load (damping.data());
    const int j0 = mixGroups (r, written, damped, follow, lfo, angle, mNext, io, m, peaks);
    std::array<float, numLines> tailState;
    dsp::fast::store (tailState.data(), damped);
    mixTail (r, written, tailState, follow, lfo, angle, mNext, io, j0, m, peaks);
    damping = tailState;
}

// The reads of every line for a chunk: a line that does not move keeps one
// read tap.
void readLines (std::array<DelayLine, numLines>& lines, const LineDelays& delays, int start, int n, int m,
                float (&r)[numLines][chunkSize]) noexcept
{
    int32_t back[chunkSize];
    float frac[chunkSize];
    for (int k = 0; k < numLines; ++k)
    {
        auto& line = lines[(size_t) k];
        if (! delays.moving[(size_t) k])
        {
            readFixed (line, line.write, delays.fixedTaps[(size_t) k], m, r[k]);
            continue;
        }
        movingTaps (line, delays, k, start, n, m, back, frac);
        readMoving (line, line.write, back, frac, m, r[k]);
    }
}

// The lines take the damped samples times their gains, with the injection
// (the diffused input e) added to the even lines and taken from the odd.
void feedLines (std::array<DelayLine, numLines>& lines, const float (&written)[numLines][chunkSize],
                const std::array<float, numLines>& gains, const float* e, int m) noexcept
{
    float injection[chunkSize], ejection[chunkSize];
    for (int j = 0; j < m; ++j)
    {
        injection[j] = 0.7f * e[j];
        ejection[j] = -injection[j];
    }
    for (int k = 0; k < numLines; ++k)
        feedLine (lines[(size_t) k], written[k], gains[(size_t) k], (k & 1) == 0 ? injection : ejection, m);
}
} // namespace

float VoidChamber::readSize() const noexcept
{
    return dsp::clampSafe (dsp::read (pSize, 1.0f), 0.5f, 1.5f);
}

void VoidChamber::touchMemory() noexcept
{
    lineMemory.touch();
    for (auto& diffuser : diffusers)
        mapForWriting (diffuser.buffer.data(), diffuser.buffer.size());
}

int32_t VoidChamber::preDelayLength (double rate) noexcept
{
    return DelayLine::sizeFor ((int64_t) (0.3 * rate) + 8);
}

int32_t VoidChamber::lineLength (double rate) noexcept
{
    return DelayLine::sizeFor ((int64_t) (0.25 * rate) + 8);
}

size_t VoidChamber::lineFloats (double rate) noexcept
{
    return (size_t) preDelayLength (rate) + (size_t) numLines * (size_t) lineLength (rate);
}

void VoidChamber::stageMemory (double newSampleRate, int blockSize)
{
    Module::stageMemory (newSampleRate, blockSize);
    lineMemory.stage (lineFloats (newSampleRate));
}

void VoidChamber::releaseSpentMemory() noexcept
{
    Module::releaseSpentMemory();
    lineMemory.releaseSpent();
}

void VoidChamber::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);

    // All the lines in one block of untouched zero pages, so that the pool's
    // reverbs that never run cost no memory and no time to clear.
    const auto preSize = preDelayLength (sampleRate);
    const auto lineSize = lineLength (sampleRate);
    lineMemory.renew (lineFloats (sampleRate));
    preDelay.place (lineMemory.data(), preSize);
    for (size_t k = 0; k < lines.size(); ++k)
        lines[k].place (lineMemory.data() + preSize + k * (size_t) lineSize, lineSize);
    for (size_t i = 0; i < diffusers.size(); ++i)
        diffusers[i].resize ((int32_t) (sampleRate * diffuserSeconds[i]));

    damping.fill (0.0f);
    lfoPhase = 0.0f;
    smoothedSize = readSize();
    lamp.store (0.0f);
}

void VoidChamber::process (int numSamples)
{
    render (numSamples);
}

void VoidChamber::updateFilters (float decay, double sr) noexcept
{
    // The gains change only with the size and the decay.
    if (smoothedSize != gainsSize || decay != gainsDecay)
    {
        for (int k = 0; k < numLines; ++k)
        {
            const double seconds = (double) smoothedSize * lineSeconds[(size_t) k];
            gains[(size_t) k] = (float) std::pow (10.0, -3.0 * seconds / (double) decay);
        }
        gainsSize = smoothedSize;
        gainsDecay = decay;
    }

    const float dampHz = dsp::clampSafe (dsp::read (pDamp, 5500.0f), 1000.0f, 16000.0f);
    if (dampHz != followHz || sr != followRate)
    {
        follow = dsp::dampingCoefficient (dampHz, sr);
        followHz = dampHz;
        followRate = sr;
    }
}

int VoidChamber::chunkLimitFor (int32_t preTapBack, const double* baseDelay, const double* startDelay,
                                bool gliding) const noexcept
{
    // A chunk reads nothing that it writes: no line read reaches the newest
    // chunk's samples, no diffuser holds fewer samples than a chunk, and the
    // pre-delay's writes leave its reads alone.
    int chunkLimit = chunkSize;
    for (const auto& allpass : diffusers)
        chunkLimit = juce::jmin (chunkLimit, allpass.size);
    chunkLimit = juce::jmin (chunkLimit, preDelay.size - preTapBack - 1);
    for (int k = 0; k < numLines; ++k)
    {
        const auto& line = lines[(size_t) k];
        const double shortest = juce::jmin (baseDelay[k], gliding ? startDelay[k] : baseDelay[k])
                              - (k == 0   ? 14.0
                                 : k == 3 ? 10.0
                                          : 0.0);
        chunkLimit = juce::jmin (chunkLimit, (int) (1.0 + clampDelay (shortest, line)) - 2);
    }
    return juce::jmax (1, chunkLimit);
}

void VoidChamber::render (int numSamples)
{
    namespace fast = dsp::fast;
    const double sr = sampleRate;

    // Every value that reaches the network's state is clamped to its knob's
    // range; NaN lands on the lower bound so it cannot poison the tail.
    const float g = dsp::clampSafe (dsp::read (pDiff, 0.55f), 0.0f, 0.7f);
    const float decay = dsp::clampSafe (dsp::read (pDecay, 2.4f), 0.2f, 20.0f);
    const float depth = dsp::clampSafe (dsp::read (pMod, 0.35f), 0.0f, 1.0f);
    const float mix = dsp::clampSafe (dsp::read (pMix, 1.0f), 0.0f, 1.0f);
    const float pre = dsp::clampSafe (dsp::read (pPre, 0.02f), 0.0f, 0.25f);

    const float previousSize = smoothedSize;
    smoothedSize += (readSize() - smoothedSize) * 0.05f;

    LineDelays delays;
    delays.plan (lines, previousSize, smoothedSize, depth, sr);
    updateFilters (decay, sr);

    const Tap preTap = tapFor (1.0 + clampDelay (juce::jmax (2.0, (double) pre * sr), preDelay));

    const int n = blockLength (numSamples);
    if (n < 1)
    {
        lamp.store (0.0f);
        return;
    }
    const int chunkLimit = chunkLimitFor (preTap.back, delays.base.data(), delays.start.data(), delays.gliding);

    const float* inL = inputs[ports::rev::in::inL].buffer.data();
    const float* inR = inputs[ports::rev::in::inR].buffer.data();
    float* outL = outputs[ports::rev::out::outL].buffer.data();
    float* outR = outputs[ports::rev::out::outR].buffer.data();
    fast::Floats peaks {};

    float e[chunkSize], r[numLines][chunkSize], angle[chunkSize], fed[chunkSize];
    float written[numLines][chunkSize];

    Lfo lfo { lfoPhase, (float) (0.9 / sr) };
    for (int j = 0, first = juce::jmin (chunkLimit, n); j < first; ++j)
        lfo.step (angle[j]);

    for (int start = 0; start < n; start += chunkLimit)
    {
        const int m = juce::jmin (chunkLimit, n - start);
        // Every chunk but the last is whole, so the next is never longer.
        const int mNext = juce::jlimit (0, chunkLimit, n - start - chunkLimit);

        diffuseInput (preDelay, preTap, diffusers, g, inL + start, inR + start, m, fed, e);

        std::fill (angle + m, angle + juce::jmin (chunkSize, m + fast::lanes), 0.0f); // the last group's spare lanes
        if (delays.moving[0] || delays.moving[3])
            wobblesOf (angle, depth, m, delays.modulation);
        readLines (lines, delays, start, n, m, r);

        const MixOut io { inL + start, inR + start, outL + start, outR + start, 1.0f - mix, mix };
        mixChunk (r, written, damping, follow, lfo, angle, mNext, io, m, peaks);
        feedLines (lines, written, gains, e, m);
    }

    lfoPhase = lfo.phase;
    for (auto& state : damping)
        dsp::resetIfNotFinite (state, 0.0f);
    dsp::resetIfNotFinite (lfoPhase, 0.0f);
    dsp::resetIfNotFinite (smoothedSize, readSize());

    float peak = 0.0f;
    for (int k = 0; k < fast::lanes; ++k)
        peak = juce::jmax (peak, peaks[k]);
    lamp.store (juce::jmin (1.0f, 2.0f * peak));
}

} // namespace velunk
