#include "TimeRift.h"

#include "frame/Ports.h"
#include "modules/FloatMath.h"
#include "modules/ModuleDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace velunk
{

namespace
{
// The block is worked in chunks of at most this many samples (a multiple of
// four), each pass over a chunk in a loop of its own.
constexpr int chunkSize = 64;

// The knobs' ranges, from their layout rows.
const ParameterRange timeARange = parameterRange ("dly", ".timeA");
const ParameterRange timeBRange = parameterRange ("dly", ".timeB");
const ParameterRange tempoRange = parameterRange ("dly", ".tempo");
const ParameterRange divisionRange = parameterRange ("dly", ".divA");
const ParameterRange dampRange = parameterRange ("dly", ".damp");
const ParameterRange feedbackRange = parameterRange ("dly", ".fb");
const ParameterRange crossFeedRange = parameterRange ("dly", ".xfeed");
const ParameterRange mixRange = parameterRange ("dly", ".mix");
const ParameterRange modRateRange = parameterRange ("dly", ".modrate");
const ParameterRange modDepthRange = parameterRange ("dly", ".moddepth");

// A line's time for its knob or tempo time and its time input, which scales
// the time by 10 % a volt.
inline double targetTime (double base, float cv) noexcept
{
    return dsp::clampSafe (base * (1.0 + 0.1 * (double) cv), 0.005, 2.6);
}

// Whether a glide at `smoothed` towards a fixed target stays where it is: once
// the step rounds away, every later step does too.
inline bool glideRests (double smoothed, double target, double coefficient) noexcept
{
    return smoothed + (target - smoothed) * coefficient == smoothed;
}

// Whether every one of `count` samples has the first one's bits.
inline bool holdsStill (const float* x, int count) noexcept
{
    uint32_t first, differs = 0;
    std::memcpy (&first, x, sizeof (first));
    for (int i = 1; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        differs |= bits ^ first;
    }
    return differs == 0;
}

// Writes `count` samples at the line's write index and moves it on, a
// non-finite sample stored as 0, as DelayLine::push does one at a time.
inline void pushAll (DelayLine& line, float* samples, int count) noexcept
{
    namespace fast = dsp::fast;
    for (int i = 0; i < count; i += fast::lanes)
    {
        const auto v = fast::load (samples + i);
        const auto finite = (fast::bitsOf (v) & 0x7fffffffu) < 0x7f800000u;
        fast::store (samples + i, fast::select ((fast::Ints) finite, v, fast::Floats {}));
    }
    const int first = juce::jmin (count, line.size - line.write);
    std::memcpy (line.data + line.write, samples, sizeof (float) * (size_t) first);
    std::memcpy (line.data, samples + first, sizeof (float) * (size_t) (count - first));
    line.write = (line.write + count) & line.mask;
}

// A block's working rows, one chunk's worth each.
struct ChunkRows
{
    float yA[chunkSize], yB[chunkSize], pushA[chunkSize], pushB[chunkSize], angle[chunkSize];
    float sine[chunkSize], cosine[chunkSize];
    double timeA[chunkSize], timeB[chunkSize];
    int32_t wholeA[chunkSize], wholeB[chunkSize];
    float fracA[chunkSize], fracB[chunkSize];
};

// Fills a chunk's times with the targets of a gliding time, four at a time
// (the glide itself moves them later, in the serial loop).
inline void targetsOf (const float* cv, double base, int count, double* times) noexcept
{
    namespace fast = dsp::fast;
    using fast::FourDoubles;
    int i = 0;
    for (; i + fast::doubleLanes <= count; i += fast::doubleLanes)
    {
        fast::FourFloats cvFour;
        std::memcpy (&cvFour, cv + i, sizeof (cvFour));
        FourDoubles t = base * (1.0 + 0.1 * __builtin_convertvector(cvFour, FourDoubles));
        t = t >= 0.005 ? t : FourDoubles {} + 0.005; // NaN to the lower end, as clampSafe
        t = t > 2.6 ? FourDoubles {} + 2.6 : t;
        std::memcpy (times + i, &t, sizeof (t));
    }
    for (; i < count; ++i)
        times[i] = targetTime (base, cv[i]);
}

// The serial steps besides the feedback: the times gliding towards their
// targets and the modulation's phase, which moves on every sample. A
// chunk's steps run beside the previous chunk's feedback, so the chains
// overlap. A time whose input holds still and whose glide has stopped
// moving (it rests where a step rounds away to nothing) keeps its value
// for the whole chunk.
struct Glides
{
    double smoothedA, smoothedB;
    float phase;
    double coefficient;
    float phaseStep;
    const double* baseTime;
    const float* tcvA;
    const float* tcvB;
    bool glidingA = true, glidingB = true;

    // Fills a chunk's times: the targets of a gliding time, or the resting value.
    void plan (int from, int count, ChunkRows& rows) noexcept
    {
        glidingA = ! (holdsStill (tcvA + from, count)
                      && glideRests (smoothedA, targetTime (baseTime[0], tcvA[from]), coefficient));
        glidingB = ! (holdsStill (tcvB + from, count)
                      && glideRests (smoothedB, targetTime (baseTime[1], tcvB[from]), coefficient));
        if (glidingA)
            targetsOf (tcvA + from, baseTime[0], count, rows.timeA);
        else
            std::fill_n (rows.timeA, count, smoothedA);
        if (glidingB)
            targetsOf (tcvB + from, baseTime[1], count, rows.timeB);
        else
            std::fill_n (rows.timeB, count, smoothedB);
    }

    // One sample's steps, on copies the caller keeps in registers; a gliding
    // time's slot holds its target until the step replaces it with the time.
    void step (int i, ChunkRows& rows, double& glideA, double& glideB, float& turn) const noexcept
    {
        if (glidingA)
        {
            glideA += (rows.timeA[i] - glideA) * coefficient;
            rows.timeA[i] = glideA;
        }
        if (glidingB)
        {
            glideB += (rows.timeB[i] - glideB) * coefficient;
            rows.timeB[i] = glideB;
        }
        turn += phaseStep;
        if (turn >= 1.0f)
            turn -= 1.0f;
        rows.angle[i] = juce::MathConstants<float>::twoPi * turn;
    }

    // The first chunk's steps, on their own.
    void first (int count, ChunkRows& rows) noexcept
    {
        double glideA = smoothedA, glideB = smoothedB;
        float turn = phase;
        plan (0, count, rows);
        for (int i = 0; i < count; ++i)
            step (i, rows, glideA, glideB, turn);
        smoothedA = glideA;
        smoothedB = glideB;
        phase = turn;
    }
};

// Feedback through the damping and the low cut.
struct FeedbackFilters
{
    float dampA, dampB, cutA, cutB;
    float dampFollow, lowCutFollow;

    void step (int i, float fA, float fB, ChunkRows& rows) noexcept
    {
        dampA += (fA - dampA) * dampFollow;
        dampB += (fB - dampB) * dampFollow;
        cutA += (dampA - cutA) * lowCutFollow;
        cutB += (dampB - cutB) * lowCutFollow;
        rows.pushA[i] = dampA - cutA;
        rows.pushB[i] = dampB - cutB;
    }
};

// This chunk's feedback beside the next chunk's serial steps.
template <typename FeedOf>
inline void feedAndStep (Glides& glides, FeedbackFilters& feedback, ChunkRows& rows, int m, int nextCount,
                         FeedOf feedOf) noexcept
{
    const int both = juce::jmax (0, juce::jmin (m, nextCount));
    double glideA = glides.smoothedA, glideB = glides.smoothedB;
    float turn = glides.phase;
    for (int i = 0; i < both; ++i)
    {
        const auto f = feedOf (i);
        feedback.step (i, f.first, f.second, rows);
        glides.step (i, rows, glideA, glideB, turn);
    }
    for (int i = both; i < m; ++i)
    {
        const auto f = feedOf (i);
        feedback.step (i, f.first, f.second, rows);
    }
    for (int i = both; i < nextCount; ++i)
        glides.step (i, rows, glideA, glideB, turn);
    glides.smoothedA = glideA;
    glides.smoothedB = glideB;
    glides.phase = turn;
}

// A chunk's m feedback samples beside the next chunk's serial steps, crossed
// in ping-pong; inputs enter at a fifth of their voltage.
inline void feedChunk (Glides& glides, FeedbackFilters& feedback, ChunkRows& rows, int m, int nextCount, bool ping,
                       float fb, float x, const float* inA, const float* inB) noexcept
{
    if (ping)
    {
        feedAndStep (glides, feedback, rows, m, nextCount,
                     [&] (int i) { return std::make_pair (fb * rows.yB[i], fb * rows.yA[i]); });
        for (int i = 0; i < m; ++i)
            rows.pushA[i] = 0.2f * inA[i] + 0.2f * inB[i] + rows.pushA[i];
    }
    else
    {
        feedAndStep (glides, feedback, rows, m, nextCount,
                     [&] (int i)
                     {
                         return std::make_pair (fb * ((1.0f - x) * rows.yA[i] + x * rows.yB[i]),
                                                fb * ((1.0f - x) * rows.yB[i] + x * rows.yA[i]));
                     });
        for (int i = 0; i < m; ++i)
        {
            rows.pushA[i] = 0.2f * inA[i] + rows.pushA[i];
            rows.pushB[i] = 0.2f * inB[i] + rows.pushB[i];
        }
    }
}

// The modulation's sine and cosine eight at a time.
inline void sinesOf (ChunkRows& rows, int m) noexcept
{
    namespace fast = dsp::fast;
    std::fill (rows.angle + m, rows.angle + juce::jmin (chunkSize, m + fast::lanes), 0.0f);
    for (int i = 0; i < m; i += fast::lanes)
    {
        const auto sc = fast::sinCos (fast::load (rows.angle + i));
        fast::store (rows.sine + i, sc.sin);
        fast::store (rows.cosine + i, sc.cos);
    }
}

// Where each of a chunk's m reads falls, four at a time. Delays stay in
// double up to the read, so a slowly moving time moves the read position
// smoothly rather than in steps of a float index. The write index a read
// sees is its own sample's.
inline void tapsOf (double* times, const float* wobble, double depthSeconds, double sr, const DelayLine& line,
                    double maxDelay, int m, int32_t* whole, float* frac) noexcept
{
    namespace fast = dsp::fast;
    using fast::FourDoubles;
    std::fill (times + m, times + juce::jmin (chunkSize, m + fast::doubleLanes), 0.0); // the last group's spare lanes
    for (int i = 0; i < m; i += fast::doubleLanes)
    {
        FourDoubles time, wobbleWide;
        fast::FourFloats wobbleFour;
        std::memcpy (&time, times + i, sizeof (time));
        std::memcpy (&wobbleFour, wobble + i, sizeof (wobbleFour));
        wobbleWide = __builtin_convertvector(wobbleFour, FourDoubles);

        // jmax, then clampSafe (NaN to the lower end).
        FourDoubles t = time + depthSeconds * wobbleWide;
        t = t < 0.002 ? FourDoubles {} + 0.002 : t;
        FourDoubles d = t * sr;
        d = d >= 2.0 ? d : FourDoubles {} + 2.0;
        d = d > maxDelay ? FourDoubles {} + maxDelay : d;

        const fast::FourInts index = (fast::FourInts { 0, 1, 2, 3 } + (line.write + i)) & line.mask;
        const FourDoubles position = __builtin_convertvector(index, FourDoubles) - (1.0 + d);

        // DelayLine::readAt's split of a finite position.
        const auto below = fast::floorOf (position);
        const auto wholeFour = __builtin_convertvector(below, fast::FourInts);
        const auto fracFour = __builtin_convertvector(position - below, fast::FourFloats);
        std::memcpy (whole + i, &wholeFour, sizeof (wholeFour));
        std::memcpy (frac + i, &fracFour, sizeof (fracFour));
    }
}

// A chunk's m reads eight at a time: DelayLine::read's sums in the same order.
inline void readsOf (const DelayLine& line, const int32_t* whole, const float* frac, int m, float* y) noexcept
{
    namespace fast = dsp::fast;
    int i = 0;
    for (; i + fast::lanes <= m; i += fast::lanes)
    {
        fast::Floats xm1, x0, x1, x2;
        for (int l = 0; l < fast::lanes; ++l)
        {
            xm1[l] = line.at (whole[i + l] - 1);
            x0[l] = line.at (whole[i + l]);
            x1[l] = line.at (whole[i + l] + 1);
            x2[l] = line.at (whole[i + l] + 2);
        }
        const auto f = fast::load (frac + i);
        fast::store (y + i, x0
                                + f
                                      * ((x1 - xm1) * 0.5f
                                         + f
                                               * ((xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2)
                                                  + f * (0.5f * (x2 - xm1) + 1.5f * (x0 - x1)))));
    }
    for (; i < m; ++i)
        y[i] = line.read (whole[i], frac[i]);
}

// The saturation bounds the repeats even with feedback above 1; the line
// takes the chunk's m samples.
inline void saturateInto (DelayLine& line, float* push, int m) noexcept
{
    namespace fast = dsp::fast;
    fast::apply (push, push, m, [] (auto v) { return fast::tanh (v); });
    std::fill (push + m, push + juce::jmin (chunkSize, m + fast::lanes), 0.0f);
    pushAll (line, push, m);
}

// A chunk's m outputs: the dry inputs and five times the reads, mixed.
inline void mixOut (const float* inA, const float* inB, const ChunkRows& rows, float mix, int m, float* outA,
                    float* outB) noexcept
{
    for (int i = 0; i < m; ++i)
    {
        outA[i] = inA[i] * (1.0f - mix) + 5.0f * rows.yA[i] * mix;
        outB[i] = inB[i] * (1.0f - mix) + 5.0f * rows.yB[i] * mix;
    }
}

// The loudest of every lane: each lane saw every eighth sample.
inline float loudestLane (dsp::fast::Floats peaks) noexcept
{
    float peak = 0.0f;
    for (int k = 0; k < dsp::fast::lanes; ++k)
        peak = juce::jmax (peak, peaks[k]);
    return peak;
}

// The louder of each lane's peak and the chunk's m reads.
inline void peaksOf (float* y, int m, dsp::fast::Floats& peaks) noexcept
{
    namespace fast = dsp::fast;
    std::fill (y + m, y + juce::jmin (chunkSize, m + fast::lanes), 0.0f);
    for (int i = 0; i < m; i += fast::lanes)
    {
        const auto a = fast::absOf (fast::load (y + i));
        peaks = fast::select (peaks < a, a, peaks);
    }
}

// What a block's chunks share: the lines and their longest delays, the
// ports' buffers and the knobs as the block began.
struct Block
{
    DelayLine& lineA;
    DelayLine& lineB;
    double maxDelayA, maxDelayB;
    const float* inA;
    const float* inB;
    float* outA;
    float* outB;
    int n, chunkLimit;
    double sr, depthSeconds;
    bool ping;
    float fb, x, mix;
};

// The block chunk by chunk: a chunk's reads, the next chunk's glides
// planned, this chunk's feedback beside their serial steps and into the
// lines, then its outputs and peaks.
inline void renderChunks (const Block& b, Glides& glides, FeedbackFilters& feedback, dsp::fast::Floats& peaksA,
                          dsp::fast::Floats& peaksB) noexcept
{
    ChunkRows rows;
    int start = 0;
    int m = juce::jmin (b.chunkLimit, b.n);
    glides.first (m, rows);

    while (m > 0)
    {
        sinesOf (rows, m);
        tapsOf (rows.timeA, rows.sine, b.depthSeconds, b.sr, b.lineA, b.maxDelayA, m, rows.wholeA, rows.fracA);
        tapsOf (rows.timeB, rows.cosine, b.depthSeconds, b.sr, b.lineB, b.maxDelayB, m, rows.wholeB, rows.fracB);
        readsOf (b.lineA, rows.wholeA, rows.fracA, m, rows.yA);
        readsOf (b.lineB, rows.wholeB, rows.fracB, m, rows.yB);

        const int next = start + m;
        const int nextCount = juce::jmin (b.chunkLimit, b.n - next);
        if (nextCount > 0)
            glides.plan (next, nextCount, rows);

        feedChunk (glides, feedback, rows, m, nextCount, b.ping, b.fb, b.x, b.inA + start, b.inB + start);
        saturateInto (b.lineA, rows.pushA, m);
        saturateInto (b.lineB, rows.pushB, m);

        mixOut (b.inA + start, b.inB + start, rows, b.mix, m, b.outA + start, b.outB + start);
        peaksOf (rows.yA, m, peaksA);
        peaksOf (rows.yB, m, peaksB);

        start = next;
        m = nextCount;
    }
}
} // namespace

TimeRift::TimeRift (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::dly::inputs);
    addOutputs (ports::dly::outputs);

    pTimeA = params.getRawParameterValue (key + ".timeA");
    pTimeB = params.getRawParameterValue (key + ".timeB");
    pFb = params.getRawParameterValue (key + ".fb");
    pXfeed = params.getRawParameterValue (key + ".xfeed");
    pDamp = params.getRawParameterValue (key + ".damp");
    pModRate = params.getRawParameterValue (key + ".modrate");
    pModDepth = params.getRawParameterValue (key + ".moddepth");
    pMix = params.getRawParameterValue (key + ".mix");
    pSync = params.getRawParameterValue (key + ".sync");
    pDivA = params.getRawParameterValue (key + ".divA");
    pDivB = params.getRawParameterValue (key + ".divB");
    pTempo = params.getRawParameterValue (key + ".tempo");
    pPingPong = params.getRawParameterValue (key + ".pingpong");
}

const std::array<TimeRift::Division, 13>& TimeRift::divisions()
{
    static constexpr std::array<Division, 13> table { {
        { "1/1", 4.0 },
        { "1/2.", 3.0 },
        { "1/2", 2.0 },
        { "1/2T", 4.0 / 3.0 },
        { "1/4.", 1.5 },
        { "1/4", 1.0 },
        { "1/4T", 2.0 / 3.0 },
        { "1/8.", 0.75 },
        { "1/8", 0.5 },
        { "1/8T", 1.0 / 3.0 },
        { "1/16", 0.25 },
        { "1/16T", 1.0 / 6.0 },
        { "1/32", 0.125 },
    } };
    return table;
}

void TimeRift::touchMemory() noexcept
{
    lineMemory.touch();
}

int32_t TimeRift::lineLength (double rate) noexcept
{
    return DelayLine::sizeFor ((int64_t) (3.0 * rate) + 8);
}

void TimeRift::stageMemory (double newSampleRate, int blockSize)
{
    Module::stageMemory (newSampleRate, blockSize);
    lineMemory.stage (2 * (size_t) lineLength (newSampleRate));
}

void TimeRift::releaseSpentMemory() noexcept
{
    Module::releaseSpentMemory();
    lineMemory.releaseSpent();
}

void TimeRift::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);

    // Both lines in one block, which at common rates is one huge page.
    const auto size = lineLength (sampleRate);
    lineMemory.renew (2 * (size_t) size);
    lineA.place (lineMemory.data(), size);
    lineB.place (lineMemory.data() + size, size);

    // The glide starts from the knob times even in sync mode, so a synced
    // delay glides to its tempo time after a prepare.
    smoothedTime[0] = dsp::readKnob (pTimeA, timeARange);
    smoothedTime[1] = dsp::readKnob (pTimeB, timeBRange);
    smoothing = dsp::smoothingCoefficient (0.08, sampleRate);

    damping[0] = damping[1] = 0.0f;
    lowCut[0] = lowCut[1] = 0.0f;
    lfoPhase = 0.0f;
    lamps[0].store (0.0f);
    lamps[1].store (0.0f);
}

void TimeRift::process (int numSamples)
{
    render (numSamples);
}

void TimeRift::baseTimes (double (&baseTime)[2]) const noexcept
{
    if (dsp::readSwitch (pSync))
    {
        const double host = hostBpm.load (std::memory_order_relaxed);
        const double bpm = dsp::clampSafe (host > 1.0 ? host : (double) dsp::read (pTempo, tempoRange.defaultValue),
                                           (double) tempoRange.minimum, (double) tempoRange.maximum);
        const auto& table = divisions();
        const int divA = juce::jlimit ((int) divisionRange.minimum, (int) divisionRange.maximum,
                                       dsp::readChoice (pDivA));
        const int divB = juce::jlimit ((int) divisionRange.minimum, (int) divisionRange.maximum,
                                       dsp::readChoice (pDivB));
        baseTime[0] = table[(size_t) divA].beats * 60.0 / bpm;
        baseTime[1] = table[(size_t) divB].beats * 60.0 / bpm;
    }
    else
    {
        baseTime[0] = dsp::readKnob (pTimeA, timeARange);
        baseTime[1] = dsp::readKnob (pTimeB, timeBRange);
    }
}

void TimeRift::render (int numSamples)
{
    namespace fast = dsp::fast;
    const double sr = sampleRate;

    double baseTime[2];
    baseTimes (baseTime);

    const float dampFollow = dsp::dampingCoefficient (dsp::readKnob (pDamp, dampRange), sr);
    const float lowCutFollow = dsp::dampingCoefficient (55.0, sr);
    const bool ping = dsp::readSwitch (pPingPong);
    const float fb = dsp::readKnob (pFb, feedbackRange);
    const float x = dsp::readKnob (pXfeed, crossFeedRange);
    const float mix = dsp::readKnob (pMix, mixRange);
    const float rate = dsp::readKnob (pModRate, modRateRange);
    const double depthSeconds = 0.001 * (double) dsp::readKnob (pModDepth, modDepthRange);

    const int n = blockLength (numSamples);
    if (n < 1)
    {
        lamps[0].store (0.0f);
        lamps[1].store (0.0f);
        return;
    }

    const double maxDelayA = (double) (lineA.size - 6);
    const double maxDelayB = (double) (lineB.size - 6);

    // A chunk's reads come before its writes: the shortest delay keeps every
    // read of a chunk behind the samples the chunk writes.
    const double shortest = juce::jmin (juce::jmax (0.002 * sr, 2.0), maxDelayA, maxDelayB);
    const int chunkLimit = juce::jlimit (1, chunkSize, (int) shortest - 2);

    const Block block { lineA,
                        lineB,
                        maxDelayA,
                        maxDelayB,
                        inputs[ports::dly::in::inA].buffer.data(),
                        inputs[ports::dly::in::inB].buffer.data(),
                        outputs[ports::dly::out::outA].buffer.data(),
                        outputs[ports::dly::out::outB].buffer.data(),
                        n,
                        chunkLimit,
                        sr,
                        depthSeconds,
                        ping,
                        fb,
                        x,
                        mix };
    Glides glides { smoothedTime[0],
                    smoothedTime[1],
                    lfoPhase,
                    smoothing,
                    (float) (rate / sr),
                    baseTime,
                    inputs[ports::dly::in::tcvA].buffer.data(),
                    inputs[ports::dly::in::tcvB].buffer.data() };
    FeedbackFilters feedback { damping[0], damping[1], lowCut[0], lowCut[1], dampFollow, lowCutFollow };
    fast::Floats peaksA {}, peaksB {};
    renderChunks (block, glides, feedback, peaksA, peaksB);

    smoothedTime[0] = glides.smoothedA;
    smoothedTime[1] = glides.smoothedB;
    lfoPhase = glides.phase;
    damping[0] = feedback.dampA;
    damping[1] = feedback.dampB;
    lowCut[0] = feedback.cutA;
    lowCut[1] = feedback.cutB;
    settle (loudestLane (peaksA), loudestLane (peaksB));
}

void TimeRift::settle (float peakA, float peakB) noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        dsp::resetIfNotFinite (damping[k], 0.0f);
        dsp::resetIfNotFinite (lowCut[k], 0.0f);
        dsp::resetIfNotFinite (smoothedTime[k], (double) (k == 0 ? dsp::readKnob (pTimeA, timeARange)
                                                                 : dsp::readKnob (pTimeB, timeBRange)));
    }
    dsp::resetIfNotFinite (lfoPhase, 0.0f);

    lamps[0].store (juce::jmin (1.0f, 1.5f * peakA));
    lamps[1].store (juce::jmin (1.0f, 1.5f * peakB));
}

} // namespace velunk
