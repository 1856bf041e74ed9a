/*
 * Pans four mono inputs around a square whose corners are the four outputs. The constructor binds
 * each source's five knobs by key prefix, prepare restarts every source's phase, and process
 * clears the outputs and then adds in one source at a time. Each sample, a source moves round a
 * circle set by its angle, radius and rate, is shifted by its X and Y CV, and reaches each corner
 * with a gain that falls with distance, scaled to constant power. The lamps and the last positions
 * are published through relaxed atomic stores for readers outside the audio loop.
 */
#include "VectorField.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <cmath>

namespace velunk
{

VectorField::VectorField (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::rtr::inputs);
    addOutputs (ports::rtr::outputs);

    for (int s = 0; s < numSources; ++s)
    {
        // Sources are numbered from 1, so key "vf" gives "vf1.level" for source 0.
        const auto prefix = key + juce::String (s + 1);
        auto& src = sources[(size_t) s];
        src.level = params.getRawParameterValue (prefix + ".level");
        src.angle = params.getRawParameterValue (prefix + ".angle");
        src.radius = params.getRawParameterValue (prefix + ".radius");
        src.rate = params.getRawParameterValue (prefix + ".rate");
        src.dir = params.getRawParameterValue (prefix + ".dir");
        lamps[(size_t) s].store (0.0f);
        posX[(size_t) s].store (0.0f);
        posY[(size_t) s].store (0.0f);
    }
}

void VectorField::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    for (auto& src : sources)
        src.phase = 0.0f;
}

void VectorField::process (int numSamples)
{
    const int n = blockLength (numSamples);
    // With no samples, the lamps and positions read zero.
    if (n < 1)
    {
        for (int s = 0; s < numSources; ++s)
        {
            lamps[(size_t) s].store (0.0f, std::memory_order_relaxed);
            posX[(size_t) s].store (0.0f, std::memory_order_relaxed);
            posY[(size_t) s].store (0.0f, std::memory_order_relaxed);
        }
        return;
    }

    namespace jack = ports::rtr;
    float* out[4] = { outputs[jack::out::frontL].buffer.data(), outputs[jack::out::frontR].buffer.data(),
                      outputs[jack::out::rearL].buffer.data(), outputs[jack::out::rearR].buffer.data() };
    // The outputs start at zero because every source adds into them.
    for (auto* o : out)
        std::fill_n (o, n, 0.0f);

    // Corners in output order: front left, front right, rear left, rear right.
    constexpr float cornerX[4] = { -1.0f, 1.0f, -1.0f, 1.0f };
    constexpr float cornerY[4] = { 1.0f, 1.0f, -1.0f, -1.0f };
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float dt = (float) (1.0 / sampleRate);

    for (int s = 0; s < numSources; ++s)
    {
        auto& src = sources[(size_t) s];
        // The knobs are read at a tenth, so a knob at 10 gives a level or radius of 1.
        const float level = dsp::read (src.level) * 0.1f;
        const float a = dsp::read (src.angle) * 0.1f;
        const float r = dsp::read (src.radius) * 0.1f;
        const float rate = dsp::readSwitch (src.dir) ? -dsp::read (src.rate) : dsp::read (src.rate);
        const float step = rate * dt;

        const float* in = inputs[(size_t) (jack::in::in1 + s)].buffer.data();
        const float* xcv = inputs[(size_t) (jack::in::xcv1 + s)].buffer.data();
        const float* ycv = inputs[(size_t) (jack::in::ycv1 + s)].buffer.data();

        float peak = 0.0f, x = 0.0f, y = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // One correction per sample keeps the phase in [0, 1) while the size of the step stays
            // below 1.
            src.phase += step;
            if (src.phase >= 1.0f)
                src.phase -= 1.0f;
            else if (src.phase < 0.0f)
                src.phase += 1.0f;

            const float theta = twoPi * (a + src.phase);
            // A CV of 5 moves the source by 0.5 before the clamp to the square.
            x = dsp::clampSafe (r * std::cos (theta) + 0.1f * xcv[i], -1.0f, 1.0f);
            y = dsp::clampSafe (r * std::sin (theta) + 0.1f * ycv[i], -1.0f, 1.0f);

            float g[4];
            float sumSquares = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                const float dx = x - cornerX[k], dy = y - cornerY[k];
                // The 0.35 limits a corner's gain when a source sits on it: at d² = 0 the gain is
                // about 2.86, and at the opposite corner, where d² = 8, it is about 0.12.
                g[k] = 1.0f / (dx * dx + dy * dy + 0.35f);
                sumSquares += g[k] * g[k];
            }
            // Dividing by the root of the sum of squares makes the four squared gains add to 1.
            const float norm = 1.0f / std::sqrt (std::max (sumSquares, 0.000001f));

            const float v = level * in[i];
            for (int k = 0; k < 4; ++k)
                out[k][i] += v * g[k] * norm;
            peak = std::max (peak, std::abs (v));
        }

        dsp::resetIfNotFinite (src.phase, 0.0f);
        // The lamp is full at a peak of 4, and the positions are those of the block's last sample.
        lamps[(size_t) s].store (std::min (1.0f, 0.25f * peak), std::memory_order_relaxed);
        posX[(size_t) s].store (x, std::memory_order_relaxed);
        posY[(size_t) s].store (y, std::memory_order_relaxed);
    }
}

} // namespace velunk
