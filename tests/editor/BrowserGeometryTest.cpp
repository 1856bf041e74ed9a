// Where the browsers' rows lie and which patch a point picks.

#include "editor/LibraryBrowser.h"
#include "editor/PresetBrowser.h"
#include "presets/PatchLibrary.h"

#include "presets/UserFolderFixture.h"

using velunk::LibraryBrowser;
using velunk::PresetBrowser;

// The factory set fills seven columns of sixteen, so the width is 12 plus 152 per column (12 + 7 ×
// 152 = 1076) and the height is 34 plus 17 per row (34 + 16 × 17 = 306); an empty browser keeps
// only those margins, 12 by 34.
TEST (PresetBrowser, FactoryColumnsAndSize)
{
    const PresetBrowser browser (presets::factory(), 5);
    ASSERT_EQ (browser.cats.size(), 7u);
    const char* names[] = { "Melodic", "Sequences", "Songlines", "Rhythmic", "Atmospheric", "FX", "Spectral" };
    for (size_t c = 0; c < 7; ++c)
    {
        EXPECT_EQ (browser.cats[c].name, names[c]);
        EXPECT_EQ (browser.cats[c].items.size(), 16u);
        // Indices run on across columns, so each column's first patch is sixteen times its column
        // number.
        EXPECT_EQ (browser.cats[c].items.front().index, 16 * (int) c);
    }
    EXPECT_EQ (browser.getWidth(), 1076);
    EXPECT_EQ (browser.getHeight(), 306);

    const PresetBrowser empty ({}, 0);
    EXPECT_EQ (empty.getWidth(), 12);
    EXPECT_EQ (empty.getHeight(), 34);
    // With no categories, a point inside the content area still picks nothing and gives -1.
    EXPECT_EQ (empty.indexAt ({ 20, 30 }), -1);
}

// Columns start at x 6 and are 152 wide, and rows start at y 24 and are 17 tall; a point picks
// column × 16 + row, or -1 outside the grid.
TEST (PresetBrowser, PointsPickTheRowAndColumnTheyFall)
{
    const PresetBrowser browser (presets::factory(), 0);
    const struct
    {
        int x, y, index;
    } cases[] = {
        { 157, 30, 0 },
        { 158, 30, 16 }, // column edge: (x - 6) / 152
        { 20, 24, 0 },
        { 20, 40, 0 },
        { 20, 41, 1 },
        { 5, 30, -1 },
        { 20, 23, -1 }, // left margin, header
        { 20, 24 + 17 * 15, 15 },
        { 20, 24 + 17 * 16, -1 }, // below the last row
        { 6 + 152 * 6 + 1, 30, 96 },
        { 6 + 152 * 7, 30, -1 }, // past the last column
    };
    for (const auto& c : cases)
        EXPECT_EQ (browser.indexAt ({ c.x, c.y }), c.index) << c.x << ", " << c.y;

    // rowHit counts the column's whole span from x 158, while rowArea starts 2 in from that edge
    // and is 4 narrower (160, width 148) at y 24 + 2 × 17 = 58; textArea insets 6 more on each
    // side.
    EXPECT_TRUE (PresetBrowser::rowHit (1, 2, { 152 + 6, 24 + 34 }));
    EXPECT_FALSE (PresetBrowser::rowHit (1, 2, { 152 + 5, 24 + 34 }));
    EXPECT_EQ (PresetBrowser::rowArea (1, 2), juce::Rectangle<int> (160, 58, 148, 17));
    EXPECT_EQ (PresetBrowser::textArea (1, 2), juce::Rectangle<int> (166, 58, 136, 17));
}

namespace
{
class LibraryBrowserTest : public velunk::test::UserFolderFixture
{
protected:
    static std::unique_ptr<LibraryBrowser> make (const juce::String& name = {})
    {
        // Null goes to the three pointer arguments, so these tests see only layout, fields and the
        // static describe.
        return std::make_unique<LibraryBrowser> (nullptr, nullptr, name, true, nullptr);
    }

    juce::File patch (const juce::String& category, const juce::String& name, const juce::String& text = "<PARAMS/>")
    {
        // Files land under the patch library root as category/name.qzp, where a new LibraryBrowser
        // lists them; a failed write fails the test but still returns the path.
        const auto file = qorv::PatchLibrary::root().getChildFile (category).getChildFile (name + ".qzp");
        EXPECT_TRUE (write (file, text));
        return file;
    }
};
} // namespace

// Eight columns of 170 plus a 12 margin give 1372 wide, twelve rows of 18 plus 76 give 292 tall,
// and the look toggle sits 180 in from the right edge.
TEST_F (LibraryBrowserTest, FreshLibraryOpensWithEightColumnsAndTwelveRows)
{
    auto browser = make ("Velvet Pendulum");
    EXPECT_EQ (browser->categories.size(), 8);
    EXPECT_EQ (browser->rows, 12);
    EXPECT_EQ (browser->getWidth(), 1372);
    EXPECT_EQ (browser->getHeight(), 292);
    EXPECT_EQ (browser->nameField.getText(), "Velvet Pendulum");
    EXPECT_EQ (browser->categoryBox.getText(), "My Patches");
    EXPECT_EQ (browser->lookToggle.getBounds(), juce::Rectangle<int> (1372 - 180, 8, 172, 22));
}

// Forty-five files in one category push the row count past twelve, but it stops at forty, so the
// height is 18 × 40 + 76 = 796.
TEST_F (LibraryBrowserTest, RowsFollowTheLongestCategoryBetweenTwelveAndForty)
{
    for (int i = 0; i < 45; ++i)
        patch ("FX", "P" + juce::String (i).paddedLeft ('0', 2));
    auto browser = make();
    EXPECT_EQ (browser->rows, 40);
    EXPECT_EQ (browser->getHeight(), 18 * 40 + 76);

    // FX is the second column; the forty-first file is neither drawn nor picked.
    const int x = 170 + 20;
    EXPECT_EQ (browser->fileAt ({ x, 64 }).getFileName(), "P00.qzp");
    // The last pixel of row 39 (64 + 18 × 39 + 17) still picks the fortieth file; one pixel lower
    // would be the forty-first row, which picks nothing.
    EXPECT_EQ (browser->fileAt ({ x, 64 + 18 * 39 + 17 }).getFileName(), "P39.qzp");
    EXPECT_EQ (browser->fileAt ({ x, 64 + 18 * 40 }), juce::File());
    // x 175 falls in column 0, which holds no files; x 176 is the first pixel of the FX column.
    EXPECT_EQ (browser->fileAt ({ 175, 70 }), juce::File()); // (175 - 6) / 170 = column 0, empty
    EXPECT_EQ (browser->fileAt ({ 176, 70 }).getFileName(), "P00.qzp");
    EXPECT_EQ (browser->fileAt ({ x, 63 }), juce::File());
    EXPECT_EQ (browser->fileAt ({ 5, 70 }), juce::File());
    EXPECT_EQ (browser->fileAt ({ 6 + 170 * 8, 70 }), juce::File());
}

// A description joins patchName and patchIdea with " - ", or gives the idea alone; a name alone, a
// root that is not PARAMS, or attributes taken from an external entity all fall back to "saved"
// and the file's modification time.
TEST_F (LibraryBrowserTest, DescriptionsComeFromTheSafeReaderAndElseSayWhenSaved)
{
    const auto both = patch ("FX", "Both", "<PARAMS patchName=\"Tidal Lantern\" patchIdea=\"slow bells\"/>");
    const auto ideaOnly = patch ("FX", "Idea", "<PARAMS patchIdea=\"slow bells\"/>");
    const auto nameOnly = patch ("FX", "Name", "<PARAMS patchName=\"Tidal Lantern\"/>");
    const auto secret = home.getChildFile ("secret.txt");
    ASSERT_TRUE (write (secret, "TOPSECRET"));
    const auto entity = patch ("FX", "Entity",
                               "<?xml version=\"1.0\"?><!DOCTYPE PARAMS [<!ENTITY e SYSTEM \"file://"
                                   + secret.getFullPathName() + "\">]><PARAMS patchName=\"&e;\" patchIdea=\"&e;\"/>");
    const auto other = patch ("FX", "Other", "<PROPERTIES patchIdea=\"not a patch\"/>");

    EXPECT_EQ (LibraryBrowser::describe (both), "Tidal Lantern - slow bells");
    EXPECT_EQ (LibraryBrowser::describe (ideaOnly), "slow bells");
    const auto saved = "saved " + nameOnly.getLastModificationTime().toString (true, false);
    EXPECT_EQ (LibraryBrowser::describe (nameOnly), saved);
    EXPECT_TRUE (LibraryBrowser::describe (entity).startsWith ("saved "));
    // The text of the file the entity names never appears in the description.
    EXPECT_FALSE (LibraryBrowser::describe (entity).contains ("TOPSECRET"));
    EXPECT_TRUE (LibraryBrowser::describe (other).startsWith ("saved "));
}
