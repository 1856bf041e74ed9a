#include "MemoryCore.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"
#include "frame/SafeXml.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <string>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange tempoRange = parameterRange ("loop", ".tempo");
const ParameterRange barsRange = parameterRange ("loop", ".bars");
} // namespace

namespace
{
constexpr int barChoices[] = { 1, 2, 4, 8, 16 };
constexpr double qBeats[] = { 0.0, 1.0, 0.5, 0.25, 0.125 };

// A recorded edge's place: with a quantum, the nearest grid point, one at or
// past the loop end wrapping to 0.
int32_t onGrid (int32_t p, int32_t quantum, int32_t loopLength) noexcept
{
    if (quantum == 0)
        return p;
    const int64_t t = (int64_t) p + quantum / 2;
    return (int32_t) ((t - t % quantum) % loopLength);
}

// Whole samples of a duration already in samples, at least 1. The upper bound
// only guards the integer arithmetic against absurd sample rates.
int32_t wholeSamples (double samples) noexcept
{
    if (! (samples >= 1.0))
        return 1;
    return samples >= 1073741824.0 ? 1073741824 : (int32_t) samples;
}

// An integer read the way the framework's string conversion reads one, in 32
// bits, wrapping on overflow instead of invoking undefined behaviour.
int32_t parseInt (const char* text) noexcept
{
    return (int32_t) (uint32_t) safeXml::readInteger (text);
}

// The framework's float reading; false when the value is not a finite float
// (or has an exponent too long to read safely).
bool parsePitch (const char* text, float& out) noexcept
{
    const auto v = safeXml::readNumber (text);
    if (! v.has_value() || ! std::isfinite (*v) || std::abs (*v) > (double) FLT_MAX)
        return false;
    out = (float) *v;
    return true;
}

// Copies a vector under a spin lock without allocating while the lock is held:
// the room is made outside the lock and the copy retried if the source grew.
template <typename T>
void copyUnderLock (juce::SpinLock& lock, const std::vector<T>& source, std::vector<T>& dest)
{
    for (;;)
    {
        size_t needed = 0;
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            needed = source.size();
        }
        dest.reserve (needed);
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            if (source.size() <= dest.capacity())
            {
                dest.assign (source.begin(), source.end());
                return;
            }
        }
    }
}
} // namespace

MemoryCore::MemoryCore (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::loop::inputs);
    addOutputs (ports::loop::outputs);

    barsParam = params.getRawParameterValue (key + ".bars");
    tempoParam = params.getRawParameterValue (key + ".tempo");
    recParam = params.getRawParameterValue (key + ".rec");
    playParam = params.getRawParameterValue (key + ".play");
    overdubParam = params.getRawParameterValue (key + ".overdub");
    quantParam = params.getRawParameterValue (key + ".quant");

    // Recording appends on the audio thread, so the room for a full take is made here.
    events.reserve (maxRecordedEvents);
    playOrder.reserve (maxRecordedEvents);
}

void MemoryCore::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    position = 0;
    gatePulse = 0;
    barPulse = 0;
    pulseLength = dsp::pulseLengthFor (sampleRate, 0.005);
    lastGate = false;
    lastClock = false;
    lastRec = false;
    playGate = false;
    heldPitch = 0.0f;

    const juce::SpinLock::ScopedLockType sl (lock);
    cursorPos = -1;
}

void MemoryCore::syncWithTakeLocked() noexcept
{
    // The take was emptied or replaced from outside (or by a new take): the
    // note that was sounding has lost its gate-off, so it is let go here.
    const auto generation = takeGeneration.load (std::memory_order_relaxed);
    if (seenGeneration != generation)
    {
        seenGeneration = generation;
        playGate = false;
        cursorPos = -1;
    }
}

void MemoryCore::recordEdge (int32_t pos, float pitch, bool gate) noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    syncWithTakeLocked();

    if (events.size() >= maxRecordedEvents)
        return;

    const Ev ev { pos, pitch, gate };
    events.push_back (ev); // within the reserved room

    // After every event already at this position, so equal positions keep recorded order.
    const auto at = std::upper_bound (playOrder.begin(), playOrder.end(), pos,
                                      [] (int32_t p, const Ev& e) { return p < e.pos; });
    playOrder.insert (at, ev);

    if (gate)
        ++gateOnCount;
    cursorPos = -1;
}

void MemoryCore::playEventsAt (int32_t pos) noexcept
{
    // Nothing due here and the take unchanged since the cursor was placed: the
    // cursor then already stands right for the next position as well.
    if (cursorPos == pos && nextDuePos != pos && seenGeneration == takeGeneration.load (std::memory_order_acquire))
    {
        cursorPos = pos + 1;
        return;
    }

    const juce::SpinLock::ScopedLockType sl (lock);
    syncWithTakeLocked();

    if (cursorPos != pos)
    {
        const auto first = std::lower_bound (playOrder.begin(), playOrder.end(), pos,
                                             [] (const Ev& e, int32_t p) { return e.pos < p; });
        cursor = (size_t) (first - playOrder.begin());
    }

    const size_t count = playOrder.size();
    while (cursor < count && playOrder[cursor].pos == pos)
    {
        const Ev& e = playOrder[cursor++];
        if (e.gate)
        {
            heldPitch = e.pitch;
            playGate = true;
            gatePulse = pulseLength;
        }
        else
        {
            playGate = false;
        }
    }

    // The cursor now stands on the first event past pos: valid for the next sample.
    cursorPos = pos + 1;
    nextDuePos = cursor < count ? playOrder[cursor].pos : -1;
}

MemoryCore::Transport MemoryCore::readTransport() const noexcept
{
    const double host = hostBpm.load (std::memory_order_relaxed);
    const double bpm = dsp::clampSafe (host > 1.0 ? host : (double) dsp::read (tempoParam, tempoRange.defaultValue),
                                       (double) tempoRange.minimum, (double) tempoRange.maximum);

    const int b = juce::jlimit ((int) barsRange.minimum, (int) barsRange.maximum, dsp::readChoice (barsParam));

    Transport t;
    t.loopLength = wholeSamples ((double) barChoices[b] * 4.0 * 60.0 / bpm * sampleRate);
    t.rec = dsp::readSwitch (recParam);
    t.play = dsp::readSwitch (playParam);
    t.overdub = dsp::readSwitch (overdubParam);

    const int q = dsp::readChoice (quantParam);
    t.quantum = q >= 1 ? wholeSamples (qBeats[std::min (q, 4)] * 60.0 / bpm * sampleRate) : 0;
    return t;
}

void MemoryCore::followTake (const Transport& t) noexcept
{
    recording.store (t.rec);

    if (t.rec && ! lastRec && ! t.overdub)
        clearTake();
    lastRec = t.rec;

    if (seenGeneration != takeGeneration.load (std::memory_order_acquire))
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        syncWithTakeLocked();
    }
}

void MemoryCore::runSamples (int n, Transport t) noexcept
{
    const float* pitchIn = inputs[ports::loop::in::pitchIn].buffer.data();
    const float* gateIn = inputs[ports::loop::in::gateIn].buffer.data();
    const float* clkIn = inputs[ports::loop::in::clkIn].buffer.data();
    float* pitchOut = outputs[ports::loop::out::pitch].buffer.data();
    float* gateOut = outputs[ports::loop::out::gate].buffer.data();
    float* barOut = outputs[ports::loop::out::bar].buffer.data();

    for (int i = 0; i < n; ++i)
    {
        const bool c = clkIn[i] > dsp::pulseThreshold;
        if (c && ! lastClock)
            position = 0;
        lastClock = c;

        if (position == 0)
            barPulse = pulseLength;

        const bool g = gateIn[i] > dsp::pulseThreshold;
        if (t.rec && g != lastGate)
            recordEdge (onGrid (position, t.quantum, t.loopLength), dsp::finiteOrZero (pitchIn[i]), g);
        lastGate = g;

        if (t.play)
            playEventsAt (position);

        if (t.rec && g)
        {
            pitchOut[i] = pitchIn[i];
            gateOut[i] = dsp::pulseHigh;
        }
        else
        {
            pitchOut[i] = heldPitch;
            gateOut[i] = (gatePulse >= 1 || (t.play && playGate)) ? dsp::pulseHigh : 0.0f;
        }
        barOut[i] = barPulse >= 1 ? dsp::pulseHigh : 0.0f;

        if (gatePulse > 0)
            --gatePulse;
        if (barPulse > 0)
            --barPulse;

        // The loop may have shrunk under the playhead, so passing the end wraps too.
        if (t.play || t.rec)
            if (++position >= t.loopLength)
                position = 0;
    }
}

void MemoryCore::process (int numSamples)
{
    const auto t = readTransport();
    followTake (t);

    const int n = blockLength (numSamples);
    if (n > 0)
        runSamples (n, t);

    transportPhase.store (dsp::clampSafe ((float) position / (float) t.loopLength, 0.0f, 1.0f));

    if (t.rec)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        noteCount.store (gateOnCount);
    }

    dsp::resetIfNotFinite (heldPitch, 0.0f);
}

void MemoryCore::clearTake()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    events.clear();
    playOrder.clear();
    gateOnCount = 0;
    noteCount.store (0);
    takeGeneration.fetch_add (1, std::memory_order_release);
}

std::vector<MemoryCore::Ev> MemoryCore::takeSnapshot() const
{
    std::vector<Ev> copy;
    copyUnderLock (lock, events, copy);
    return copy;
}

juce::String MemoryCore::encode() const
{
    const auto take = takeSnapshot();
    if (take.empty())
        return {};

    std::string text;
    text.reserve (take.size() * 24);

    // Locale-independent formatting: a decimal comma would break the separators.
    char buffer[128];
    for (const auto& e : take)
    {
        char* p = buffer;
        char* const end = buffer + sizeof (buffer);
        p = std::to_chars (p, end, e.pos).ptr;
        *p++ = ':';
        p = std::to_chars (p, end - 4, (double) e.pitch, std::chars_format::fixed, 4).ptr;
        *p++ = ':';
        *p++ = e.gate ? '1' : '0';
        *p++ = ',';
        text.append (buffer, (size_t) (p - buffer));
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

void MemoryCore::buildPlayOrder (const std::vector<Ev>& recorded, std::vector<Ev>& sorted)
{
    sorted.reserve (std::max (maxRecordedEvents, recorded.size()));
    sorted.assign (recorded.begin(), recorded.end());
    std::stable_sort (sorted.begin(), sorted.end(), [] (const Ev& a, const Ev& b) { return a.pos < b.pos; });
}

void MemoryCore::decode (const juce::String& text)
{
    std::vector<Ev> parsed;
    parsed.reserve (maxRecordedEvents);

    const char* s = text.toRawUTF8();
    while (*s != 0 && parsed.size() < maxDecodedEvents)
    {
        // One piece runs to the next ',' (or the end); it needs exactly two ':'.
        const char* fields[3] = { s, nullptr, nullptr };
        int colons = 0;
        const char* p = s;
        for (; *p != 0 && *p != ','; ++p)
        {
            if (*p == ':')
            {
                if (colons < 2)
                    fields[colons + 1] = p + 1;
                ++colons;
            }
        }

        if (colons == 2)
        {
            Ev e;
            if (parsePitch (fields[1], e.pitch))
            {
                e.pos = parseInt (fields[0]);
                e.gate = parseInt (fields[2]) != 0;
                parsed.push_back (e);
            }
        }

        s = (*p == ',') ? p + 1 : p;
    }

    std::vector<Ev> sorted;
    buildPlayOrder (parsed, sorted);
    const auto gateOns = (int32_t) std::count_if (parsed.begin(), parsed.end(), [] (const Ev& e) { return e.gate; });

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        events.swap (parsed);
        playOrder.swap (sorted);
        gateOnCount = gateOns;
        noteCount.store (gateOns);
        takeGeneration.fetch_add (1, std::memory_order_release);
    }
    // The previous take is freed here, outside the lock.
}

} // namespace velunk
