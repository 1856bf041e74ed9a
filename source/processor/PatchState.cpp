#include "processor/PluginProcessor.h"

namespace
{
struct CableEnd
{
    const char* key;
    int port;
};

struct DefaultCable
{
    CableEnd source;
    CableEnd destination;
};

// A plain voice: the Translator plays a Waveform Reactor through an Iris Gate
// opened by a Thruster Array, dry into The Bridge's first input and through a
// Void Chamber into its third and fourth.
constexpr DefaultCable defaultPatch[] = {
    { { "midi", 0 }, { "osc1", 0 } },  // pitch -> pitch
    { { "midi", 1 }, { "envA", 0 } },  // pulse -> trig1
    { { "envA", 0 }, { "lpgA", 4 } },  // env1  -> cv1
    { { "osc1", 0 }, { "lpgA", 0 } },  // final -> in1
    { { "lpgA", 0 }, { "out", 0 } },   // out1  -> in1
    { { "lpgA", 0 }, { "revA", 0 } },  // out1  -> inL
    { { "revA", 0 }, { "out", 2 } },   // outL  -> in3
    { { "revA", 1 }, { "out", 3 } },   // outR  -> in4
};
} // namespace

void VelunkProcessor::writeCablesToState()
{
    auto cables = parameters.state.getOrCreateChildWithName ("CABLES", nullptr);
    cables.removeAllChildren (nullptr);

    for (const auto& cable : graph.copyCables())
    {
        const auto sourceKey = keyForIndex (cable.srcModule);
        const auto destinationKey = keyForIndex (cable.dstModule);
        if (sourceKey.isEmpty() || destinationKey.isEmpty())
            continue;

        juce::ValueTree entry ("CABLE");
        entry.setProperty ("sk", sourceKey, nullptr);
        entry.setProperty ("sp", cable.srcPort, nullptr);
        entry.setProperty ("dk", destinationKey, nullptr);
        entry.setProperty ("dp", cable.dstPort, nullptr);
        cables.appendChild (entry, nullptr);
    }
}

void VelunkProcessor::installDefaultPatch()
{
    {
        const juce::ScopedLock edit (graph.editLock);
        graph.commit ({});
    }

    for (const auto& c : defaultPatch)
        graph.addCable ({ indexForKey (c.source.key), c.source.port,
                          indexForKey (c.destination.key), c.destination.port });

    writeCablesToState();
}
