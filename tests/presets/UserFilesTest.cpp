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
            EXPECT_TRUE (PatchLibrary::whyRefused (c.typed).startsWith (c.reason))
                << PatchLibrary::whyRefused (c.typed);
            EXPECT_TRUE (ModulePresetStore::whyRefused (c.typed).startsWith (c.reason))
                << ModulePresetStore::whyRefused (c.typed);
            continue;
        }

        EXPECT_EQ (PatchLibrary::whyRefused (c.typed), "");
        EXPECT_EQ (ModulePresetStore::whyRefused (c.typed), "");

        // A changed name is told, and kept in the file as typed.
        const bool renamed = c.savedAs != c.typed.trim();
        EXPECT_EQ (PatchLibrary::renamedNote (c.typed).startsWith ("Saved as \"" + c.savedAs + "\": "), renamed)
            << PatchLibrary::renamedNote (c.typed);
        EXPECT_EQ (ModulePresetStore::renamedNote (c.typed).startsWith ("Saved as \"" + c.savedAs + "\": "), renamed);
        if (renamed)
        {
            // Why, in words: the characters dropped, the cut, or both.
            EXPECT_EQ (PatchLibrary::renamedNote (c.typed), "Saved as \"" + c.savedAs + "\": " + c.note);
            EXPECT_EQ (ModulePresetStore::renamedNote (c.typed), "Saved as \"" + c.savedAs + "\": " + c.note);
        }

        ASSERT_EQ (patch, juce::File (fx.getFullPathName() + "/" + c.savedAs + ".qzp"));
        EXPECT_TRUE (PatchLibrary::patches ("FX").contains (patch));
        const auto loaded = PatchLibrary::load (patch);
        ASSERT_NE (loaded, nullptr);
        auto expected = *xml;
        if (renamed)
            expected.setAttribute ("patchName", c.typed.trim());
        EXPECT_TRUE (loaded->isEquivalentTo (&expected, false));
        EXPECT_EQ (PatchLibrary::savedUnder (patch), c.typed.trim());
        patchFiles.addIfNotAlreadyThere (c.savedAs + ".qzp");

        ASSERT_TRUE (preset);
        const auto presetFile = juce::File (ModulePresetStore::dirFor ("osc").getFullPathName() + "/" + c.savedAs
                                            + ".txt");
        EXPECT_EQ (ModulePresetStore::fileFor ("osc", c.typed), presetFile);
        EXPECT_TRUE (ModulePresetStore::names ("osc").contains (c.savedAs));
        EXPECT_EQ (ModulePresetStore::load ("osc", c.savedAs), values);
        EXPECT_EQ (ModulePresetStore::savedUnder (presetFile), c.typed);
        presetFiles.addIfNotAlreadyThere (c.savedAs + ".txt");
    }

    // Nothing else was written, hidden or not, in the folders or beside them.
    patchFiles.sort (false);
    presetFiles.sort (false);
    EXPECT_EQ (fileNamesIn (fx), patchFiles);
    EXPECT_EQ (fileNamesIn (ModulePresetStore::dirFor ("osc")), presetFiles);
    EXPECT_EQ (fileNamesIn (PatchLibrary::root()),
               juce::StringArray (
                   { "Atmospheric", "FX", "Melodic", "My Patches", "Rhythmic", "Sequences", "Songlines", "Spectral" }));
    EXPECT_EQ (fileNamesIn (ModulePresetStore::root()), juce::StringArray ({ "osc" }));
}

// A save under a name the legal file name step changes never replaces, without
// a word, what was saved under another name that became the same file name,
// in either order; a save under the very same name replaces as before.
TEST_F (NamesTest, ASaveThatWouldReplaceAnotherNamesFileIsToldWhy)
{
    auto xml = std::make_unique<juce::XmlElement> ("PARAMS");
    const ModulePresetStore::Values values { { ".timbre", 2.5f } };

    struct Order
    {
        const char* first;
        const char* second;
    };
    for (const auto order : { Order { "Pad #1", "Pad 1" }, Order { "Pad 1", "Pad #1" }, Order { "Pad #1", "Pad @1" } })
    {
        SCOPED_TRACE (juce::String (order.first) + " then " + order.second);
        ASSERT_NE (PatchLibrary::save ("FX", order.first, *xml), juce::File());
        ASSERT_TRUE (ModulePresetStore::save ("osc", order.first, values));

        // The same name again replaces without a question.
        EXPECT_EQ (PatchLibrary::whyNotReplaced ("FX", order.first), "");
        EXPECT_EQ (ModulePresetStore::whyNotReplaced ("osc", order.first), "");

        const auto why = "\"" + juce::String (order.second) + "\" would replace \"" + order.first
                       + "\", saved under the same file name \"Pad 1\".";
        EXPECT_EQ (PatchLibrary::whyNotReplaced ("FX", order.second), why);
        EXPECT_EQ (ModulePresetStore::whyNotReplaced ("osc", order.second), why);
        // Another category, or another kind, holds no such file.
        EXPECT_EQ (PatchLibrary::whyNotReplaced ("Melodic", order.second), "");
        EXPECT_EQ (ModulePresetStore::whyNotReplaced ("env", order.second), "");

        ASSERT_TRUE (PatchLibrary::root().getChildFile ("FX/Pad 1.qzp").deleteFile());
        ASSERT_TRUE (ModulePresetStore::remove ("osc", "Pad 1"));
    }
}
} // namespace
