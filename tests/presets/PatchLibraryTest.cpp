/*
 * Tests PatchLibrary inside the home folder that UserFolderFixture supplies. The tests cover where
 * the library root lies and how categories and .qzp files are listed and sorted. They cover how
 * save, saveNew and load round-trip patch XML, and how names, folders and files the library must
 * not use are refused without touching the disk. Each test plants files through the fixture's
 * write helper or raw filesystem calls, then checks PatchLibrary's results and, where it matters,
 * what is left on disk. Separate cases cover the Linux trash, symbolic links, FIFOs and a capped
 * file size.
 */
#include <presets/PatchLibrary.h>

#include "UserFolderFixture.h"
#include "frame/MalformedUtf8.h"

#include <filesystem>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

using qorv::PatchLibrary;

namespace
{
class PatchLibraryTest : public velunk::test::UserFolderFixture
{
protected:
    // Builds a PARAMS root with the idea as an attribute and params PARAM children with ids
    // osc1.timbre, osc2.timbre, … and values 0, 0.25, 0.5, …. It adds one empty CABLES child, so
    // 4000 params load back as 4001 children.
    static std::unique_ptr<juce::XmlElement> makePatch (const juce::String& idea, int params = 3)
    {
        auto xml = std::make_unique<juce::XmlElement> ("PARAMS");
        xml->setAttribute ("patchIdea", idea);
        for (int i = 0; i < params; ++i)
        {
            auto* p = xml->createNewChildElement ("PARAM");
            p->setAttribute ("id", "osc" + juce::String (i + 1) + ".timbre");
            p->setAttribute ("value", 0.25 * i);
        }
        xml->createNewChildElement ("CABLES");
        return xml;
    }

    // Keeps the listing's order, so comparing with a StringArray checks the sorting as well as
    // membership.
    static juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileName());
        return names;
    }

    // Only forms the path and creates nothing, which lets tests check whether the library made a
    // folder.
    juce::File category (const juce::String& name) const { return PatchLibrary::root().getChildFile (name); }
};
} // namespace

// root() is worked out from the current home and environment on every call, so changing
// XDG_DATA_HOME between calls changes its result.
TEST_F (PatchLibraryTest, RootLiesInTheUserDataFolderOfTheCurrentHome)
{
#if JUCE_MAC
    EXPECT_EQ (PatchLibrary::root(), home.getChildFile ("Library/Application Support/VELUNK/Patches"));
#elif JUCE_LINUX
    EXPECT_EQ (PatchLibrary::root(), home.getChildFile (".local/share/VELUNK/Patches"));

    ::setenv ("XDG_DATA_HOME", home.getChildFile ("xdg").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (PatchLibrary::root(), home.getChildFile ("xdg/VELUNK/Patches"));
    ::setenv ("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    EXPECT_EQ (PatchLibrary::root(), home.getChildFile (".local/share/VELUNK/Patches"));
#endif
}

TEST_F (PatchLibraryTest, CategoriesAndPatchListingsAreSortedAndFiltered)
{
    const juce::StringArray standard { "Atmospheric", "FX",        "Melodic",   "My Patches",
                                       "Rhythmic",    "Sequences", "Songlines", "Spectral" };
    // The expected list is in case-insensitive order, and after this call each standard folder
    // exists on disk.
    EXPECT_EQ (PatchLibrary::categories(), standard);
    for (const auto& name : PatchLibrary::standardCategories())
        EXPECT_TRUE (category (name).isDirectory()) << name;

    // A user's own folders join in case-insensitive order, dots inside their
    // names and all; folders whose names could never be a category do not.
    for (auto name : { "ambient", ".hidden", "a..b", "tab\there" })
        ASSERT_TRUE (category (name).createDirectory().wasOk());
    // Both user folders sort before "Atmospheric", and "a..b" sorts before "ambient" because '.'
    // precedes 'm'; hence the two inserts at 0, in reverse order. ".hidden" and the name holding a
    // tab stay out.
    auto withUser = standard;
    withUser.insert (0, "ambient");
    withUser.insert (0, "a..b");
    EXPECT_EQ (PatchLibrary::categories(), withUser);

    // Only .qzp files directly inside the category are listed, in case-insensitive order.
    // "sub/d.qzp" is a level too deep, and notes.txt has the wrong extension.
    for (auto name : { "b.qzp", "A.qzp", "c.qzp", "sub/d.qzp" })
        ASSERT_TRUE (write (category ("FX").getChildFile (name), "<PARAMS/>"));
    ASSERT_TRUE (write (category ("FX").getChildFile ("notes.txt"), "<PARAMS/>"));
    EXPECT_EQ (namesOf (PatchLibrary::patches ("FX")), juce::StringArray ({ "A.qzp", "b.qzp", "c.qzp" }));

    // An unknown category lists nothing, and its folder is not created.
    EXPECT_TRUE (PatchLibrary::patches ("Nowhere").isEmpty());
    EXPECT_FALSE (category ("Nowhere").exists());
}

TEST_F (PatchLibraryTest, SavedPatchesLoadBackAndSaveReplacesByName)
{
    // The idea holds quotes, an ampersand, angle brackets and non-ASCII text, so the round trip
    // tests XML escaping and UTF-8 both ways.
    auto xml = makePatch (juce::String::fromUTF8 ("Quotes \" & <angles> and \xce\xa9mega"));

    // An empty category means "My Patches", and the spaces around the name are trimmed before it
    // becomes Lead.qzp.
    const auto file = PatchLibrary::save ("", "  Lead ", *xml);
    EXPECT_EQ (file, category ("My Patches").getChildFile ("Lead.qzp"));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS")) << text;
    auto loaded = PatchLibrary::load (file);
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->isEquivalentTo (xml.get(), false));

    // Same name again: the file is replaced and nothing else is left behind.
    auto second = makePatch ("second", 5);
    EXPECT_EQ (PatchLibrary::save ("My Patches", "Lead", *second), file);
    loaded = PatchLibrary::load (file);
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->isEquivalentTo (second.get(), false));
    // Both counts, with hidden files and without, are 1, so no hidden temporary survives the
    // replacement.
    EXPECT_EQ (category ("My Patches")
                   .getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles),
               1);
    EXPECT_EQ (category ("My Patches").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Separators and other characters a file name cannot hold are dropped.
    EXPECT_EQ (PatchLibrary::save (" FX ", "a/b:c", *xml), category ("FX").getChildFile ("abc.qzp"));
    EXPECT_EQ (namesOf (PatchLibrary::patches ("FX")), juce::StringArray ({ "abc.qzp" }));
}

TEST_F (PatchLibraryTest, SaveNewNeverReplacesAndNamesThePatchAfterItsFile)
{
    // A blank name fails before anything is made: home has no children, not even the library
    // folders.
    ASSERT_EQ (PatchLibrary::save ("FX", "   ", *makePatch ("x")), juce::File());
    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0); // blank name: nothing touched

    const auto root = PatchLibrary::root();
    const struct
    {
        const char* name;
        const char* first;
        const char* second;
    } cases[] = {
        { "Solar Drift", "Solar Drift", "Solar Drift2" },
        { "Probe 7", "Probe 7", "Probe 7_2" },
    };
    // The second save of a name picks a fresh file. A digit follows a name ending in a letter
    // directly ("Solar Drift2"), while a name already ending in a digit gets "_2" ("Probe 7_2").
    for (const auto& c : cases)
    {
        auto a = makePatch ("first");
        auto b = makePatch ("second");
        const auto fa = PatchLibrary::saveNew (root, c.name, *a);
        const auto fb = PatchLibrary::saveNew (root, c.name, *b);
        EXPECT_EQ (fa, root.getChildFile ("My Patches").getChildFile (juce::String (c.first) + ".qzp"));
        EXPECT_EQ (fb, root.getChildFile ("My Patches").getChildFile (juce::String (c.second) + ".qzp"));

        auto la = PatchLibrary::load (fa);
        auto lb = PatchLibrary::load (fb);
        ASSERT_TRUE (la != nullptr && lb != nullptr);
        // Each file's patchName holds the name saveNew settled on. The check on b shows the
        // element passed in is given that name too.
        EXPECT_EQ (la->getStringAttribute ("patchName"), c.first);
        EXPECT_EQ (lb->getStringAttribute ("patchName"), c.second);
        EXPECT_EQ (la->getStringAttribute ("patchIdea"), "first"); // the first file was not replaced
        EXPECT_EQ (b->getStringAttribute ("patchName"), c.second);
    }
}

TEST_F (PatchLibraryTest, HostileCategoriesAndNamesAreRefusedWithoutTouchingAnyFile)
{
    PatchLibrary::ensureFolders();
    ASSERT_TRUE (write (category ("My Patches").getChildFile ("Keep.qzp"), "<PARAMS keep=\"1\"/>"));
    ASSERT_TRUE (write (home.getChildFile ("x.qzp"), "<PARAMS outside=\"1\"/>"));
    // Checked against the snapshot at the end, so every refused call below must leave the planted
    // files, inside and outside the library, as they were.
    const auto before = snapshot();
    auto xml = makePatch ("hostile");

    // Categories that climb out with "..", are absolute, hold a backslash, start with a dot or
    // hold a control character. Names that are only dots, hidden, only separators, hold a newline
    // or are empty. Every one must make save return an empty File.
    const struct
    {
        const char* category;
        const char* name;
    } saves[] = {
        { "..", "x" },       { "../..", "x" },       { "../../../..", "x" }, { "/tmp", "x" },  { "FX/../..", "x" },
        { "a\\b", "x" },     { ".hidden", "x" },     { "FX\x01", "x" },      { "FX", ".." },   { "FX", "..." },
        { "FX", ".hidden" }, { "FX", "../../../x" }, { "FX", "///" },        { "FX", "a\nb" }, { "FX", "" },
    };
    for (const auto& s : saves)
    {
        EXPECT_EQ (PatchLibrary::save (s.category, s.name, *xml), juce::File()) << s.category << " | " << s.name;
        EXPECT_TRUE (PatchLibrary::patches (s.category).isEmpty()) << s.category;
    }
    for (auto name : { "..", "...", ".hidden", "../x", "///", "   ", "a\rb" })
        EXPECT_EQ (PatchLibrary::saveNew (PatchLibrary::root(), name, *xml), juce::File()) << name;

    EXPECT_EQ (snapshot(), before);
}

TEST_F (PatchLibraryTest, HostileFilesAreSkippedInListingsAndFailCleanlyOnLoad)
{
    const auto fx = category ("FX");
    ASSERT_TRUE (write (fx.getChildFile ("Good.qzp"), "<PARAMS patchName=\"Good\"/>"));

    ASSERT_TRUE (write (
        fx.getChildFile ("Doctype.qzp"),
        "<?xml version=\"1.0\"?><!DOCTYPE PARAMS [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><PARAMS a=\"&e;\"/>"));
    ASSERT_TRUE (write (fx.getChildFile ("Broken.qzp"), "<PARAMS><PARAM id=\"x\""));
    ASSERT_TRUE (write (fx.getChildFile ("Empty.qzp"), ""));
    ASSERT_TRUE (write (fx.getChildFile (".Hidden.qzp"), "<PARAMS/>"));
    ASSERT_TRUE (write (fx.getChildFile ("a..b.qzp"), "<PARAMS patchName=\"a..b\"/>"));
    ASSERT_TRUE (write (fx.getChildFile ("Tab\tName.qzp"), "<PARAMS/>"));
    ASSERT_TRUE (fx.getChildFile ("Folder.qzp").createDirectory().wasOk());

    // A fixed seed makes the bytes the same on every run. The first byte is forced to 0xff so
    // Garbage.qzp cannot start with '<' by chance, then set to '<' for Angle.qzp, which differs in
    // that byte alone.
    juce::MemoryBlock garbage;
    juce::Random rng (7);
    for (int i = 0; i < 4096; ++i)
    {
        const auto byte = (uint8_t) (i == 0 ? 0xff : rng.nextInt (256));
        garbage.append (&byte, 1);
    }
    ASSERT_TRUE (fx.getChildFile ("Garbage.qzp").replaceWithData (garbage.getData(), garbage.getSize()));
    garbage[0] = '<';
    ASSERT_TRUE (fx.getChildFile ("Angle.qzp").replaceWithData (garbage.getData(), garbage.getSize()));

    const auto huge = fx.getChildFile ("Huge.qzp");
    ASSERT_TRUE (write (huge, "<PARAMS>"));
    // Extends the file to one byte past the limit without writing its contents, so only the size
    // check keeps it out of the listing and load.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(),
                                  (uintmax_t) PatchLibrary::maxPatchFileBytes + 1); // sparse

#if ! JUCE_WINDOWS
    // A FIFO with no writer: the listing skips it and load returns null without the test hanging.
    ASSERT_EQ (::mkfifo (fx.getChildFile ("Pipe.qzp").getFullPathName().toRawUTF8(), 0600),
               0); // opening it would block
#endif

    // Only the good patches and the file that merely starts like XML are listed.
    EXPECT_EQ (namesOf (PatchLibrary::patches ("FX")),
               juce::StringArray ({ "a..b.qzp", "Angle.qzp", "Broken.qzp", "Doctype.qzp", "Good.qzp" }));

    // Listed or not, every one of these fails to load, as does a file that does not exist.
    for (auto name : { "Doctype.qzp", "Broken.qzp", "Empty.qzp", "Folder.qzp", "Garbage.qzp", "Angle.qzp", "Huge.qzp",
                       "Pipe.qzp", "Missing.qzp", ".Hidden.qzp", "Tab\tName.qzp" })
        EXPECT_EQ (PatchLibrary::load (fx.getChildFile (name)), nullptr) << name;

    for (auto name : { "Good", "a..b" })
    {
        auto good = PatchLibrary::load (fx.getChildFile (juce::String (name) + ".qzp"));
        ASSERT_NE (good, nullptr) << name;
        EXPECT_EQ (good->getStringAttribute ("patchName"), name);
    }

    // Only files of the library load, whatever path a stored reference names.
    ASSERT_TRUE (write (home.getChildFile ("Outside.qzp"), "<PARAMS/>"));
    ASSERT_TRUE (write (fx.getChildFile ("Deeper/Nested.qzp"), "<PARAMS/>"));
    ASSERT_TRUE (write (fx.getChildFile ("Wrong.txt"), "<PARAMS/>"));
    ASSERT_TRUE (write (PatchLibrary::root().getChildFile ("Top.qzp"), "<PARAMS/>"));
    // Each holds a valid patch yet is refused: it lies outside the root, below a category, under
    // the wrong extension, directly in the root, or behind ".." steps that lead out.
    for (auto file : { home.getChildFile ("Outside.qzp"), fx.getChildFile ("Deeper/Nested.qzp"),
                       fx.getChildFile ("Wrong.txt"), PatchLibrary::root().getChildFile ("Top.qzp"),
                       juce::File (fx.getFullPathName() + "/../../../../../../Outside.qzp") })
        EXPECT_EQ (PatchLibrary::load (file), nullptr) << file.getFullPathName();
}

// File and folder names are whatever bytes the disk holds, and so are patch
// files: a name that is not well-formed UTF-8 is left out of the listings
// and does not load, nor does a patch file whose text is not, wherever the
// malformed bytes stand.
TEST_F (PatchLibraryTest, NamesAndPatchesThatAreNotUtf8AreLeftOutAndDoNotLoad)
{
    using velunk::test::rawString;
    const auto categories = PatchLibrary::categories();
    const auto fx = category ("FX");
    ASSERT_TRUE (write (fx.getChildFile ("Good.qzp"), "<PARAMS patchName=\"Good\"/>"));
    const auto fxPath = fx.getFullPathName().toStdString();
    const auto rootPath = PatchLibrary::root().getFullPathName().toStdString();

    int n = 0;
    // Each case writes four texts in turn to the same Text<n>.qzp, with the bytes in an attribute,
    // after the root, in content and in a comment. Each must fail to load, and the last one stays
    // on disk for the listing check below.
    for (const auto& c : velunk::test::malformedUtf8())
    {
        const auto tag = std::to_string (n++);
        for (const auto& text : { "<PARAMS patchName=\"" + c.bytes + "\"/>", "<PARAMS patchName=\"x\"/>" + c.bytes,
                                  "<PARAMS>" + c.bytes + "</PARAMS>", "<PARAMS a=\"1\"/><!--" + c.bytes + "-->" })
        {
            ASSERT_TRUE (velunk::test::writeRawFile (fxPath + "/Text" + tag + ".qzp", text));
            EXPECT_EQ (PatchLibrary::load (fx.getChildFile ("Text" + tag + ".qzp")), nullptr) << c.what;
        }

        // The same bytes at either end of a name. As a file it does not load, and as a category or
        // patch name it lists nothing and cannot be saved to.
        for (const auto& name : { "Name" + tag + c.bytes, c.bytes + tag })
        {
            ASSERT_TRUE (velunk::test::writeRawFile (fxPath + "/" + name + ".qzp", "<PARAMS/>")) << c.what;
            EXPECT_EQ (PatchLibrary::load (juce::File (rawString (fxPath + "/" + name + ".qzp"))), nullptr) << c.what;
            EXPECT_TRUE (PatchLibrary::patches (rawString (name)).isEmpty()) << c.what;
            EXPECT_EQ (PatchLibrary::save (rawString (name), "x", *makePatch ("a")), juce::File()) << c.what;
            EXPECT_EQ (PatchLibrary::save ("FX", rawString (name), *makePatch ("a")), juce::File()) << c.what;

            // A category folder of that name, holding a patch.
            ASSERT_TRUE (std::filesystem::create_directory (rootPath + "/" + name)) << c.what;
            ASSERT_TRUE (velunk::test::writeRawFile (rootPath + "/" + name + "/In.qzp", "<PARAMS/>")) << c.what;
            // A category folder with such a name hides even a plain <PARAMS/> inside it.
            EXPECT_EQ (PatchLibrary::load (juce::File (rawString (rootPath + "/" + name + "/In.qzp"))), nullptr)
                << c.what;
        }
    }

    EXPECT_EQ (PatchLibrary::categories(), categories);
    juce::StringArray listed { "Good.qzp" };
    // Good.qzp plus one Text<n>.qzp per case, sorted as plain case-insensitive text, so for
    // example Text10 would come before Text2.
    for (int i = 0; i < n; ++i)
        listed.add ("Text" + juce::String (i) + ".qzp"); // starts like XML, so listed; it fails on load
    listed.sort (true);
    EXPECT_EQ (namesOf (PatchLibrary::patches ("FX")), listed);
    EXPECT_NE (PatchLibrary::load (fx.getChildFile ("Good.qzp")), nullptr);
}

TEST_F (PatchLibraryTest, FailedWritesReportFailureAndKeepExistingFiles)
{
    const auto root = PatchLibrary::root();

    // A regular file where a folder should be.
    ASSERT_TRUE (write (root.getChildFile ("My Patches"), "not a folder"));
    EXPECT_EQ (PatchLibrary::saveNew (root, "Solar Drift", *makePatch ("x")), juce::File());
    EXPECT_EQ (PatchLibrary::save ("", "Lead", *makePatch ("x")), juce::File());
    EXPECT_EQ (root.getChildFile ("My Patches").loadFileAsString(), "not a folder");

    // A folder where the file should be.
    ASSERT_TRUE (root.getChildFile ("FX/Lead.qzp").createDirectory().wasOk());
    EXPECT_EQ (PatchLibrary::save ("FX", "Lead", *makePatch ("x")), juce::File());
    EXPECT_TRUE (root.getChildFile ("FX/Lead.qzp").isDirectory());

#if ! JUCE_WINDOWS
    // A write cut short (as on a full disk) is a failure, and the patch saved
    // before under that name is still whole.
    const auto old = PatchLibrary::save ("FX", "Pad", *makePatch ("old"));
    ASSERT_NE (old, juce::File());
    const auto oldText = old.loadFileAsString();
    auto big = makePatch ("new", 4000);
    {
        // 4000 PARAM elements take far more than 8192 bytes, so both writes in this scope are cut
        // short; after the scope the same save succeeds.
        velunk::test::FileSizeLimit limit (8192);
        EXPECT_EQ (PatchLibrary::save ("FX", "Pad", *big), juce::File());
        EXPECT_EQ (PatchLibrary::saveNew (root.getChildFile ("Other"), "Solar Drift", *big), juce::File());
    }
    EXPECT_EQ (old.loadFileAsString(), oldText);
    EXPECT_EQ (root.getChildFile ("FX").getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary left behind
    // saveNew under a root that is not yet there leaves no patch file either.
    EXPECT_FALSE (root.getChildFile ("Other/My Patches/Solar Drift.qzp").exists());

    EXPECT_EQ (PatchLibrary::save ("FX", "Pad", *big), old); // and once there is room, it saves
    auto loaded = PatchLibrary::load (old);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getNumChildElements(), 4001);
#endif
}

// Only a root element named exactly PARAMS loads. A PROPERTIES document and a lowercase params are
// refused even though both parse.
TEST_F (PatchLibraryTest, OnlyPatchStatesLoad)
{
    const auto fx = category ("FX");
    ASSERT_TRUE (write (fx.getChildFile ("Settings.qzp"), "<PROPERTIES><VALUE name=\"x\" val=\"1\"/></PROPERTIES>"));
    ASSERT_TRUE (write (fx.getChildFile ("Lower.qzp"), "<params/>"));
    ASSERT_TRUE (write (fx.getChildFile ("Patch.qzp"), "<PARAMS patchName=\"P\"/>"));

    EXPECT_EQ (PatchLibrary::load (fx.getChildFile ("Settings.qzp")), nullptr);
    EXPECT_EQ (PatchLibrary::load (fx.getChildFile ("Lower.qzp")), nullptr);
    EXPECT_NE (PatchLibrary::load (fx.getChildFile ("Patch.qzp")), nullptr);
}

#if JUCE_LINUX
// Uses the freedesktop trash layout under home: the file goes to files/ and a .trashinfo record to
// info/.
TEST_F (PatchLibraryTest, DeletingMovesToTheTrashEvenOnAFreshAccount)
{
    const auto trash = home.getChildFile (".local/share/Trash");
    // The trash does not exist yet, so moveToTrash must create it, with the owner-only mode
    // checked below.
    ASSERT_FALSE (trash.exists());

    const auto first = PatchLibrary::save ("FX", "Lead", *makePatch ("one"));
    ASSERT_NE (first, juce::File());
    const auto text = first.loadFileAsString();
    EXPECT_TRUE (PatchLibrary::moveToTrash (first));
    EXPECT_FALSE (first.exists());
    EXPECT_EQ (trash.getChildFile ("files/Lead.qzp").loadFileAsString(), text);

    // The record a file manager restores from, with the old path escaped.
    const auto record = trash.getChildFile ("info/Lead.qzp.trashinfo").loadFileAsString();
    EXPECT_TRUE (record.startsWith ("[Trash Info]\nPath=/")) << record;
    EXPECT_TRUE (record.contains ("/FX/Lead.qzp\n")) << record;
    EXPECT_TRUE (record.contains ("\nDeletionDate=")) << record;
    struct stat info
    {
    };
    ASSERT_EQ (::stat (trash.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // A second patch of that name gets a name of its own in the trash.
    const auto second = PatchLibrary::save ("My Patches", "Lead", *makePatch ("two"));
    EXPECT_TRUE (PatchLibrary::moveToTrash (second));
    EXPECT_EQ (trash.getChildFile ("files/Lead.qzp").loadFileAsString(), text);
    EXPECT_TRUE (trash.getChildFile ("files/Lead.2.qzp").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Lead.2.qzp.trashinfo").existsAsFile());
    EXPECT_TRUE (
        trash.getChildFile ("info/Lead.2.qzp.trashinfo").loadFileAsString().contains ("/My%20Patches/Lead.qzp"));

    // Nothing outside the library's patch files, and nothing that is gone.
    ASSERT_TRUE (write (home.getChildFile ("Outside.qzp"), "<PARAMS/>"));
    ASSERT_TRUE (category ("FX").getChildFile ("Folder.qzp").createDirectory().wasOk());
    // moveToTrash returns false for a file outside the library, for a folder named like a patch
    // and for a file already trashed. It leaves the first two in place.
    for (auto file : { home.getChildFile ("Outside.qzp"), category ("FX").getChildFile ("Folder.qzp"), first })
        EXPECT_FALSE (PatchLibrary::moveToTrash (file)) << file.getFullPathName();
    EXPECT_TRUE (home.getChildFile ("Outside.qzp").existsAsFile());
    EXPECT_TRUE (category ("FX").getChildFile ("Folder.qzp").isDirectory());
}
#endif

#if JUCE_LINUX
TEST_F (PatchLibraryTest, ALinkedCategoryFolderIsFollowedAndALinkedPatchFileIsHandledAsALink)
{
    // A folder elsewhere that the user linked into the library is a category
    // like any other: listed, saved into, loaded from, trashed from.
    PatchLibrary::ensureFolders();
    const auto shared = home.getChildFile ("Shared");
    ASSERT_TRUE (shared.createDirectory().wasOk());
    // createSymbolicLink is called on the target: shared holds the files, and category ("Shared")
    // is the link.
    ASSERT_TRUE (shared.createSymbolicLink (category ("Shared"), false));
    EXPECT_TRUE (PatchLibrary::categories().contains ("Shared"));

    const auto saved = PatchLibrary::save ("Shared", "Lead", *makePatch ("shared"));
    EXPECT_EQ (saved, category ("Shared").getChildFile ("Lead.qzp"));
    EXPECT_TRUE (shared.getChildFile ("Lead.qzp").existsAsFile());
    EXPECT_EQ (namesOf (PatchLibrary::patches ("Shared")), juce::StringArray ({ "Lead.qzp" }));
    EXPECT_NE (PatchLibrary::load (saved), nullptr);
    EXPECT_TRUE (PatchLibrary::moveToTrash (saved));
    EXPECT_FALSE (shared.getChildFile ("Lead.qzp").exists());
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/files/Lead.qzp").existsAsFile());

    // A patch file that is a link is read through it; saving over it replaces
    // the link by a file of its own, and the trash takes the link alone: the
    // file it pointed at is never written or moved.
    const juce::String elsewhereText { "<PARAMS patchName=\"Elsewhere\"/>" };
    const auto elsewhere = home.getChildFile ("Elsewhere.qzp");
    ASSERT_TRUE (write (elsewhere, elsewhereText));
    const auto saveOver = category ("FX").getChildFile ("Linked.qzp"),
               trashed = category ("FX").getChildFile ("Trashed.qzp");
    ASSERT_TRUE (elsewhere.createSymbolicLink (saveOver, false));
    ASSERT_TRUE (elsewhere.createSymbolicLink (trashed, false));

    EXPECT_EQ (namesOf (PatchLibrary::patches ("FX")), juce::StringArray ({ "Linked.qzp", "Trashed.qzp" }));
    const auto through = PatchLibrary::load (saveOver);
    ASSERT_NE (through, nullptr);
    EXPECT_EQ (through->getStringAttribute ("patchName"), "Elsewhere");

    // Returns the link's own path even though a regular file now stands there.
    EXPECT_EQ (PatchLibrary::save ("FX", "Linked", *makePatch ("mine")), saveOver);
    EXPECT_FALSE (saveOver.isSymbolicLink());
    EXPECT_EQ (PatchLibrary::load (saveOver)->getStringAttribute ("patchIdea"), "mine");

    EXPECT_TRUE (PatchLibrary::moveToTrash (trashed));
    EXPECT_FALSE (trashed.exists());
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/files/Trashed.qzp").isSymbolicLink());
    EXPECT_EQ (elsewhere.loadFileAsString(), elsewhereText);
}
#endif
