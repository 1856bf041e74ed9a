#include "processor/PluginProcessor.h"

#include "frame/SafeXml.h"
#include "presets/Presets.h"

// The host's interface to the patch: its programs (the factory patch table,
// program i being factory patch i) and the state it saves and restores.
//
// The host may call from a thread of its own while the morpher's timer runs
// on the message thread. Held, the message thread is between two of its
// messages, so is the timer: the morph's stops around a load cannot fall in
// the middle of a tick.

int VelunkProcessor::getNumPrograms()
{
    return (int) presets::factory().size();
}

int VelunkProcessor::getCurrentProgram()
{
    return currentProgram;
}

const juce::String VelunkProcessor::getProgramName (int index)
{
    const auto& table = presets::factory();
    if (index < 0 || index >= (int) table.size())
        return {};
    const auto& def = table[(size_t) index];
    return def.category + " / " + def.name;
}

void VelunkProcessor::changeProgramName (int, const juce::String&) {}

void VelunkProcessor::setCurrentProgram (int index)
{
    // Hosts re-send the current program freely; that must not undo the
    // user's edits made since. Before the first editor, though, it is the
    // host's choice all the same (a fresh instance holds program 0).
    if (index == currentProgram)
    {
        markHostPatchOpened();
        return;
    }
    const velunk::MessageThreadHold hold;
    loadWithMorphStopped ([this, index] { applyPreset (index); });
    markHostPatchOpened();

    // Off the message thread the wrapper keeps the values just set, to tell
    // the host with a later block; a state restored before then must not be
    // undone by that report.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        holdWrapperValues();
        hostThreadProgram.store (true);
    }
}

void VelunkProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> xml;
    {
        const velunk::MessageThreadHold hold;
        xml = createPatchXml();
    }
    if (xml != nullptr)
        copyXmlToBinary (*xml, destData);
}

void VelunkProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = velunk::safeXml::parseStateBlock (data, sizeInBytes))
    {
        const velunk::MessageThreadHold hold;
        loadWithMorphStopped ([this, &xml] { loadStateFromXml (*xml); });
        // A host restores a session's state into an instance that may have
        // played for a while (its default patch, then idle blocks): the
        // session must sound the same however long that was.
        renewModules (true);

        markHostPatchOpened();

        // A host may set its program, then the values it saved, then restore
        // the state (as a session reopens). The wrapper would then report the
        // program's values, held since, with the next block, and the host
        // would set them back over the restored ones: so the next block
        // reports the restored values where they differ from those. The
        // wrapper takes no report while a state is being restored, and only
        // one made off the message thread replaces what it holds; the next
        // block is the one such place that always comes before the wrapper
        // passes its values on (at the end of that same block).
        if (hostThreadProgram.exchange (false))
            listRestoredDifferences();
    }
}
