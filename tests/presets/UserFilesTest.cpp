// The one rule for names that become files, through the two stores that use
// it: what is saved and listed under which name, and what is refused and why.

#include <presets/ModulePresetStore.h>
#include <presets/PatchLibrary.h>

#include "NameCases.h"
#include "UserFolderFixture.h"

using qorv::ModulePresetStore;
using qorv::PatchLibrary;

namespace
{
using NamesTest = velunk::test::UserFolderFixture;

juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

TEST_F (NamesTest, EveryNameIsSavedAndListedUnderItsOwnNameOrRefusedWithItsReason)
{
    auto xml = std::make_unique<juce::XmlElement> ("PARAMS");
    xml->setAttribute ("patchIdea", "named");
    const ModulePresetStore::Values values { { ".timbre", 2.5f } };
    PatchLibrary::ensureFolders();
    const auto fx = PatchLibrary::root().getChildFile ("FX");

    juce::StringArray patchFiles, presetFiles;
    for (const auto& c : velunk::test::nameCases())
    {
        SCOPED_TRACE (("typed \"" + c.typed + "\"").toStdString());
        const auto patch = PatchLibrary::save ("FX", c.typed, *xml);
        const bool preset = ModulePresetStore::save ("osc", c.typed, values);

        if (c.savedAs.isEmpty())
        {
            EXPECT_EQ (patch, juce::File());
            EXPECT_FALSE (preset);
            EXPECT_EQ (ModulePresetStore::fileFor ("osc", c.typed), juce::File());
            EXPECT_TRUE (PatchLibrary::whyRefused (c.typed).startsWith (c.reason)) << PatchLibrary::whyRefused (c.typed);
            EXPECT_TRUE (ModulePresetStore::whyRefused (c.typed).startsWith (c.reason)) << ModulePresetStore::whyRefused (c.typed);
            continue;
        }

        EXPECT_EQ (PatchLibrary::whyRefused (c.typed), "");
        EXPECT_EQ (ModulePresetStore::whyRefused (c.typed), "");

        ASSERT_EQ (patch, fx.getChildFile (c.savedAs + ".qzp"));
        EXPECT_TRUE (PatchLibrary::patches ("FX").contains (patch));
        const auto loaded = PatchLibrary::load (patch);
        ASSERT_NE (loaded, nullptr);
        EXPECT_TRUE (loaded->isEquivalentTo (xml.get(), false));
        patchFiles.addIfNotAlreadyThere (c.savedAs + ".qzp");

        ASSERT_TRUE (preset);
        EXPECT_EQ (ModulePresetStore::fileFor ("osc", c.typed), ModulePresetStore::dirFor ("osc").getChildFile (c.savedAs + ".txt"));
        EXPECT_TRUE (ModulePresetStore::names ("osc").contains (c.savedAs));
        EXPECT_EQ (ModulePresetStore::load ("osc", c.savedAs), values);
        presetFiles.addIfNotAlreadyThere (c.savedAs + ".txt");
    }

    // Nothing else was written, hidden or not, in the folders or beside them.
    patchFiles.sort (false);
    presetFiles.sort (false);
    EXPECT_EQ (fileNamesIn (fx), patchFiles);
    EXPECT_EQ (fileNamesIn (ModulePresetStore::dirFor ("osc")), presetFiles);
    EXPECT_EQ (fileNamesIn (PatchLibrary::root()), juce::StringArray ({ "Atmospheric", "FX", "Melodic", "My Patches",
                                                                        "Rhythmic", "Sequences", "Songlines", "Spectral" }));
    EXPECT_EQ (fileNamesIn (ModulePresetStore::root()), juce::StringArray ({ "osc" }));
}
} // namespace
