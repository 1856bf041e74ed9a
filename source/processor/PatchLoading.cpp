#include "processor/PluginProcessor.h"

#include "frame/SafeXml.h"
#include "frame/StateKeys.h"
#include "processor/Animator.h"

#include <cmath>

// Loading a whole state: from the host's block, a patch file, a history step
// or a morph target.

namespace
{
bool isFiniteNumber (const juce::var& v)
{
    if (v.isVoid())
        return true;
    if (! v.isString())
        return std::isfinite ((double) v);
    const auto number = velunk::safeXml::readNumber (v.toString().toRawUTF8());
    return number.has_value() && std::isfinite (*number);
}

// A "value" that is not a finite number, or not one the framework can read
// safely, is treated as missing, so the parameter takes its default instead
// of a NaN reaching the audio thread.
void dropNonFiniteParameterValues (juce::ValueTree& tree)
{
    static const juce::Identifier valueId (velunk::stateKeys::parameterValue);
    for (auto child : tree)
        if (child.hasType (velunk::stateKeys::parameter) && ! isFiniteNumber (child.getProperty (valueId)))
            child.removeProperty (valueId, nullptr);
}
} // namespace

void VelunkProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = velunk::safeXml::parseStateBlock (data, sizeInBytes))
    {
        const velunk::MessageThreadHold hold;
        loadStateFromXml (*xml);
        // A host restores a session's state into an instance that may have
        // played for a while (its default patch, then idle blocks): the
        // session must sound the same however long that was.
        renewModules (true);

        markOpenedBeforeEditor();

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

void VelunkProcessor::loadStateFromXml (const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);
    if (! tree.isValid())
        return;
    dropNonFiniteParameterValues (tree);
    parameters.replaceState (tree);

    auto& state = parameters.state;
    if (! velunk::readFlag (state, velunk::options::animOn))
        animator.reset();

    const int lastProgram = juce::jmax (0, getNumPrograms() - 1);
    const int64_t preset = state.hasProperty (velunk::stateKeys::preset)
                             ? velunk::safeXml::readInteger (state.getProperty (velunk::stateKeys::preset).toString())
                             : (int64_t) currentProgram;
    currentProgram = preset < 0 ? 0 : (int32_t) juce::jmin<int64_t> (preset, lastProgram);

    rebuildCablesFromState();
    ensureCabinetDefaults();
    refreshPlacedHints();
    readLoopsFromState();
    reanchorAnimation();
    notifyCabinetChanged();
}
