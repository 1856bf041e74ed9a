/*
 * Lays the cables of a patch from the modules placed in the case. wire builds one WiringPlan and
 * runs the steps in a fixed order. First it collects pitch, gate and modulation outputs and a list
 * of voices. It then wires the first wired voices through pitch, modulation, a gate or filter
 * channel, maybe a further filter, the spectral stage and the shifter. After that come extra and
 * stacked modulation, an output stage, the voice sends and the effects, and in re-patch mode the
 * router's growth. Counters in the plan hand out gate, envelope and filter channels across
 * instances first, then channels. Every cable passes connectPorts, which may refuse it.
 */
#include "RandomizerRun.h"

#include "Repatch.h"
#include "frame/Ports.h"

#include <array>
#include <cmath>

namespace velunk::randomizer
{

namespace
{
const End noEnd { -1, -1 }; // refused by every cable
} // namespace

// What the wiring steps share: the orders a re-patch takes channels in, the
// source lists, the voices, the chances the rolls are held against and the
// counters of the channels and sources already taken.
struct WiringPlan
{
    // A sound source: its graph index, its audio output port, and its pitch and modulation input
    // ports, with -1 meaning the input does not exist.
    struct Voice
    {
        int32_t module = -1;
        int32_t audioOut = 0;
        int32_t pitchIn = -1;
        int32_t modIn = -1;
    };

    // The order in which each module's channels are used; it stays in ascending order unless a
    // re-patch shuffles it.
    std::array<int, 4> lpgOrder { 0, 1, 2, 3 };
    std::array<int, 4> envOrder { 0, 1, 2, 3 };
    std::array<int, 3> fltOrder { 0, 1, 2 };

    std::vector<End> pitchSources, gateSources, modSources;
    // True when any seq, rot, pen or loop is present; when there are no gate sources, it decides
    // between a triggered and a cycling envelope.
    bool clocked = false;

    std::vector<Voice> voices;
    int numVoices = 0;
    int wired = 0; // the first this many voices are wired

    // Chances set from density by gatherVoices; each roll is a draw below the chance.
    float pMidi = 0.0f, pMod = 0.0f, pFilter = 0.0f, pFilterMod = 0.0f;
    int midi = -1;
    bool hasMidi = false;
    int lpgCount = 0, envCount = 0, fltCount = 0;

    // Each counter advances as a source or channel is handed out, so later voices take the next
    // one.
    int pitchCounter = 0, gateCounter = 0, gateChannel = 0, envChannel = 0, fltChannel = 0;
    bool cyclicMade = false;
    std::vector<End> voiceOutputs;

    // The output stage: where the voices go and where the effects return.
    int out = -1;
    std::vector<End> sinks, returns;
    // Indexes into returns where the effects come back: 1 and 2 for the direct layout, 0 and 1 for
    // the router and mixer layouts.
    int returnFirst = 1, returnSecond = 2;
};

//==============================================================================
void Run::wire()
{
    WiringPlan plan;

    // The order of these calls is the order of the draws: a seed and a starting
    // state give the same patch only while every step draws where it did.
    repatchShuffles (plan);
    // Read here before any cable is laid, because connectPorts and the router both use it.
    stack = clamp01 (option (options::rpStack));
    gatherSources (plan);
    gatherVoices (plan);
    for (int i = 0; i < plan.wired; ++i)
        wireVoice (plan, i);
    extraModulation (plan);
    stackModulation (plan);
    chooseOutputs (plan);
    sendVoicesOut (plan);
    sendToEffects (plan);
    growThroughRouter (plan);
}

//==============================================================================
void Run::repatchShuffles (WiringPlan& plan)
{
    if (! repatch)
        return;

    // Disallowed kinds stay placed but their lists are emptied, so the wiring treats them as
    // absent.
    if (! allowMidi)
    {
        usedInstances["midi"].clear();
        usedInstances["kbd"].clear();
    }
    if (! allowReverb)
        usedInstances["rev"].clear();
    if (! allowDelay)
        usedInstances["dly"].clear();

    for (auto& entry : usedInstances) // std::map: ascending kind code
        shuffle (entry.second, rng);

    // A Fisher-Yates shuffle of the four gate and four envelope channel orders and the three
    // filter channel orders.
    for (auto* order : { &plan.lpgOrder, &plan.envOrder })
        for (int i = 3; i >= 1; --i)
            std::swap ((*order)[(size_t) i], (*order)[(size_t) nextInt (i + 1)]);
    for (int i = 2; i >= 1; --i)
        std::swap (plan.fltOrder[(size_t) i], plan.fltOrder[(size_t) nextInt (i + 1)]);
}

void Run::gatherSources (WiringPlan& plan)
{
    auto& pitchSources = plan.pitchSources;
    auto& gateSources = plan.gateSources;
    auto& modSources = plan.modSources;

    // A seq gives two pitch and two pulse outputs; a rot gives one of each; a pen gives three
    // gates, plus two divisions in re-patch mode.
    for (int n = 0; n < count ("seq"); ++n)
    {
        const int m = moduleIndexFor ("seq", n);
        pitchSources.insert (pitchSources.end(), { { m, ports::seq::out::cvA }, { m, ports::seq::out::cvB } });
        gateSources.insert (gateSources.end(), { { m, ports::seq::out::pulseA }, { m, ports::seq::out::pulseB } });
    }
    for (int n = 0; n < count ("rot"); ++n)
    {
        const int m = moduleIndexFor ("rot", n);
        pitchSources.push_back ({ m, ports::rot::out::cv });
        gateSources.push_back ({ m, ports::rot::out::pulse });
    }
    for (int n = 0; n < count ("pen"); ++n)
    {
        const int m = moduleIndexFor ("pen", n);
        gateSources.insert (gateSources.end(), { { m, ports::pen::out::tick },
                                                 { m, ports::pen::out::tock },
                                                 { m, ports::pen::out::ratchet } });
        if (repatch)
            gateSources.insert (gateSources.end(), { { m, ports::pen::out::divA }, { m, ports::pen::out::divB } });
    }
    for (int n = 0; n < count ("sou"); ++n)
    {
        const int m = moduleIndexFor ("sou", n);
        modSources.insert (modSources.end(), { { m, ports::sou::out::fluct1 },
                                               { m, ports::sou::out::fluct2 },
                                               { m, ports::sou::out::qrv } });
        // In a fresh patch a noise drive also becomes a pitch source; in a re-patch it feeds only
        // modulation.
        if (! repatch)
            pitchSources.push_back ({ m, ports::sou::out::srv1 });
    }

    if (repatch)
    {
        shuffle (pitchSources, rng);
        shuffle (gateSources, rng);
        shuffle (modSources, rng);
    }

    plan.clocked = present ("seq") || present ("rot") || present ("pen") || present ("loop");
}

void Run::gatherVoices (WiringPlan& plan)
{
    auto& voices = plan.voices;
    for (int n = 0; n < count ("osc"); ++n)
        voices.push_back (
            { moduleIndexFor ("osc", n), ports::osc::out::final, ports::osc::in::pitch, ports::osc::in::timbre });
    for (int n = 0; n < count ("tws"); ++n)
        voices.push_back (
            { moduleIndexFor ("tws", n), ports::tws::out::final, ports::tws::in::pitch, ports::tws::in::twist });
    // With no osc or tws, the first noise drive's pink output becomes the single voice, with
    // neither a pitch nor a modulation input.
    if (voices.empty() && present ("sou"))
        voices.push_back ({ moduleIndexFor ("sou", 0), ports::sou::out::pink, -1, -1 });

    if (repatch)
    {
        shuffle (voices, rng);
        for (auto& voice : voices)
        {
            // In a re-patch each oscillator voice has an even chance of using its sine output
            // instead of the final one.
            if (! kinds::keyAt (voice.module).startsWith ("osc"))
                continue;
            if (rng.nextBool())
                voice.audioOut = ports::osc::out::sine;
        }
    }

    const int numVoices = (int) voices.size();
    int wired = numVoices;
    if (! (repatch && (allOsc || allModules)))
    {
        // wired = round ((0.75 * density + 0.25) * numVoices), between 1 and numVoices: density
        // 0.4 with 5 voices gives round (2.75) = 3. With no voices, jmin brings it to 0.
        const long n = std::lround ((0.75f * density + 0.25f) * (float) numVoices);
        wired = (int) juce::jlimit (1L, (long) juce::jmax (1, numVoices), n);
        wired = juce::jmin (wired, numVoices);
    }
    plan.numVoices = numVoices;
    plan.wired = wired;

    // With density 0.4 these are 0.55, 0.47, 0.4 and 0.45.
    plan.pMidi = 0.35f + 0.5f * density;
    plan.pMod = 0.15f + 0.8f * density;
    plan.pFilter = 0.1f + 0.75f * density;
    plan.pFilterMod = 0.15f + 0.75f * density;

    plan.midi = moduleIndexFor ("midi", 0);
    plan.hasMidi = present ("midi");
    plan.lpgCount = count ("lpg");
    plan.envCount = count ("env");
    plan.fltCount = count ("flt");
}

End Run::pickModSource (WiringPlan& plan)
{
    // An empty list would be indexed at 0, so every caller checks that modSources is not empty
    // first.
    return plan.modSources[(size_t) nextInt ((int) plan.modSources.size())];
}

// The next free Prism channel (module, channel), in use order.
End Run::nextFilter (const WiringPlan& plan) const
{
    // With 2 filters, channels 0, 1, 2 and 3 go to filter 0, filter 1, filter 0 and filter 1,
    // taking fltOrder[0], [0], [1], [1]; callers stop at 3 * fltCount.
    const int k = juce::jmax (1, plan.fltCount);
    const int fch = plan.fltOrder[(size_t) ((plan.fltChannel / k) % 3)];
    return { moduleIndexFor ("flt", plan.fltChannel % k), fch };
}

//==============================================================================
// One voice: its pitch, its modulation, then its sound through a gate or a
// filter, maybe a further filter, the spectral stage and the shifter.
void Run::wireVoice (WiringPlan& plan, int i)
{
    const auto& v = plan.voices[(size_t) i];
    End e { v.module, v.audioOut };

    bool melodicVoice = true;
    // In a fresh patch every voice is melodic; a re-patch rolls each voice against melodic.
    if (repatch)
        melodicVoice = rng.nextFloat() < melodic;

    if (v.pitchIn >= 0)
        wirePitch (plan, i, { v.module, v.pitchIn }, melodicVoice);

    if (v.modIn >= 0 && ! plan.modSources.empty())
    {
        const End modIn { v.module, v.modIn };
        const float roll = rng.nextFloat();
        if (roll < plan.pMod)
        {
            connect (pickModSource (plan), modIn);
            // Dense fresh patches get a second modulation cable, which may draw the same source.
            if (! repatch && density > 0.8f && plan.modSources.size() >= 2)
                connect (pickModSource (plan), modIn);
        }
    }

    // A gate channel is preferred as the first stage; if none are left, a filter channel is used;
    // with neither, the raw voice continues.
    if (plan.lpgCount > 0 && plan.gateChannel < 4 * plan.lpgCount)
    {
        e = throughGate (plan, i, e);
    }
    else if (plan.fltCount > 0 && plan.fltChannel < 3 * plan.fltCount)
    {
        const auto filter = nextFilter (plan);
        connect (e, { filter.first, ports::flt::in::in1 + filter.second });
        ++plan.fltChannel;
        e = { filter.first, ports::flt::out::out1 + filter.second };
    }

    // Filter channels still left after the first stage give the voice a chance of a further
    // filter.
    if (plan.fltCount > 0 && plan.fltChannel < 3 * plan.fltCount)
        e = maybeThroughFilter (plan, e);

    // Only voice 0 passes through the spectral stage, with pink noise modulating it when a noise
    // drive is present.
    if (i == 0 && present ("spc"))
    {
        const int spectra = moduleIndexFor ("spc", 0);
        connect (e, { spectra, ports::spc::in::in });
        if (present ("sou"))
            connect ({ moduleIndexFor ("sou", 0), ports::sou::out::pink }, { spectra, ports::spc::in::mod });
        e = { spectra, ports::spc::out::all };
    }

    // The test is against all voices, so the shifter is used only when every voice is wired.
    if (present ("shf") && i == plan.numVoices - 1)
    {
        const int shifter = moduleIndexFor ("shf", 0);
        connect (e, { shifter, ports::shf::in::in });
        e = { shifter, ports::shf::out::up };
    }

    plan.voiceOutputs.push_back (e);
}

void Run::wirePitch (WiringPlan& plan, int i, End pitchIn, bool melodicVoice)
{
    if (melodicVoice && ! plan.pitchSources.empty())
    {
        // Pitch sources are dealt out in turn: with 3 sources, voices 0, 1, 2 and 3 get sources 0,
        // 1, 2 and 0.
        connect (plan.pitchSources[(size_t) (plan.pitchCounter % (int) plan.pitchSources.size())], pitchIn);
        ++plan.pitchCounter;
    }
    else if (! plan.modSources.empty() && (i > 0 || ! repatch))
    {
        connect (pickModSource (plan), pitchIn);
    }

    if (plan.hasMidi)
    {
        // The MIDI roll is drawn only when a midi module is present; its pitch adds to any cable
        // already laid.
        const float roll = rng.nextFloat();
        if (roll < plan.pMidi)
            connect ({ plan.midi, ports::midi::out::pitch }, pitchIn);
    }

    // A present keyboard is always patched into every wired voice's pitch.
    if (present ("kbd"))
        connect ({ moduleIndexFor ("kbd", 0), ports::kbd::out::pitch }, pitchIn);
}

// The voice into the next Iris Gate channel, opened by the next envelope
// channel when one is left and otherwise held open; returns the gate's output.
End Run::throughGate (WiringPlan& plan, int i, End e)
{
    const int k = juce::jmax (1, plan.lpgCount);
    // Like the filters, gates are spread across instances first, and the channel is then taken
    // from lpgOrder.
    const int position = plan.gateChannel % k;
    const int ch = plan.lpgOrder[(size_t) ((plan.gateChannel / k) % 4)];
    const int gate = moduleIndexFor ("lpg", position);
    // Channel knob keys append the 1-based channel number to the module key.
    const auto gateName = keyFor ("lpg", position) + juce::String (ch + 1);
    connect (e, { gate, ports::lpg::in::in1 + ch });

    if (plan.envCount > 0 && plan.envChannel < 4 * plan.envCount)
    {
        envelopeIntoGate (plan, i, { gate, ports::lpg::in::cv1 + ch });
        // An envelope-driven gate gets a random mode of 0 to 2 and a level of 0. Without an
        // envelope, mode 1 and a level of 5 to 8 hold it open.
        const int gateMode = nextInt (3);
        setKnob (gateName + ".mode", (float) gateMode);
        setKnob (gateName + ".level", 0.0f);
        ++plan.envChannel;
    }
    else
    {
        setKnob (gateName + ".mode", 1.0f);
        const float level = 5.0f + 3.0f * rng.nextFloat();
        setKnob (gateName + ".level", level);
    }

    ++plan.gateChannel;
    return { gate, ports::lpg::out::out1 + ch };
}

// The next envelope channel into a gate's control input, with its trigger
// and its shape; the caller counts the channel as taken.
void Run::envelopeIntoGate (WiringPlan& plan, int i, End gateCv)
{
    const int k2 = juce::jmax (1, plan.envCount);
    const int position2 = plan.envChannel % k2;
    const int ech = plan.envOrder[(size_t) ((plan.envChannel / k2) % 4)];
    const int env = moduleIndexFor ("env", position2);
    const auto envName = keyFor ("env", position2) + juce::String (ech + 1);
    connect ({ env, ports::env::out::env1 + ech }, gateCv);

    // Mode 2 with an attack of 0.02 to 0.8 sets cyclicMade, which sends later untriggered
    // envelopes with MIDI to mode 1.
    if (repatch && i == 0)
    {
        // The first voice of a re-patch breathes on its own.
        setKnob (envName + ".mode", 2.0f);
        const float attack = 0.02f + 0.78f * rng.nextFloat();
        setKnob (envName + ".attack", attack);
        plan.cyclicMade = true;
    }
    else if (! plan.gateSources.empty())
    {
        // Gate sources are dealt out in turn. Three in four envelopes get mode 0 with an attack of
        // 0.001 to 0.25, the rest mode 1 with 0.001 to 0.02.
        connect (plan.gateSources[(size_t) (plan.gateCounter % (int) plan.gateSources.size())],
                 { env, ports::env::in::trig1 + ech });
        ++plan.gateCounter;
        const float r = rng.nextFloat();
        setKnob (envName + ".mode", r < 0.75f ? 0.0f : 1.0f);
        const float a = rng.nextFloat();
        setKnob (envName + ".attack", 0.001f + a * (r < 0.75f ? 0.249f : 0.019f));
    }
    else
    {
        if (plan.hasMidi)
            connect ({ plan.midi, ports::midi::out::pulse }, { env, ports::env::in::trig1 + ech });
        // A clocked patch, or one that already cycles, with MIDI takes a short triggered envelope;
        // otherwise the envelope cycles with an attack of 0.2 to 2.5.
        if ((plan.clocked || plan.cyclicMade) && plan.hasMidi)
        {
            setKnob (envName + ".mode", 1.0f);
            const float attack = 0.001f + 0.399f * rng.nextFloat();
            setKnob (envName + ".attack", attack);
        }
        else
        {
            setKnob (envName + ".mode", 2.0f);
            const float attack = 0.2f + 2.3f * rng.nextFloat();
            setKnob (envName + ".attack", attack);
            plan.cyclicMade = true;
        }
    }

    // Every envelope handed out takes a decay of 0.08 to 2.2, drawn last.
    const float decay = 0.08f + 2.12f * rng.nextFloat();
    setKnob (envName + ".decay", decay);
}

// By chance, the voice through a further Prism channel, itself modulated by chance.
End Run::maybeThroughFilter (WiringPlan& plan, End e)
{
    const float roll = rng.nextFloat();
    if (roll < plan.pFilter)
    {
        const auto filter = nextFilter (plan);
        connect (e, { filter.first, ports::flt::in::in1 + filter.second });
        if (! plan.modSources.empty())
        {
            const float modRoll = rng.nextFloat();
            if (modRoll < plan.pFilterMod)
                connect (pickModSource (plan), { filter.first, ports::flt::in::cv1 + filter.second });
        }
        ++plan.fltChannel;
        e = { filter.first, ports::flt::out::out1 + filter.second };
    }
    return e;
}

//==============================================================================
// Extra modulation for dense patches: into filter and gate CVs, or onto voices.
void Run::extraModulation (WiringPlan& plan)
{
    // Only fresh patches above 0.55 density get this; n = round ((density - 0.5) * 12) gives 4
    // cables at 0.8 and 6 at 1.0.
    if (repatch || ! (density > 0.55f) || plan.modSources.empty())
        return;

    const long n = std::lround ((density - 0.5f) * 12.0f);
    for (long t = 0; t < n; ++t)
    {
        const auto m = pickModSource (plan);
        // Half the time, or always when there are no voices, a random filter or gate CV is chosen;
        // filters win when present, and with neither the draw is spent on nothing.
        if (plan.voices.empty() || ! rng.nextBool())
        {
            if (plan.fltCount > 0)
            {
                const int k = nextInt (plan.fltCount);
                const int port = ports::flt::in::cv1 + nextInt (3);
                connect (m, { moduleIndexFor ("flt", k), port });
            }
            else if (plan.lpgCount > 0)
            {
                const int k = nextInt (plan.lpgCount);
                const int port = ports::lpg::in::cv1 + nextInt (4);
                connect (m, { moduleIndexFor ("lpg", k), port });
            }
        }
        else
        {
            // Any voice may be chosen, wired or not.
            const auto& v = plan.voices[(size_t) nextInt (plan.numVoices)];
            if (v.modIn >= 0)
                connect (m, { v.module, v.modIn });
        }
    }
}

// Stacked modulation on the voices' modulation inputs.
void Run::stackModulation (WiringPlan& plan)
{
    if (repatch)
        return;

    const float s = clamp01 (option (options::randStack));
    if (s > 0.01f && ! plan.modSources.empty() && ! plan.voices.empty())
    {
        // n = round (s * numVoices * 3): s of 0.5 with 2 voices gives 3 draws, and each lands only
        // on a voice that has a modulation input.
        const long n = std::lround (s * (float) plan.numVoices * 3.0f);
        for (long t = 0; t < n; ++t)
        {
            const auto& v = plan.voices[(size_t) nextInt (plan.numVoices)];
            if (v.modIn >= 0)
                connect (pickModSource (plan), { v.module, v.modIn });
        }
    }
}

//==============================================================================
// The output stage: through the Conflux or the mixer when the case holds one,
// else straight into The Bridge, with the pans that suit it.
void Run::chooseOutputs (WiringPlan& plan)
{
    // Falls back to the pool's first out module when none is listed, so the outputs always have a
    // target index.
    const int out = moduleIndexFor ("out", 0) >= 0 ? moduleIndexFor ("out", 0) : kinds::firstIndex (kinds::get ("out"));
    plan.out = out;

    if (present ("rtr"))
    {
        const int r = moduleIndexFor ("rtr", 0);
        plan.sinks = { { r, ports::rtr::in::in1 }, { r, ports::rtr::in::in2 } };
        plan.returns = { { r, ports::rtr::in::in3 }, { r, ports::rtr::in::in4 } };
        // The router's four outputs feed out inputs 1 to 4 in order, panned wide front and
        // narrower behind.
        for (int k = 0; k < 4; ++k)
            connect ({ r, ports::rtr::out::frontL + k }, { out, ports::out::in::in1 + k });
        setKnob ("out.pan1", -0.7f);
        setKnob ("out.pan2", 0.7f);
        setKnob ("out.pan3", -0.35f);
        setKnob ("out.pan4", 0.35f);
        plan.returnFirst = 0;
        plan.returnSecond = 1;
    }
    else if (present ("mix"))
    {
        const int x = moduleIndexFor ("mix", 0);
        const auto mixKey = keyFor ("mix", 0);
        plan.sinks = { { x, ports::mix::in::in1 },
                       { x, ports::mix::in::in2 },
                       { x, ports::mix::in::in3 },
                       { x, ports::mix::in::in4 } };
        plan.returns = { { x, ports::mix::in::in5 }, { x, ports::mix::in::in6 } };
        connect ({ x, ports::mix::out::outL }, { out, ports::out::in::in1 });
        connect ({ x, ports::mix::out::outR }, { out, ports::out::in::in2 });
        setKnob ("out.pan1", -0.8f);
        setKnob ("out.pan2", 0.8f);
        // All six mixer channels get level 6 and a pan drawn between -0.8 and 0.8.
        for (int ch = 1; ch <= 6; ++ch)
        {
            setKnob (mixKey + juce::String (ch) + ".level", 6.0f);
            const float pan = -0.8f + 1.6f * rng.nextFloat();
            setKnob (mixKey + juce::String (ch) + ".pan", pan);
        }
        plan.returnFirst = 0;
        plan.returnSecond = 1;
    }
    else
    {
        plan.sinks = { { out, ports::out::in::in1 }, { out, ports::out::in::in2 } };
        // In the direct layout, returnFirst of 1 sends the effects to inputs 3 and 4; input 2 is
        // reached only when an index is clamped.
        plan.returns = { { out, ports::out::in::in2 }, { out, ports::out::in::in3 }, { out, ports::out::in::in4 } };
        setKnob ("out.pan1", -0.25f);
        setKnob ("out.pan2", 0.25f);
    }
}

void Run::sendVoicesOut (WiringPlan& plan)
{
    if (repatch)
        shuffle (plan.sinks, rng);
    // Voice j goes to sink j modulo the sink count: with 3 voices and 2 sinks, voices 0 and 2
    // share sink 0.
    for (size_t j = 0; j < plan.voiceOutputs.size(); ++j)
        connect (plan.voiceOutputs[j], plan.sinks[j % plan.sinks.size()]);
}

// Delay and reverb on the first two voices, returned into the output stage.
void Run::sendToEffects (WiringPlan& plan)
{
    // At density 0.18 or lower, no effects are wired.
    if (! (density > 0.18f))
        return;

    const auto& voiceOutputs = plan.voiceOutputs;
    const auto& returns = plan.returns;
    // With no voice outputs, every send starts at noEnd and is refused; with one voice, b repeats
    // a.
    const End a = voiceOutputs.empty() ? noEnd : voiceOutputs[0];
    const End b = voiceOutputs.size() >= 2 ? voiceOutputs[1] : a;
    const bool hasDelay = present ("dly"), hasReverb = present ("rev");
    const int delay = moduleIndexFor ("dly", 0), reverb = moduleIndexFor ("rev", 0);
    const int numReturns = (int) returns.size();

    // Both effects with a router or mixer chain the delay into the reverb, and the reverb comes
    // back on returns 0 and 1.
    if (hasDelay && hasReverb && numReturns <= 2)
    {
        connect (a, { delay, ports::dly::in::inA });
        connect ({ delay, ports::dly::out::outA }, { reverb, ports::rev::in::inL });
        connect ({ delay, ports::dly::out::outB }, { reverb, ports::rev::in::inR });
        connect ({ reverb, ports::rev::out::outL }, returns[0]);
        connect ({ reverb, ports::rev::out::outR }, returns[numReturns > 1 ? 1 : 0]);
        return;
    }

    // Otherwise the delay takes return p, then the reverb takes the next one, with its right side
    // on the following return, clamped to the last.
    int p = plan.returnFirst;
    if (hasDelay)
    {
        connect (a, { delay, ports::dly::in::inA });
        if (voiceOutputs.size() >= 2)
            connect (b, { delay, ports::dly::in::inB });
        if (p < numReturns)
        {
            connect ({ delay, ports::dly::out::outA }, returns[(size_t) p]);
            p = plan.returnSecond;
        }
    }
    if (hasReverb)
    {
        connect (a, { reverb, ports::rev::in::inL });
        connect (b, { reverb, ports::rev::in::inR });
        if (p < numReturns)
        {
            connect ({ reverb, ports::rev::out::outL }, returns[(size_t) p]);
            connect ({ reverb, ports::rev::out::outR }, returns[(size_t) juce::jmin (p + 1, numReturns - 1)]);
        }
    }
}

// A re-patch grows the plan with the router; what it adds counts into the
// master level.
void Run::growThroughRouter (const WiringPlan& plan)
{
    // Voice outputs and the cables the router adds together set the master level in finish; a
    // fresh patch adds no router cables.
    voiceOutputCount = (int) plan.voiceOutputs.size();

    routerCables = 0;
    if (repatch)
    {
        repatch::Routing router (graph, parameters, rng, placements, density, stack, melodic, allModules, allowMidi,
                                 allowReverb, allowDelay, locks);
        routerCables = router.expand();
    }
}

} // namespace velunk::randomizer
