#include "processor/PluginProcessor.h"
#include "frame/KnobWrites.h"

#include "frame/SafeXml.h"
#include "frame/StateKeys.h"
#include "presets/Presets.h"

#include <cmath>

void VelunkProcessor::writeCablesToState()
{
    auto cables = parameters.state.getOrCreateChildWithName (velunk::stateKeys::cables, nullptr);
    cables.removeAllChildren (nullptr);

    for (const auto& cable : graph.copyCables())
    {
        const auto sourceKey = keyForIndex (cable.srcModule);
        const auto destinationKey = keyForIndex (cable.dstModule);
        if (sourceKey.isEmpty() || destinationKey.isEmpty())
            continue;

        juce::ValueTree entry (velunk::stateKeys::cable);
        entry.setProperty (velunk::stateKeys::sourceKey, sourceKey, nullptr);
        entry.setProperty (velunk::stateKeys::sourcePort, cable.srcPort, nullptr);
        entry.setProperty (velunk::stateKeys::destinationKey, destinationKey, nullptr);
        entry.setProperty (velunk::stateKeys::destinationPort, cable.dstPort, nullptr);
        cables.appendChild (entry, nullptr);
    }
}

void VelunkProcessor::installDefaultPatch()
{
    std::vector<velunk::Cable> list;
    for (const auto& c : presets::defaultPatchCables())
        list.push_back ({ indexForKey (c.sourceKey), c.sourcePort, indexForKey (c.destinationKey), c.destinationPort });
    replaceCables (std::move (list));

    writeCablesToState();
}

void VelunkProcessor::replaceCables (std::vector<velunk::Cable> list)
{
    // Emptied first, so that every module and jack leaves the old patch as
    // it would cable by cable; then one commit for the whole list rather
    // than one per cable (each goes over the whole pool). The graph drops
    // what it refuses, as adding the cables one by one would.
    const juce::ScopedLock edit (graph.editLock);
    graph.commit ({});
    graph.commit (std::move (list));
}

//==============================================================================
// Taking the state, and reading back its cables and loops

namespace
{
const juce::Identifier cablesId (velunk::stateKeys::cables);
const juce::Identifier loopsId (velunk::stateKeys::loops);

// More cable entries than any patch can use; a file listing more is hostile.
constexpr int maxCableEntries = 2048;
} // namespace

std::unique_ptr<juce::XmlElement> VelunkProcessor::createPatchXml()
{
    writeCablesToState();
    writeLoopsToState();
    parameters.state.setProperty (velunk::stateKeys::preset, currentProgram, nullptr);
    auto xml = parameters.copyState().createXml();

    // Every parameter's value as the engine holds it. The tree's own copy of
    // the values is brought up to date by the parameter tree on the message
    // thread, and a host may take the state from its own thread before or while
    // that runs: a state taken right after instantiation has been seen to hold
    // no values at all, which a reload would turn into every knob at default.
    if (xml != nullptr)
        for (auto* child : xml->getChildWithTagNameIterator (velunk::stateKeys::parameter))
            if (auto* value = parameters.getRawParameterValue (
                    child->getStringAttribute (velunk::stateKeys::parameterId)))
                child->setAttribute (velunk::stateKeys::parameterValue, (double) value->load());
    return xml;
}

void VelunkProcessor::rebuildCablesFromState()
{
    const auto stored = parameters.state.getChildWithName (cablesId);
    if (! stored.isValid())
    {
        installDefaultPatch();
        notifyPatchChanged();
        return;
    }

    std::vector<velunk::Cable> list;
    int entries = 0;
    for (const auto& entry : stored)
    {
        if (! entry.hasProperty (velunk::stateKeys::sourceKey))
            continue;
        if (++entries > maxCableEntries)
            break;

        const int source = indexForKey (entry.getProperty (velunk::stateKeys::sourceKey).toString());
        const int destination = indexForKey (entry.getProperty (velunk::stateKeys::destinationKey).toString());
        if (source < 0 || destination < 0)
            continue;

        // Port texts that are missing or not numbers read as 0; the graph
        // refuses ports out of range, kind mismatches and duplicates.
        const auto port = [&entry] (const char* name)
        {
            const auto v = velunk::safeXml::readInteger (entry.getProperty (name).toString());
            return (int) juce::jlimit<int64_t> (-1, 1 << 20, v);
        };
        list.push_back (
            { source, port (velunk::stateKeys::sourcePort), destination, port (velunk::stateKeys::destinationPort) });
    }
    replaceCables (std::move (list));

    if (graph.copyCables().empty() && stored.getNumChildren() > 0)
        installDefaultPatch();

    notifyPatchChanged();
}

void VelunkProcessor::writeLoopsToState()
{
    auto loops = parameters.state.getOrCreateChildWithName (loopsId, nullptr);
    loops.removeAllChildren (nullptr);

    for (size_t i = 0; i < loopModules.size(); ++i)
    {
        if (loopModules[i] == nullptr)
            continue;
        const auto text = loopModules[i]->encode();
        if (text.isEmpty())
            continue;

        juce::ValueTree entry (velunk::stateKeys::loop);
        entry.setProperty (velunk::stateKeys::loopKey, loopPrefix ((int) i), nullptr);
        entry.setProperty (velunk::stateKeys::loopEvents, text, nullptr);
        loops.appendChild (entry, nullptr);
    }
}

void VelunkProcessor::readLoopsFromState()
{
    for (auto* core : loopModules)
        if (core != nullptr)
            core->clearTake();

    const auto loops = parameters.state.getChildWithName (loopsId);
    for (const auto& entry : loops)
    {
        const auto key = entry.getProperty (velunk::stateKeys::loopKey).toString();
        for (size_t i = 0; i < loopModules.size(); ++i)
            if (loopModules[i] != nullptr && key == loopPrefix ((int) i))
                loopModules[i]->decode (entry.getProperty (velunk::stateKeys::loopEvents).toString());
    }
}

//==============================================================================
// Parameters from data and module settings

bool VelunkProcessor::applyParameterValue (const juce::String& id, float plainValue)
{
    if (! std::isfinite (plainValue))
        return false;
    auto* p = parameters.getParameter (id);
    if (p == nullptr)
        return false;
    velunk::setNotifyingHost (*p, p->convertTo0to1 (plainValue));
    return true;
}

void VelunkProcessor::applyParameterValues (const ValueList& values)
{
    for (const auto& [id, value] : values)
        applyParameterValue (id, value);
}

void VelunkProcessor::resetAllParameters()
{
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
}

VelunkProcessor::ValueList VelunkProcessor::captureModule (const juce::String& key) const
{
    ValueList values;
    if (key.isEmpty())
        return values;

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto& id = ranged->getParameterID();
            if (ownerKeyForParam (id) == key)
                values.emplace_back (id.substring (key.length()),
                                     ranged->convertFrom0to1 (
                                         static_cast<juce::AudioProcessorParameter*> (ranged)->getValue()));
        }
    return values;
}

void VelunkProcessor::applyModule (const juce::String& key, const ValueList& values)
{
    if (key.isEmpty())
        return;

    for (const auto& [suffix, value] : values)
    {
        // "0.coarse" on "osc1" would name "osc10.coarse": only IDs that
        // really belong to this module are set.
        const auto id = key + suffix;
        if (ownerKeyForParam (id) == key)
            applyParameterValue (id, value);
    }
}

void VelunkProcessor::resetModule (const juce::String& key)
{
    if (key.isEmpty())
        return;

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ownerKeyForParam (ranged->getParameterID()) == key)
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
}
