/*
 * Tests the processor's quick save: it draws a patch name from the caller's random source, writes
 * the state as "<name>.qzp" into My Patches under the given root, and renames the patch to the
 * file's name. A taken name gets a numbered file instead, leaving the first untouched, and when
 * the folder cannot exist the result is an empty File and the name is kept.
 */
#include <processor/PluginProcessor.h>
#include <generation/PatchNames.h>
#include <presets/PatchLibrary.h>

#include "UserFolderFixture.h"

using qorv::PatchLibrary;

namespace
{
// The shared fixture provides the home folder and the write helper used below.
class QuickSaveTest : public velunk::test::UserFolderFixture
{
};
} // namespace

TEST_F (QuickSaveTest, SavesTheStateUnderADrawnNameAndTakesTheNameOfTheFile)
{
    VelunkProcessor processor;
    const auto root = PatchLibrary::root();
    const auto myPatches = root.getChildFile ("My Patches");

    // Seeding identically shows drawPatchName and generatePatchName draw the same name, which
    // quick save then uses.
    juce::Random reference (4711);
    const auto name = velunk::drawPatchName (reference);
    juce::Random named (4711);
    EXPECT_EQ (VelunkProcessor::generatePatchName (named), name);

    juce::Random rng (4711);
    const auto first = processor.quickSavePatch (rng, root);
    EXPECT_EQ (first, myPatches.getChildFile (name + ".qzp"));
    EXPECT_EQ (rng.nextInt(), reference.nextInt()); // exactly the name's two draws were taken
    EXPECT_EQ (processor.parameters.state.getProperty ("patchName").toString(), name);

    auto saved = PatchLibrary::load (first);
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->hasTagName ("PARAMS"));
    EXPECT_EQ (saved->getStringAttribute ("patchName"), name);
    ASSERT_NE (saved->getChildByName ("CABLES"), nullptr);
    // The saved XML must keep the cable list; eight children are expected for the default patch.
    EXPECT_EQ (saved->getChildByName ("CABLES")->getNumChildElements(), 8);
    EXPECT_NE (saved->getChildByName ("PARAM"), nullptr);
    const auto firstText = first.loadFileAsString();

    // The same name again gets a numbered file; the first one is left alone.
    juce::Random again (4711);
    // Reseeding with 4711 draws the same name again, forcing the numbered "2" file.
    const auto second = processor.quickSavePatch (again, root);
    EXPECT_EQ (second, myPatches.getChildFile (name + "2.qzp"));
    EXPECT_EQ (processor.parameters.state.getProperty ("patchName").toString(), name + "2");
    EXPECT_EQ (PatchLibrary::load (second)->getStringAttribute ("patchName"), name + "2");
    EXPECT_EQ (first.loadFileAsString(), firstText);

    // No folder to write to: an empty result and the patch keeps its name.
    const auto blocked = home.getChildFile ("blocked");
    // A plain file where My Patches should be means the folder cannot be created, so the save must
    // fail without writing.
    ASSERT_TRUE (write (blocked.getChildFile ("My Patches"), "a file, not a folder"));
    juce::Random third (99);
    EXPECT_EQ (processor.quickSavePatch (third, blocked), juce::File());
    EXPECT_EQ (processor.parameters.state.getProperty ("patchName").toString(), name + "2");
    EXPECT_EQ (blocked.getChildFile ("My Patches").loadFileAsString(), "a file, not a folder");
}
