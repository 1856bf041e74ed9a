/*
 * Checks a store that keeps one text file of key=value lines per preset, in a folder for each
 * module kind under a root folder, working in the fixture's fresh home folder with its write
 * helper and its before/after snapshot. The tests go from the exact bytes save writes, through how
 * load and parse treat messy lines, to whole-file refusal of text that is not UTF-8. They then
 * cover listing order and which files are listed, refusal of kinds and names that would leave the
 * root, failed writes that keep the old file, and remove deleting only the file of an exact listed
 * name.
 */
#include <presets/ModulePresetStore.h>

#include "UserFolderFixture.h"
#include "frame/MalformedUtf8.h"

#include <filesystem>
#include <iterator>
#include <limits>

using qorv::ModulePresetStore;
using Values = ModulePresetStore::Values;

namespace
{
class ModulePresetStoreTest : public velunk::test::UserFolderFixture
{
protected:
    // Reads the raw file data and decodes it as UTF-8, so the expectations see every byte,
    // including the CRLF separators and the lack of a trailing line break.
    static juce::String bytesOf (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
    }
};
} // namespace

TEST_F (ModulePresetStoreTest, SavedPresetHasTheExactLineFormatAndLoadsBack)
{
#if JUCE_LINUX
    EXPECT_EQ (ModulePresetStore::root(), home.getChildFile (".local/share/VELUNK/Module Presets"));
#endif
    // Before any save, listing is empty, loading a missing preset gives nothing, and neither call
    // creates the kind's folder.
    EXPECT_TRUE (ModulePresetStore::names ("osc").isEmpty());
    EXPECT_TRUE (ModulePresetStore::load ("osc", "Warm").empty());
    EXPECT_FALSE (ModulePresetStore::dirFor ("osc").exists()); // asking creates nothing

    const Values warm { { ".timbre", 2.5f }, { ".sym", 5.0f } };
    ASSERT_TRUE (ModulePresetStore::save ("osc", "Warm", warm));
    const auto file = ModulePresetStore::fileFor ("osc", "Warm");
    EXPECT_EQ (file, ModulePresetStore::root().getChildFile ("osc/Warm.txt"));
    // Each pair is written as key=value with six decimals (2.5 becomes 2.500000), lines are joined
    // by CRLF, and nothing follows the last line. Load returns the pairs in file order.
    EXPECT_EQ (bytesOf (file), ".timbre=2.500000\r\n.sym=5.000000");
    EXPECT_EQ (ModulePresetStore::load ("osc", "Warm"), warm);

    // Negative and fractional values in fixed notation; values that are not
    // numbers and suffixes that would break the line format are left out.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ASSERT_TRUE (ModulePresetStore::save ("osc", "Warm",
                                          { { ".fine", -12.0f },
                                            { ".timbre", nan },
                                            { ".sym", inf },
                                            { ".bad=key", 1.0f },
                                            { ".x\r\n.sym", 9.0f },
                                            { "", 1.0f },
                                            { ".modindex", 0.15f } }));
    // Saving again replaces the whole file, so the earlier .timbre and .sym lines are gone. NaN,
    // infinity, a key holding '=' or a line break, and the empty key are all dropped, leaving -12
    // and 0.15 printed as -12.000000 and 0.150000.
    EXPECT_EQ (bytesOf (file), ".fine=-12.000000\r\n.modindex=0.150000");
    EXPECT_EQ (ModulePresetStore::names ("osc"), juce::StringArray ({ "Warm" }));
}

TEST_F (ModulePresetStoreTest, LoadSkipsMalformedForeignAndNonFiniteLines)
{
    const auto file = ModulePresetStore::fileFor ("osc", "Messy");
    // A bare \r also splits lines, so "=3" (empty key) and ".timbre=abc" are separate lines. Keys
    // that are not settings of this kind, such as 0.coarse, .bogus and A.root, are skipped, as are
    // values that are NaN, infinite or beyond float range (1e999, -inf, 1e9999999999, 1e39).
    ASSERT_TRUE (write (file, "  .sym = 7  \r\n\r\nno equals here\n=3\r.timbre=abc\n"
                              "0.coarse=300\n.bogus=1\nA.root=2\n.fine=nan\n.modindex=1e999\n.coarse=-inf\n.order=2\n"
                              ".sym=1e9999999999\n.fine=1e39"));
    // Spaces around key and value are trimmed (".sym = 7" reads as 7), while a value that is not a
    // number, "abc", reads as 0 instead of being skipped.
    const Values expected { { ".sym", 7.0f }, { ".timbre", 0.0f }, { ".order", 2.0f } };
    EXPECT_EQ (ModulePresetStore::load ("osc", "Messy"), expected);

    // A byte-order mark is tolerated; text that is not UTF-8 is not read.
    ASSERT_TRUE (file.replaceWithText (".sym=3", false, true, nullptr));
    EXPECT_EQ (ModulePresetStore::load ("osc", "Messy"), Values ({ { ".sym", 3.0f } }));
    const char latin1[] = ".sym=4\n.timbre=\xe9\xff";
    ASSERT_TRUE (file.replaceWithData (latin1, sizeof (latin1) - 1));
    // Refusal covers the whole file: even the valid .sym=4 line before the bad bytes is not
    // returned.
    EXPECT_TRUE (ModulePresetStore::load ("osc", "Messy").empty());
}

// Preset files and the names of the files beside them are outside bytes:
// text that is not well-formed UTF-8 is not read, wherever the malformed
// bytes stand, and a name that is not is neither listed nor made a file of.
TEST_F (ModulePresetStoreTest, PresetsAndNamesThatAreNotUtf8AreRefused)
{
    using velunk::test::rawString;
    ASSERT_TRUE (ModulePresetStore::save ("osc", "Good", { { ".sym", 1.0f } }));
    const auto folder = ModulePresetStore::dirFor ("osc");
    juce::StringArray listed { "Good" };

    int n = 0;
    for (const auto& c : velunk::test::malformedUtf8())
    {
        const auto tag = juce::String (n++);
        const auto textName = "Text" + tag;
        // The bad bytes stand at the end of the first line, inside the first line before a second,
        // at the very start, and at the end of a file that begins with a three-byte marker.
        for (const auto& text : { ".sym=2\r\n" + c.bytes, ".sym=2" + c.bytes + "\r\n.timbre=1", c.bytes + ".sym=2",
                                  "\xef\xbb\xbf.sym=2\r\n.timbre=1 " + c.bytes })
        {
            ASSERT_TRUE (ModulePresetStore::fileFor ("osc", textName).replaceWithData (text.data(), text.size()));
            EXPECT_TRUE (ModulePresetStore::load ("osc", textName).empty()) << c.what;
            // The same bytes passed straight to parse are refused too, so the check is in parsing
            // and not only in file reading.
            EXPECT_TRUE (ModulePresetStore::parse ("osc", rawString (text)).empty()) << c.what;
        }
        // The Text file names themselves are valid, so those files are still listed even though
        // their contents are refused.
        listed.add (textName);

        // Made by hand, or by another program: a file whose name ends with
        // the bytes, and one whose name starts with them.
        for (const auto& name : { "Name" + tag.toStdString() + c.bytes, c.bytes + tag.toStdString() })
        {
            const auto path = folder.getFullPathName().toStdString() + "/" + name + ".txt";
            ASSERT_TRUE (velunk::test::writeRawFile (path, ".sym=3")) << c.what;

            const auto raw = rawString (name);
            // These files were written past the store, and every call refuses their names: fileFor
            // gives the default juce::File, load gives nothing, and remove and save report
            // failure.
            EXPECT_EQ (ModulePresetStore::fileFor ("osc", raw), juce::File()) << c.what;
            EXPECT_TRUE (ModulePresetStore::load ("osc", raw).empty()) << c.what;
            EXPECT_FALSE (ModulePresetStore::remove ("osc", raw)) << c.what;
            EXPECT_FALSE (ModulePresetStore::save ("osc", raw, { { ".sym", 1.0f } })) << c.what;
        }
        // A kind carrying the bytes gets no folder at all.
        EXPECT_EQ (ModulePresetStore::dirFor (rawString ("osc" + c.bytes)), juce::File()) << c.what;
    }

    listed.sortNatural();
    EXPECT_EQ (ModulePresetStore::names ("osc"), listed);
    // Nothing was removed (counted without the framework's listing, which
    // cannot take such names).
    const auto entries = std::distance (std::filesystem::directory_iterator (folder.getFullPathName().toStdString()),
                                        std::filesystem::directory_iterator());
    // Each case leaves one Text file (already in listed) and two raw-named files, and Good is in
    // listed as well. For n cases that makes (n + 1) + 2n entries, so none were deleted;
    // std::filesystem can count the raw names because it uses the platform's own file names.
    EXPECT_EQ (entries, listed.size() + 2 * n);
    EXPECT_EQ (ModulePresetStore::load ("osc", "Good"), Values ({ { ".sym", 1.0f } }));
}

TEST_F (ModulePresetStoreTest, NamesAreInNaturalOrderAndSkipFilesThatAreNoPresets)
{
    // "a/b:c" is stored as "abc": the characters dropped from the name do not reach the file name,
    // and load with "a/b:c" finds that file again (checked below).
    for (auto name : { "Pad 10", "Pad 2", "pad 1", "a/b:c" })
        ASSERT_TRUE (ModulePresetStore::save ("env", name, { { "1.attack", 0.1f } }));

    const auto dir = ModulePresetStore::dirFor ("env");
    ASSERT_TRUE (write (dir.getChildFile (".hidden.txt"), "1.attack=1"));
    ASSERT_TRUE (write (dir.getChildFile ("a..b.txt"), "1.attack=1"));
    ASSERT_TRUE (write (dir.getChildFile ("tab\there.txt"), "1.attack=1"));
    ASSERT_TRUE (write (dir.getChildFile ("other.preset"), "1.attack=1"));
    ASSERT_TRUE (write (dir.getChildFile ("sub/Deep.txt"), "1.attack=1"));
    ASSERT_TRUE (dir.getChildFile ("Folder.txt").createDirectory().wasOk());
    ASSERT_TRUE (write (dir.getChildFile ("Huge.txt"), ""));
    // 100000 lines of 11 bytes make a 1,100,000-byte file. It is neither listed nor loaded.
    ASSERT_TRUE (dir.getChildFile ("Huge.txt").replaceWithText (juce::String::repeatedString ("1.attack=1\n", 100000)));

    // Natural order compares the numbers as numbers and ignores case, so pad 1, Pad 2, Pad 10.
    // Skipped are the dot-leading name, the tab, the wrong extension, the file in a subfolder and
    // the folder ending in .txt, while "a..b" is listed.
    EXPECT_EQ (ModulePresetStore::names ("env"), juce::StringArray ({ "a..b", "abc", "pad 1", "Pad 2", "Pad 10" }));
    EXPECT_EQ (ModulePresetStore::load ("env", "a..b"), Values ({ { "1.attack", 1.0f } }));
    EXPECT_TRUE (ModulePresetStore::load ("env", "Huge").empty());
    EXPECT_EQ (ModulePresetStore::load ("env", "a/b:c"), Values ({ { "1.attack", 0.1f } }));
}

TEST_F (ModulePresetStoreTest, HostileKindsAndNamesAreRefusedWithoutTouchingAnyFile)
{
    ASSERT_TRUE (ModulePresetStore::save ("osc", "Keep", { { ".sym", 1.0f } }));
    ASSERT_TRUE (write (home.getChildFile ("x.txt"), ".sym=2"));
    ASSERT_TRUE (write (ModulePresetStore::root().getChildFile ("x.txt"), ".sym=2"));
    // The snapshot covers x.txt in the home folder and in the root, which parent-reference kinds
    // or names would reach.
    const auto before = snapshot();

    const struct
    {
        const char* kind;
        const char* name;
    } cases[] = {
        { "..", "x" },     { "../..", "x" },   { "../../../..", "x" }, { "/tmp", "x" },
        { "osc/..", "x" }, { "a\\b", "x" },    { ".osc", "x" },        { "", "x" },
        { "osc\n", "x" },  { "osc", "" },      { "osc", "   " },       { "osc", ".." },
        { "osc", "..." },  { "osc", ".Keep" }, { "osc", "../../x" },   { "osc", "///" },
        { "osc", "a\tb" },
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (ModulePresetStore::save (c.kind, c.name, { { ".sym", 3.0f } })) << c.kind << " | " << c.name;
        EXPECT_TRUE (ModulePresetStore::load (c.kind, c.name).empty()) << c.kind << " | " << c.name;
        EXPECT_EQ (ModulePresetStore::fileFor (c.kind, c.name), juce::File()) << c.kind << " | " << c.name;
    }
    for (auto kind : { "..", "../..", "/", ".osc", "" })
    {
        EXPECT_TRUE (ModulePresetStore::names (kind).isEmpty()) << kind;
        EXPECT_EQ (ModulePresetStore::dirFor (kind), juce::File()) << kind;
    }
    // An unchanged snapshot shows that none of the refused calls created, changed or deleted any
    // file.
    EXPECT_EQ (snapshot(), before);
}

TEST_F (ModulePresetStoreTest, FailedWritesReportFailureAndKeepTheOldPreset)
{
    // A regular file where the kind's folder should be.
    ASSERT_TRUE (write (ModulePresetStore::root().getChildFile ("flt"), "not a folder"));
    // A regular file standing where the kind's folder belongs makes save fail, and that file keeps
    // its contents.
    EXPECT_FALSE (ModulePresetStore::save ("flt", "Warm", { { "1.cutoff", 1.0f } }));
    EXPECT_EQ (ModulePresetStore::root().getChildFile ("flt").loadFileAsString(), "not a folder");

#if ! JUCE_WINDOWS
    const Values old { { ".sym", 1.0f } };
    ASSERT_TRUE (ModulePresetStore::save ("osc", "Warm", old));
    // 2000 lines of ".timbre=3.000000" (16 bytes) joined by CRLF come to 35998 bytes, far over the
    // 4096-byte limit, so the write fails.
    Values many (2000, { ".timbre", 3.0f });
    {
        velunk::test::FileSizeLimit limit (4096);
        EXPECT_FALSE (ModulePresetStore::save ("osc", "Warm", many));
    }
    EXPECT_EQ (ModulePresetStore::load ("osc", "Warm"), old);
    // The old preset still loads and the folder holds a single file, so the failed write left no
    // second file behind.
    EXPECT_EQ (ModulePresetStore::dirFor ("osc").getNumberOfChildFiles (juce::File::findFiles), 1);
#endif
}

TEST_F (ModulePresetStoreTest, ListedNamesLeadBackToTheirOwnFilesAndRemoveDeletesExactlyThatOne)
{
    const Values mine { { "1.attack", 0.2f } };
    ASSERT_TRUE (ModulePresetStore::save ("env", "Pad 2", mine));
    const auto dir = ModulePresetStore::dirFor ("env");
    const auto hashed = dir.getChildFile ("Pad #2.txt");
    ASSERT_TRUE (write (hashed, "1.attack=0.7"));

    // "Pad #2" would load and delete "Pad 2.txt": it is not offered at all.
    EXPECT_EQ (ModulePresetStore::names ("env"), juce::StringArray ({ "Pad 2" }));

    // Saving under that name writes the file its legal name makes.
    ASSERT_TRUE (ModulePresetStore::save ("env", "Pad #2", mine));
    // Two files mean save overwrote "Pad 2.txt" instead of adding a third, and the hand-written
    // "Pad #2.txt" remains.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 2);

    // Only the exact listed name deletes, and only its own file.
    for (auto refused : { "Pad #2", "pad 2", "Missing", "///", "", ".." })
        EXPECT_FALSE (ModulePresetStore::remove ("env", refused)) << refused;
    EXPECT_TRUE (dir.getChildFile ("Pad 2.txt").existsAsFile());
    EXPECT_TRUE (ModulePresetStore::remove ("env", "Pad 2"));
    EXPECT_FALSE (dir.getChildFile ("Pad 2.txt").exists());
    // The hand-written file survives the removal, yet listing is empty because that file's name
    // was never offered.
    EXPECT_EQ (hashed.loadFileAsString(), "1.attack=0.7");
    EXPECT_TRUE (ModulePresetStore::names ("env").isEmpty());
    EXPECT_FALSE (ModulePresetStore::remove ("env", "Pad 2")); // already gone

    // A folder named like a preset is no preset to delete.
    ASSERT_TRUE (dir.getChildFile ("Folder.txt").createDirectory().wasOk());
    // remove deletes only regular files, so a folder named Folder.txt is left in place.
    EXPECT_FALSE (ModulePresetStore::remove ("env", "Folder"));
    EXPECT_TRUE (dir.getChildFile ("Folder.txt").isDirectory());
}

TEST_F (ModulePresetStoreTest, ParseAndFormatAreTheFileLinesWithAnyLineBreak)
{
    const Values values { { ".timbre", 2.5f }, { ".fine", -12.0f } };
    EXPECT_EQ (ModulePresetStore::format (values, "\n"), ".timbre=2.500000\n.fine=-12.000000");
    EXPECT_EQ (ModulePresetStore::parse ("osc", ModulePresetStore::format (values, "\n")), values);
    // CRLF and LF both split lines, 0.coarse is skipped, "x" reads as 0, and a repeated key is
    // kept twice in file order.
    EXPECT_EQ (ModulePresetStore::parse ("osc", ".sym=1\r\n0.coarse=5\n.timbre=x\n.sym=2"),
               Values ({ { ".sym", 1.0f }, { ".timbre", 0.0f }, { ".sym", 2.0f } }));
    // Parsing checks keys against the kind: .timbre is not an env setting, so nothing is returned.
    EXPECT_TRUE (ModulePresetStore::parse ("env", ".timbre=1").empty()); // not a Thruster Array setting
}
