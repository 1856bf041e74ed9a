/*
 * Steps a sequencer through its patch slots, moved by an internal clock when running, by rising
 * edges at its advance input, or by program changes. The internal clock runs at the rate knob's
 * speed. Each step publishes the slot to the atomics, with the slot written before the counter,
 * and starts a pulse of pulseLength samples at the change output. prepare resets the stepping
 * state and the random seed, so the random order repeats after each preparation.
 */
#include "FlightComputer.h"

#include "frame/Ports.h"
#include "modules/ModuleDsp.h"

#include <algorithm>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange slotsRange = parameterRange ("prg", ".slots");
const ParameterRange orderRange = parameterRange ("prg", ".order");
} // namespace

namespace
{
constexpr uint64_t flightComputerSeed = 0x9E3779B97F4A7C15ull;
constexpr int maxRandomDraws = 8;
} // namespace

FlightComputer::FlightComputer (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::prg::inputs);
    addOutputs (ports::prg::outputs);

    rateParam = params.getRawParameterValue (key + ".rate");
    runParam = params.getRawParameterValue (key + ".run");
    orderParam = params.getRawParameterValue (key + ".order");
    slotsParam = params.getRawParameterValue (key + ".slots");
    morphParam = params.getRawParameterValue (key + ".morph");
}

void FlightComputer::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    // The published slot and counter live on across preparation: the morpher
    // compares against the counter it saw last.
    phase = 0.0;
    pulseLeft = 0;
    lastAdv = false;
    step = 0;
    direction = 1;
    rng = flightComputerSeed;
    pulseLength = dsp::pulseLengthFor (sampleRate, 0.004);
}

int FlightComputer::slotCount() const noexcept
{
    // The knob is rounded to a whole number and held to the knob's own range.
    return juce::jlimit ((int) slotsRange.minimum, (int) slotsRange.maximum,
                         dsp::roundHalfAway (dsp::read (slotsParam)));
}

void FlightComputer::requestSlot (int program) noexcept
{
    // A program past the last slot picks the last slot. With 4 slots, program 9 gives slot 3.
    const int chosen = juce::jmin (slotCount() - 1, program);

    step = chosen;
    slot.store (chosen);
    // The counter moves after the slot is stored, so a reader that sees the change also sees the
    // new slot.
    changeCount.fetch_add (1);
    pulseLeft = pulseLength;
}

void FlightComputer::stepOnce (int order, int32_t slots) noexcept
{
    switch (order)
    {
        case pingPong:
            step += direction;
            // With 4 slots, going up from step 2 reaches 3, which is held there and turns the
            // direction round. Going down from step 1 reaches 0, which turns it up again. A step
            // left past the end by a smaller slot count is pulled back to the last slot.
            if (step >= slots - 1)
            {
                step = slots - 1;
                direction = -1;
            }
            else if (step < 1)
            {
                step = 0;
                direction = 1;
            }
            break;

        case random:
        {
            int32_t next = step;
            // The xorshift generator draws again when it lands on the current slot. After 8 draws
            // it keeps whatever it drew, so a repeated slot is rare but possible.
            for (int draw = 0; draw < maxRandomDraws; ++draw)
            {
                uint64_t x = rng;
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                rng = x;
                next = (int32_t) (x % (uint64_t) slots);
                if (next != step)
                    break;
            }
            step = next;
            break;
        }

        default:
            // The modulo also folds a step that lies beyond a reduced slot count back into range.
            step = (step + 1) % slots;
            break;
    }

    slot.store (step, std::memory_order_release);
    changeCount.fetch_add (1, std::memory_order_release);
    pulseLeft = pulseLength;
}

void FlightComputer::process (int numSamples)
{
    const int32_t slots = slotCount();
    const bool run = dsp::readSwitch (runParam);
    // At most one tick per sample, however the rate is set.
    const double rate = dsp::clampSafe ((double) dsp::read (rateParam), 0.001, sampleRate);
    const int order = juce::jlimit ((int) orderRange.minimum, (int) orderRange.maximum, dsp::readChoice (orderParam));
    const double increment = rate / sampleRate;

    const auto& adv = inputs[ports::prg::in::advIn].buffer;
    auto& chg = outputs[ports::prg::out::chg].buffer;
    // n is also held to the advance buffer's size, so the loop never reads past the buffer.
    const int n = juce::jmin (blockLength (numSamples), (int) adv.size());

    // Stopped and with nothing at its advance input (the usual case), nothing
    // can step it: only a pulse already started runs out.
    if (! run && ! inputs[ports::prg::in::advIn].patched)
    {
        const int high = juce::jlimit (0, juce::jmax (0, n), (int) pulseLeft);
        std::fill_n (chg.begin(), high, dsp::pulseHigh);
        std::fill (chg.begin() + high, chg.begin() + juce::jmax (high, n), 0.0f);
        pulseLeft -= high;
        if (n > 0)
            lastAdv = false;
        dsp::resetIfNotFinite (phase, 0.0);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const bool a = adv[(size_t) i] > dsp::pulseThreshold;
        // Only a rising edge advances. An edge and a clock tick in the same sample still give just
        // one step.
        bool advance = a && ! lastAdv;
        lastAdv = a;

        if (run)
        {
            phase += increment;
            if (phase >= 1.0)
            {
                phase -= 1.0;
                advance = true;
            }
        }

        if (advance)
            stepOnce (order, slots);

        // The change output stays high while samples of the pulse remain, and the pulse counts
        // down one sample at a time.
        chg[(size_t) i] = pulseLeft >= 1 ? dsp::pulseHigh : 0.0f;
        if (pulseLeft >= 1)
            --pulseLeft;
    }

    dsp::resetIfNotFinite (phase, 0.0);
}

} // namespace velunk
