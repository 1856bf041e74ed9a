#include "processor/PluginProcessor.h"

#include "frame/StateKeys.h"
#include "generation/PatchNames.h"
#include "presets/PatchLibrary.h"

juce::String VelunkProcessor::generatePatchName (juce::Random& rng)
{
    return velunk::drawPatchName (rng);
}

juce::File VelunkProcessor::quickSavePatch (juce::Random& rng, const juce::File& libraryRoot)
{
    auto xml = createPatchXml();
    if (xml == nullptr)
        return {};

    // The library picks a free file name and stores it as the file's own
    // "patchName"; the live patch takes the same name only once the file exists.
    const auto file = qorv::PatchLibrary::saveNew (libraryRoot, generatePatchName (rng), *xml);
    if (file != juce::File())
        parameters.state.setProperty (velunk::stateKeys::patchName, file.getFileNameWithoutExtension(), nullptr);
    return file;
}
