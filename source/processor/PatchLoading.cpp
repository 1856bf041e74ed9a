#include "processor/PluginProcessor.h"

#include "frame/SafeXml.h"
#include "frame/StateKeys.h"
#include "presets/Presets.h"
#include "processor/Animator.h"

#include <cmath>

// Loading a whole state: for the host's block, a patch file, a history step
// or a morph target; and a patch file's, which keeps the instance's mark.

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

    // The preset index names a factory patch, as the programs do.
    const int lastProgram = juce::jmax (0, (int) presets::factory().size() - 1);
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

// The "opened" mark belongs to the instance, not to a patch: a file written
// without it (by hand, by another tool, from a state never opened) would
// leave the state unmarked, and the next start would roll over the patch.
void VelunkProcessor::loadPatchFile (const juce::XmlElement& xml)
{
    const auto opened = parameters.state.getProperty (velunk::stateKeys::opened);
    loadStateFromXml (xml);
    if (! opened.isVoid() && ! parameters.state.hasProperty (velunk::stateKeys::opened))
        parameters.state.setProperty (velunk::stateKeys::opened, opened, nullptr);
}
