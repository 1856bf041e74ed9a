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

struct Voice
{
    int32_t module = -1;
    int32_t audioOut = 0;
    int32_t pitchIn = -1;
    int32_t modIn = -1;
};
} // namespace

void Run::wire()
{
    std::array<int, 4> lpgOrder { 0, 1, 2, 3 };
    std::array<int, 4> envOrder { 0, 1, 2, 3 };
    std::array<int, 3> fltOrder { 0, 1, 2 };

    if (repatch)
    {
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

        for (auto* order : { &lpgOrder, &envOrder })
            for (int i = 3; i >= 1; --i)
                std::swap ((*order)[(size_t) i], (*order)[(size_t) nextInt (i + 1)]);
        for (int i = 2; i >= 1; --i)
            std::swap (fltOrder[(size_t) i], fltOrder[(size_t) nextInt (i + 1)]);
    }

    stack = clamp01 (option (velunk::options::rpStack));

    std::vector<End> pitchSources, gateSources, modSources;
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
        gateSources.insert (gateSources.end(), { { m, ports::pen::out::tick }, { m, ports::pen::out::tock }, { m, ports::pen::out::ratchet } });
        if (repatch)
            gateSources.insert (gateSources.end(), { { m, ports::pen::out::divA }, { m, ports::pen::out::divB } });
    }
    for (int n = 0; n < count ("sou"); ++n)
    {
        const int m = moduleIndexFor ("sou", n);
        modSources.insert (modSources.end(), { { m, ports::sou::out::fluct1 }, { m, ports::sou::out::fluct2 }, { m, ports::sou::out::qrv } });
        if (! repatch)
            pitchSources.push_back ({ m, ports::sou::out::srv1 });
    }

    if (repatch)
    {
        shuffle (pitchSources, rng);
        shuffle (gateSources, rng);
        shuffle (modSources, rng);
    }

    const bool clocked = present ("seq") || present ("rot") || present ("pen") || present ("loop");

    std::vector<Voice> voices;
    for (int n = 0; n < count ("osc"); ++n)
        voices.push_back ({ moduleIndexFor ("osc", n), ports::osc::out::final, ports::osc::in::pitch, ports::osc::in::timbre });
    for (int n = 0; n < count ("tws"); ++n)
        voices.push_back ({ moduleIndexFor ("tws", n), ports::tws::out::final, ports::tws::in::pitch, ports::tws::in::twist });
    if (voices.empty() && present ("sou"))
        voices.push_back ({ moduleIndexFor ("sou", 0), ports::sou::out::pink, -1, -1 });

    if (repatch)
    {
        shuffle (voices, rng);
        for (auto& voice : voices)
        {
            if (! velunk::kinds::keyAt (voice.module).startsWith ("osc"))
                continue;
            if (rng.nextBool())
                voice.audioOut = ports::osc::out::sine;
        }
    }

    const int numVoices = (int) voices.size();
    int wired = numVoices;
    if (! (repatch && (allOsc || allModules)))
    {
        const long n = std::lround ((0.75f * density + 0.25f) * (float) numVoices);
        wired = (int) juce::jlimit (1L, (long) juce::jmax (1, numVoices), n);
        wired = juce::jmin (wired, numVoices);
    }

    const float pMidi = 0.35f + 0.5f * density;
    const float pMod = 0.15f + 0.8f * density;
    const float pFilter = 0.1f + 0.75f * density;
    const float pFilterMod = 0.15f + 0.75f * density;

    const int midi = moduleIndexFor ("midi", 0);
    const bool hasMidi = present ("midi");
    const int lpgCount = count ("lpg"), envCount = count ("env"), fltCount = count ("flt");

    int pitchCounter = 0, gateCounter = 0, gateChannel = 0, envChannel = 0, fltChannel = 0;
    bool cyclicMade = false;
    std::vector<End> voiceOutputs;

    auto pickModSource = [&]() { return modSources[(size_t) nextInt ((int) modSources.size())]; };

    // The next free Prism channel (module, channel), in use order.
    auto nextFilter = [&]() -> End {
        const int k = juce::jmax (1, fltCount);
        const int fch = fltOrder[(size_t) ((fltChannel / k) % 3)];
        return { moduleIndexFor ("flt", fltChannel % k), fch };
    };

    for (int i = 0; i < wired; ++i)
    {
        const auto& v = voices[(size_t) i];
        End e { v.module, v.audioOut };

        bool melodicVoice = true;
        if (repatch)
            melodicVoice = rng.nextFloat() < melodic;

        if (v.pitchIn >= 0)
        {
            const End pitchIn { v.module, v.pitchIn };
            if (melodicVoice && ! pitchSources.empty())
            {
                connect (pitchSources[(size_t) (pitchCounter % (int) pitchSources.size())], pitchIn);
                ++pitchCounter;
            }
            else if (! modSources.empty() && (i > 0 || ! repatch))
            {
                connect (pickModSource(), pitchIn);
            }

            if (hasMidi)
            {
                const float roll = rng.nextFloat();
                if (roll < pMidi)
                    connect ({ midi, ports::midi::out::pitch }, pitchIn);
            }

            if (present ("kbd"))
                connect ({ moduleIndexFor ("kbd", 0), ports::kbd::out::pitch }, pitchIn);
        }

        if (v.modIn >= 0 && ! modSources.empty())
        {
            const End modIn { v.module, v.modIn };
            const float roll = rng.nextFloat();
            if (roll < pMod)
            {
                connect (pickModSource(), modIn);
                if (! repatch && density > 0.8f && modSources.size() >= 2)
                    connect (pickModSource(), modIn);
            }
        }

        if (lpgCount > 0 && gateChannel < 4 * lpgCount)
        {
            const int k = juce::jmax (1, lpgCount);
            const int position = gateChannel % k;
            const int ch = lpgOrder[(size_t) ((gateChannel / k) % 4)];
            const int gate = moduleIndexFor ("lpg", position);
            const auto gateName = keyFor ("lpg", position) + juce::String (ch + 1);
            connect (e, { gate, ports::lpg::in::in1 + ch });

            if (envCount > 0 && envChannel < 4 * envCount)
            {
                const int k2 = juce::jmax (1, envCount);
                const int position2 = envChannel % k2;
                const int ech = envOrder[(size_t) ((envChannel / k2) % 4)];
                const int env = moduleIndexFor ("env", position2);
                const auto envName = keyFor ("env", position2) + juce::String (ech + 1);
                connect ({ env, ports::env::out::env1 + ech }, { gate, ports::lpg::in::cv1 + ch });

                if (repatch && i == 0)
                {
                    // The first voice of a re-patch breathes on its own.
                    setKnob (envName + ".mode", 2.0f);
                    const float attack = 0.02f + 0.78f * rng.nextFloat();
                    setKnob (envName + ".attack", attack);
                    cyclicMade = true;
                }
                else if (! gateSources.empty())
                {
                    connect (gateSources[(size_t) (gateCounter % (int) gateSources.size())], { env, ports::env::in::trig1 + ech });
                    ++gateCounter;
                    const float r = rng.nextFloat();
                    setKnob (envName + ".mode", r < 0.75f ? 0.0f : 1.0f);
                    const float a = rng.nextFloat();
                    setKnob (envName + ".attack", 0.001f + a * (r < 0.75f ? 0.249f : 0.019f));
                }
                else
                {
                    if (hasMidi)
                        connect ({ midi, ports::midi::out::pulse }, { env, ports::env::in::trig1 + ech });
                    if ((clocked || cyclicMade) && hasMidi)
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
                        cyclicMade = true;
                    }
                }

                const float decay = 0.08f + 2.12f * rng.nextFloat();
                setKnob (envName + ".decay", decay);
                const int gateMode = nextInt (3);
                setKnob (gateName + ".mode", (float) gateMode);
                setKnob (gateName + ".level", 0.0f);
                ++envChannel;
            }
            else
            {
                setKnob (gateName + ".mode", 1.0f);
                const float level = 5.0f + 3.0f * rng.nextFloat();
                setKnob (gateName + ".level", level);
            }

            ++gateChannel;
            e = { gate, ports::lpg::out::out1 + ch };
        }
        else if (fltCount > 0 && fltChannel < 3 * fltCount)
        {
            const auto filter = nextFilter();
            connect (e, { filter.first, ports::flt::in::in1 + filter.second });
            ++fltChannel;
            e = { filter.first, ports::flt::out::out1 + filter.second };
        }

        if (fltCount > 0 && fltChannel < 3 * fltCount)
        {
            const float roll = rng.nextFloat();
            if (roll < pFilter)
            {
                const auto filter = nextFilter();
                connect (e, { filter.first, ports::flt::in::in1 + filter.second });
                if (! modSources.empty())
                {
                    const float modRoll = rng.nextFloat();
                    if (modRoll < pFilterMod)
                        connect (pickModSource(), { filter.first, ports::flt::in::cv1 + filter.second });
                }
                ++fltChannel;
                e = { filter.first, ports::flt::out::out1 + filter.second };
            }
        }

        if (i == 0 && present ("spc"))
        {
            const int spectra = moduleIndexFor ("spc", 0);
            connect (e, { spectra, ports::spc::in::in });
            if (present ("sou"))
                connect ({ moduleIndexFor ("sou", 0), ports::sou::out::pink }, { spectra, ports::spc::in::mod });
            e = { spectra, ports::spc::out::all };
        }

        if (present ("shf") && i == numVoices - 1)
        {
            const int shifter = moduleIndexFor ("shf", 0);
            connect (e, { shifter, ports::shf::in::in });
            e = { shifter, ports::shf::out::up };
        }

        voiceOutputs.push_back (e);
    }

    // Extra modulation for dense patches: into filter and gate CVs, or onto voices.
    if (! repatch && density > 0.55f && ! modSources.empty())
    {
        const long n = std::lround ((density - 0.5f) * 12.0f);
        for (long t = 0; t < n; ++t)
        {
            const auto m = pickModSource();
            if (voices.empty() || ! rng.nextBool())
            {
                if (fltCount > 0)
                {
                    const int k = nextInt (fltCount);
                    const int port = ports::flt::in::cv1 + nextInt (3);
                    connect (m, { moduleIndexFor ("flt", k), port });
                }
                else if (lpgCount > 0)
                {
                    const int k = nextInt (lpgCount);
                    const int port = ports::lpg::in::cv1 + nextInt (4);
                    connect (m, { moduleIndexFor ("lpg", k), port });
                }
            }
            else
            {
                const auto& v = voices[(size_t) nextInt (numVoices)];
                if (v.modIn >= 0)
                    connect (m, { v.module, v.modIn });
            }
        }
    }

    // Stacked modulation on the voices' modulation inputs.
    if (! repatch)
    {
        const float s = clamp01 (option (velunk::options::randStack));
        if (s > 0.01f && ! modSources.empty() && ! voices.empty())
        {
            const long n = std::lround (s * (float) numVoices * 3.0f);
            for (long t = 0; t < n; ++t)
            {
                const auto& v = voices[(size_t) nextInt (numVoices)];
                if (v.modIn >= 0)
                    connect (pickModSource(), { v.module, v.modIn });
            }
        }
    }

    // Output stage.
    const int out = moduleIndexFor ("out", 0) >= 0 ? moduleIndexFor ("out", 0) : velunk::kinds::firstIndex (velunk::kinds::get ("out"));
    std::vector<End> sinks, returns;
    int returnFirst = 1, returnSecond = 2;

    if (present ("rtr"))
    {
        const int r = moduleIndexFor ("rtr", 0);
        sinks = { { r, ports::rtr::in::in1 }, { r, ports::rtr::in::in2 } };
        returns = { { r, ports::rtr::in::in3 }, { r, ports::rtr::in::in4 } };
        for (int k = 0; k < 4; ++k)
            connect ({ r, ports::rtr::out::frontL + k }, { out, ports::out::in::in1 + k });
        setKnob ("out.pan1", -0.7f);
        setKnob ("out.pan2", 0.7f);
        setKnob ("out.pan3", -0.35f);
        setKnob ("out.pan4", 0.35f);
        returnFirst = 0;
        returnSecond = 1;
    }
    else if (present ("mix"))
    {
        const int x = moduleIndexFor ("mix", 0);
        const auto mixKey = keyFor ("mix", 0);
        sinks = { { x, ports::mix::in::in1 }, { x, ports::mix::in::in2 }, { x, ports::mix::in::in3 }, { x, ports::mix::in::in4 } };
        returns = { { x, ports::mix::in::in5 }, { x, ports::mix::in::in6 } };
        connect ({ x, ports::mix::out::outL }, { out, ports::out::in::in1 });
        connect ({ x, ports::mix::out::outR }, { out, ports::out::in::in2 });
        setKnob ("out.pan1", -0.8f);
        setKnob ("out.pan2", 0.8f);
        for (int ch = 1; ch <= 6; ++ch)
        {
            setKnob (mixKey + juce::String (ch) + ".level", 6.0f);
            const float pan = -0.8f + 1.6f * rng.nextFloat();
            setKnob (mixKey + juce::String (ch) + ".pan", pan);
        }
        returnFirst = 0;
        returnSecond = 1;
    }
    else
    {
        sinks = { { out, ports::out::in::in1 }, { out, ports::out::in::in2 } };
        returns = { { out, ports::out::in::in2 }, { out, ports::out::in::in3 }, { out, ports::out::in::in4 } };
        setKnob ("out.pan1", -0.25f);
        setKnob ("out.pan2", 0.25f);
    }

    if (repatch)
        shuffle (sinks, rng);
    for (size_t j = 0; j < voiceOutputs.size(); ++j)
        connect (voiceOutputs[j], sinks[j % sinks.size()]);

    if (density > 0.18f)
    {
        const End a = voiceOutputs.empty() ? noEnd : voiceOutputs[0];
        const End b = voiceOutputs.size() >= 2 ? voiceOutputs[1] : a;
        const bool hasDelay = present ("dly"), hasReverb = present ("rev");
        const int delay = moduleIndexFor ("dly", 0), reverb = moduleIndexFor ("rev", 0);
        const int numReturns = (int) returns.size();

        if (hasDelay && hasReverb && numReturns <= 2)
        {
            connect (a, { delay, ports::dly::in::inA });
            connect ({ delay, ports::dly::out::outA }, { reverb, ports::rev::in::inL });
            connect ({ delay, ports::dly::out::outB }, { reverb, ports::rev::in::inR });
            connect ({ reverb, ports::rev::out::outL }, returns[0]);
            connect ({ reverb, ports::rev::out::outR }, returns[numReturns > 1 ? 1 : 0]);
        }
        else
        {
            int p = returnFirst;
            if (hasDelay)
            {
                connect (a, { delay, ports::dly::in::inA });
                if (voiceOutputs.size() >= 2)
                    connect (b, { delay, ports::dly::in::inB });
                if (p < numReturns)
                {
                    connect ({ delay, ports::dly::out::outA }, returns[(size_t) p]);
                    p = returnSecond;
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
    }

    voiceOutputCount = (int) voiceOutputs.size();

    // A re-patch grows the plan with the router; what it adds counts into the
    // master level.
    routerCables = 0;
    if (repatch)
    {
        repatch::Routing router (graph, parameters, rng, placements, density, stack, melodic, allModules,
                                 allowMidi, allowReverb, allowDelay, locks);
        routerCables = router.expand();
    }
}

} // namespace velunk::randomizer
