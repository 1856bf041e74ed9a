#include "Bridge.h"

#include "FloatMath.h"
#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <cmath>
#include <cstring>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange levelRange = parameterRange ("out", ".lev");
const ParameterRange panRange = parameterRange ("out", ".pan");
const ParameterRange masterRange = parameterRange ("out", ".master");
} // namespace

Bridge::Bridge (juce::AudioProcessorValueTreeState& params) : Module ("bridge")
{
    addInputs (ports::out::inputs);

    for (int c = 0; c < 4; ++c)
    {
        const auto number = juce::String (c + 1);
        levelParams[c] = params.getRawParameterValue ("out.lev" + number);
        panParams[c] = params.getRawParameterValue ("out.pan" + number);
    }
    masterParam = params.getRawParameterValue ("out.master");
}

void Bridge::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    left.assign ((size_t) juce::jmax (0, blockSize), 0.0f);
    right.assign ((size_t) juce::jmax (0, blockSize), 0.0f);
}

void Bridge::process (int numSamples)
{
    render (numSamples);
}

namespace
{
namespace fast = dsp::fast;

// The master drive through a soft clip. Nothing but finite samples may reach
// the audio device, whatever a feedback patch produced upstream.
void clipToFinite (float* l, float* r, int n, float drive) noexcept
{
    auto softClip = [drive] (fast::Floats x)
    {
        const auto y = fast::tanh (drive * x);
        const auto exponent = fast::bitsOf (y) & 0x7f800000u;
        return fast::select ((fast::Ints) (exponent != 0x7f800000u), y, fast::Floats {});
    };
    fast::apply (l, l, n, softClip);
    fast::apply (r, r, n, softClip);
}

struct MeterLevels
{
    float left, right;
};

// The meters' levels from the block's mean squares. The sums go in four lanes
// each, added up at the end; the lanes go as one vector, which the compiler
// would not make of them itself.
MeterLevels meterLevels (const float* l, const float* r, int n) noexcept
{
    fast::FourDoubles lanesL {}, lanesR {};
    int i = 0;
    for (; i + fast::doubleLanes <= n; i += fast::doubleLanes)
    {
        fast::FourFloats fl, fr;
        std::memcpy (&fl, l + i, sizeof (fl));
        std::memcpy (&fr, r + i, sizeof (fr));
        const auto dl = __builtin_convertvector(fl, fast::FourDoubles);
        const auto dr = __builtin_convertvector(fr, fast::FourDoubles);
        lanesL += dl * dl;
        lanesR += dr * dr;
    }
    double sumL[4] { lanesL[0], lanesL[1], lanesL[2], lanesL[3] };
    double sumR[4] { lanesR[0], lanesR[1], lanesR[2], lanesR[3] };
    for (; i < n; ++i)
    {
        sumL[0] += (double) l[i] * (double) l[i];
        sumR[0] += (double) r[i] * (double) r[i];
    }

    return { std::min (1.0f, 3.0f * (float) std::sqrt (((sumL[0] + sumL[1]) + (sumL[2] + sumL[3])) / n)),
             std::min (1.0f, 3.0f * (float) std::sqrt (((sumR[0] + sumR[1]) + (sumR[2] + sumR[3])) / n)) };
}
} // namespace

bool Bridge::mixChannels (float* l, float* r, int n) noexcept
{
    std::fill_n (l, n, 0.0f);
    std::fill_n (r, n, 0.0f);

    // A channel adds nothing when its level is down or no cable feeds it.
    bool any = false;
    for (int c = 0; c < 4; ++c)
    {
        const float g = dsp::clampTo (dsp::read (levelParams[c]), levelRange) * 0.1f;
        const auto& port = inputs[(size_t) (ports::out::in::in1 + c)];
        if (! (g > 0.0001f) || ! port.patched)
            continue;

        // The pan's cosine and sine are taken again only when it moves.
        const float a = (dsp::clampTo (dsp::read (panParams[c]), panRange) + 1.0f) * juce::MathConstants<float>::pi
                      * 0.25f;
        auto& pan = pans[c];
        if (! (a == pan.angle))
        {
            pan.cosine = std::cos (a);
            pan.sine = std::sin (a);
            pan.angle = a;
        }
        const float gl = g * pan.cosine;
        const float gr = g * pan.sine;
        const float* in = port.buffer.data();

        for (int i = 0; i < n; ++i)
        {
            const float x = in[i] * 0.2f;
            l[i] += x * gl;
            r[i] += x * gr;
        }
        any = true;
    }
    return any;
}

void Bridge::render (int numSamples)
{
    const int n = juce::jmin (numSamples, (int) left.size());
    if (n < 1)
        return;

    float* l = left.data();
    float* r = right.data();
    if (! mixChannels (l, r, n))
    {
        meterL.store (0.0f);
        meterR.store (0.0f);
        return;
    }

    const float m = dsp::clampTo (dsp::read (masterParam), masterRange) * 0.1f;
    clipToFinite (l, r, n, m * m * 1.4f);

    const auto levels = meterLevels (l, r, n);
    meterL.store (levels.left);
    meterR.store (levels.right);
}

} // namespace velunk
