// The settings check: which settings files the framework's reader may see,
// what takes a refused file's place, where the file as it was is kept, and
// what the user is told, once. And the app's own settings file: where it
// lives and what it keeps.

#include "settings/AppSettings.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsValues.h"

#include "NewProcess.h"
#include "SettingsDifferential.h"
#include "frame/MalformedUtf8.h"
#include "presets/UserFolderFixture.h"
#include "processor/PluginProcessor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace settings = velunk::settings;

namespace
{
class SettingsCheckTest : public velunk::test::UserFolderFixture
{
protected:
    juce::File expectedFile() const
    {
#if JUCE_MAC
        return home.getChildFile ("Library/Application Support/VELUNK/VELUNK.settings");
#else
        return home.getChildFile (".config/VELUNK/VELUNK.settings");
#endif
    }

    // The stand-alone host's settings file, and the name it is moved aside under first.
    juce::File hostFile() const
    {
        return home.getChildFile (".config/QORV Z-90.settings");
    }
    juce::File hostAside() const
    {
        return hostFile().getSiblingFile (hostFile().getFileName() + settings::refusedSuffix);
    }

    // The host's folder made, with nothing another test left to tell.
    bool readyHostFolder() const
    {
        settings::takePendingNotice();
        return hostFile().getParentDirectory().createDirectory().wasOk();
    }

    // Every copy of the host's file moved aside so far, deleted.
    bool deleteHostCopies() const
    {
        for (const auto& copy :
             hostFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.refused*"))
            if (! copy.deleteFile())
                return false;
        return true;
    }

    // The host's settings file as the host writes it, holding an audio
    // set-up, the patch and a window position; its bytes.
    static std::string writeHostFile (const juce::String& patch)
    {
        auto options = settings::hostSettingsOptions();
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile host (options);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        host.setValue ("audioSetup", &setup);
        host.setValue ("filterState", patch);
        host.setValue ("windowX", 12);
        return host.save() ? bytesOf (host.getFile()) : std::string();
    }

    static std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        return file.loadFileAsData (data) ? std::string (static_cast<const char*> (data.getData()), data.getSize())
                                          : std::string();
    }
};
} // namespace

TEST_F (SettingsCheckTest, LoadWithSavedLookDefaultsOnAndIsWrittenAtOnce)
{
    EXPECT_EQ (settings::appSettings().getFile(), expectedFile());
    EXPECT_TRUE (settings::loadWithSavedLook());
    EXPECT_FALSE (expectedFile().exists());

    settings::setLoadWithSavedLook (false);
    EXPECT_FALSE (settings::loadWithSavedLook());
    ASSERT_TRUE (expectedFile().existsAsFile());
    EXPECT_TRUE (expectedFile().loadFileAsString().contains ("loadWithSavedLook"));

    // Another home is another file, read afresh.
    {
        velunk::test::TemporaryHome other;
        EXPECT_TRUE (settings::loadWithSavedLook());
        EXPECT_EQ (settings::appSettings().getFile(), other.folder.getChildFile (".config/VELUNK/VELUNK.settings"));
    }
    EXPECT_FALSE (settings::loadWithSavedLook());

#if JUCE_LINUX
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("cfg").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (settings::appSettings().getFile(), home.getChildFile ("cfg/VELUNK/VELUNK.settings"));
    ::unsetenv ("XDG_CONFIG_HOME");
#endif
}

TEST_F (SettingsCheckTest, AFileTheSafeReaderRefusesIsNeverReadByTheFramework)
{
    const auto secret = home.getChildFile ("secret.txt");
    ASSERT_TRUE (write (secret, "0"));
    ASSERT_TRUE (
        write (expectedFile(), "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY e SYSTEM \"file://"
                                   + secret.getFullPathName()
                                   + "\">]><PROPERTIES><VALUE name=\"loadWithSavedLook\" val=\"&e;\"/></PROPERTIES>"));
    EXPECT_TRUE (settings::loadWithSavedLook());
    settings::setLoadWithSavedLook (false);
    EXPECT_TRUE (expectedFile().loadFileAsString().startsWith ("<?xml"));
    EXPECT_FALSE (expectedFile().loadFileAsString().contains ("ENTITY"));
}

#if ! JUCE_WINDOWS
TEST_F (SettingsCheckTest, APipeInPlaceOfTheFileIsMovedAsideUnread)
{
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (expectedFile().getFullPathName().toRawUTF8(), 0600), 0); // reading it would block
    EXPECT_TRUE (settings::loadWithSavedLook());
    settings::setLoadWithSavedLook (false);
    EXPECT_FALSE (settings::loadWithSavedLook());

    struct stat info
    {
    };
    const auto aside = expectedFile().getFullPathName() + settings::refusedSuffix;
    ASSERT_EQ (::stat (aside.toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_TRUE (expectedFile().loadFileAsString().contains ("loadWithSavedLook"));
}

// Settings files are read by the framework's own reader, which must never
// see one it would hang on, block on, take long over or read wrongly: such a
// file is moved aside, renamed within its folder and never deleted, and the
// host and the app start from their defaults; when only values were refused,
// the rest stays in use.
TEST_F (SettingsCheckTest, HostileSettingsFilesAreMovedAsideBeforeTheFrameworkReadsThem)
{
    const auto file = hostFile(), aside = hostAside();
    ASSERT_EQ (settings::hostSettingsOptions().getDefaultFile(), file);
    const auto path = file.getFullPathName().toStdString();
    const auto limit = settings::maxHostSettingsBytes;

    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep = "<a>" + deep + "</a>";
    const auto value = [] (const std::string& v)
    {
        return "<PROPERTIES><VALUE name=\"windowX\" val=\"12\"/><VALUE name=\"audioSetup\" val=\"" + v
             + "\"/></PROPERTIES>";
    };

    struct Case
    {
        const char* what;
        std::function<bool()> make;
        bool keepsTheRest = false;
    };
    std::vector<Case> cases {
        { "text after a processing instruction",
          [&]
          {
              return velunk::test::writeRawFile (
                  path, "<?xml version=\"1.0\"?><PROPERTIES><VALUE><?x?>x</VALUE></PROPERTIES>");
          } },
        { "the same inside a value",
          [&]
          { return velunk::test::writeRawFile (path, value ("&lt;DEVICESETUP&gt;&lt;?x?&gt;x&lt;/DEVICESETUP&gt;")); },
          true },
        { "a value the safe reader refuses",
          [&] { return velunk::test::writeRawFile (path, value ("junk &lt;!DOCTYPE a&gt;&lt;a/&gt;")); }, true },
        { "an entity",
          [&] {
              return velunk::test::writeRawFile (path,
                                                 "<!DOCTYPE PROPERTIES [<!ENTITY e \"x\">]><PROPERTIES a=\"&e;\"/>");
          } },
        { "deep nesting", [&] { return velunk::test::writeRawFile (path, "<PROPERTIES>" + deep + "</PROPERTIES>"); } },
        { "a truncated file", [&] { return velunk::test::writeRawFile (path, "<PROPERTIES><VALUE name=\"x\""); } },
        { "an empty file", [&] { return velunk::test::writeRawFile (path, ""); } },
        { "garbage", [&] { return velunk::test::writeRawFile (path, "CPRP\x01\x02\x03"); } },
        { "another document", [&] { return velunk::test::writeRawFile (path, "<OTHER/>"); } },
        { "a file too large",
          [&] {
              return velunk::test::writeRawFile (path, "<PROPERTIES>") && ::truncate (path.c_str(), limit + 1) == 0;
          } }, // sparse
        { "a pipe", [&] { return ::mkfifo (path.c_str(), 0600) == 0; } },
        { "a folder", [&] { return file.createDirectory().wasOk(); } },
        { "a link to a device", [&] { return ::symlink ("/dev/zero", path.c_str()) == 0; } },
    };
    // Bytes that are not text cost only the value they lie in.
    for (const auto& c : velunk::test::malformedUtf8())
        cases.push_back ({ c.what,
                           [&path, &value, bytes = c.bytes]
                           { return velunk::test::writeRawFile (path, value ("x" + bytes)); },
                           true });

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (c.make()) << c.what;
        struct stat before
        {
        };
        ASSERT_EQ (::lstat (path.c_str(), &before), 0) << c.what;

        EXPECT_FALSE (settings::isReadableSettingsFile (file, limit)) << c.what;
        EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit)) << c.what;
        const auto notice = settings::takeNotice();
        EXPECT_TRUE (notice.contains ("\"" + file.getFullPathName() + "\"")) << c.what << ": " << notice;
        EXPECT_TRUE (notice.contains ("\"" + aside.getFileName() + "\"")) << c.what << ": " << notice;

        // In its place a settings file of what could be read (nothing, but
        // for the values kept); the very same file, now under the other name.
        struct stat after
        {
        };
        EXPECT_TRUE (settings::isReadableSettingsFile (file, limit)) << c.what;
        {
            juce::PropertiesFile kept (settings::hostSettingsOptions());
            EXPECT_EQ (kept.getAllProperties().getAllKeys(),
                       c.keepsTheRest ? juce::StringArray ({ "windowX" }) : juce::StringArray())
                << c.what;
            EXPECT_EQ (kept.getIntValue ("windowX"), c.keepsTheRest ? 12 : 0) << c.what;
        }
        ASSERT_EQ (::lstat (path.c_str(), &after), 0) << c.what;
        EXPECT_TRUE (S_ISREG (after.st_mode)) << c.what;
        EXPECT_NE (after.st_ino, before.st_ino) << c.what;
        ASSERT_TRUE (file.deleteFile());
        ASSERT_EQ (::lstat (aside.getFullPathName().toRawUTF8(), &after), 0) << c.what;
        EXPECT_EQ (after.st_ino, before.st_ino) << c.what;
        ASSERT_TRUE (home.getChildFile ("old").getChildFile (c.what).createDirectory().wasOk());
        ASSERT_EQ (
            std::rename (
                aside.getFullPathName().toRawUTF8(),
                home.getChildFile ("old").getChildFile (c.what).getChildFile ("f").getFullPathName().toRawUTF8()),
            0);
    }

    // What the host writes passes, and stays where it is: characters beyond
    // ASCII as well, which it writes as character references (a state file
    // in a folder of a long CJK name, a value of a few thousand of them).
    const auto raku = juce::String::fromUTF8 ("\xe6\xa5\xbd");
    {
        juce::PropertiesFile host (settings::hostSettingsOptions());
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        host.setValue ("audioSetup", &setup);
        host.setValue ("filterState", velunk::test::stateInBase64 (velunk::test::patchState (3000)));
        host.setValue ("windowX", 12);
        host.setValue ("lastStateFile", "/home/" + juce::String::repeatedString (raku, 1300) + "/a.state");
        host.setValue ("notes", juce::String::repeatedString (raku, 3000));
        ASSERT_TRUE (host.save());
    }
    ASSERT_TRUE (file.loadFileAsString().contains ("&#27005;"));
    EXPECT_TRUE (settings::isReadableSettingsFile (file, limit, settings::hostRestoredValues()));
    EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit, settings::hostRestoredValues()));
    EXPECT_EQ (juce::PropertiesFile (settings::hostSettingsOptions()).getIntValue ("windowX"), 12);
    EXPECT_FALSE (aside.exists());
    EXPECT_EQ (settings::takeNotice(), juce::String());

    // An absent file passes; a refused file never takes an earlier one's place.
    ASSERT_TRUE (file.deleteFile());
    EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit));
    EXPECT_FALSE (file.exists());
    for (const char* text : { "<a", "<b", "<c" })
    {
        ASSERT_TRUE (velunk::test::writeRawFile (path, text));
        EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit));
    }
    EXPECT_EQ (aside.loadFileAsString(), "<a");
    EXPECT_EQ (file.getSiblingFile (aside.getFileName() + "-2").loadFileAsString(), "<b");
    EXPECT_EQ (file.getSiblingFile (aside.getFileName() + "-3").loadFileAsString(), "<c");
    EXPECT_EQ (juce::PropertiesFile (settings::hostSettingsOptions()).getAllProperties().size(), 0);
}

// A settings file the app wrote, then damaged outside the patch's value in the
// ways a disk, a copy or an editor damage one. Each is refused as a whole
// (some only because the framework's reader would not find the settings in
// it and would write its defaults over it), moved aside byte for byte, and
// the app starts on the user's patch, read from the file value by value; the
// user is told, naming the file. Damage inside the patch's value costs the
// patch and nothing else.
TEST_F (SettingsCheckTest, DamagedHostSettingsKeepThePatchWhereItsValueIsIntactAndTellTheUser)
{
    const auto file = hostFile(), aside = hostAside();
    const auto path = file.getFullPathName().toStdString();
    const auto limit = settings::maxHostSettingsBytes;
    const auto& restored = settings::hostRestoredValues();

    const auto patch = velunk::test::stateInBase64 (velunk::test::patchState (30000));
    {
        juce::PropertiesFile host (settings::hostSettingsOptions());
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        host.setValue ("audioSetup", &setup);
        host.setValue ("filterState", patch);
        host.setValue ("windowX", 12);
        ASSERT_TRUE (host.save());
    }
    const auto written = file.loadFileAsString().toStdString();
    ASSERT_TRUE (settings::isReadableSettingsFile (file, limit, restored));
    ASSERT_EQ (written.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    settings::takePendingNotice(); // nothing another test left

    const auto insertedAt = [&written] (const std::string& before, const std::string& inserted)
    {
        auto text = written;
        const auto at = text.find (before);
        return at == std::string::npos ? std::string() : text.insert (at, inserted);
    };
    const auto replaced = [&written] (const std::string& what, const std::string& with)
    {
        auto text = written;
        const auto at = text.find (what);
        return at == std::string::npos ? std::string() : text.replace (at, what.size(), with);
    };
    const auto utf16 = [&written] (bool little)
    {
        std::string text = little ? "\xff\xfe" : "\xfe\xff";
        for (const char c : written)
            text += little ? std::string ({ c, '\0' }) : std::string ({ '\0', c });
        return text;
    };
    std::string deep, wide;
    for (int i = 0; i < 300; ++i)
        deep = "<a>" + deep + "</a>";
    for (int i = 0; i < 600; ++i)
        wide += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";

    const auto patchAt = written.find ("<VALUE name=\"filterState\"");
    const auto patchValue = written.substr (patchAt, written.find ("/>", patchAt) + 2 - patchAt);
    const auto afterTheRoot = replaced (patchValue, "") + patchValue;
    const auto manyValues = [] (int count)
    {
        std::string values;
        for (int i = 0; i < count; ++i)
            values += "<VALUE name=\"v" + std::to_string (i) + "\" val=\"" + std::to_string (i) + "\"/>";
        return values;
    };
    // Raw in the file; written back, each is a character reference.
    const auto beyondAscii = juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\xa5\xbd"), 3000);
    const auto notes = "<VALUE name=\"notes\" val=\"" + beyondAscii.toStdString() + "\"/>";
    const auto damagedPatch = [&patchValue] (char at)
    {
        auto value = patchValue;
        value[value.size() / 2] = at;
        return value;
    };

    const char* lostPatch = "The saved patch in it could not be read, so the app starts on a new patch.";
    struct Case
    {
        const char* what;
        std::string bytes;
        bool keepsPatch = true;
        bool keepsWindow = true;
        bool keepsSetup = true;
        const char* told = "";
        bool keepsNotes = false;
    };
    const std::vector<Case> cases {
        { "a byte-order mark before the declaration", "\xef\xbb\xbf" + written },
        { "an invalid byte in a value's name", replaced ("name=\"windowX\"", "name=\"wind\xffowX\""), true, false },
        { "an invalid byte between elements", insertedAt ("<VALUE name=\"filterState\"", "\xff") },
        { "a zero byte between elements", insertedAt ("<VALUE name=\"filterState\"", std::string (1, '\0')) },
        { "the file as UTF-16, little-endian", utf16 (true) },
        { "the file as UTF-16, big-endian", utf16 (false) },
        { "a UTF-16 mark before the file as it was", "\xff\xfe" + written },
        { "the same, big-endian", "\xfe\xff" + written },
        { "a document type", insertedAt ("<PROPERTIES>", "<!DOCTYPE PROPERTIES>\n") },
        { "a child nested 300 deep", insertedAt ("<VALUE name=\"filterState\"", deep) },
        { "600 attributes on the root", replaced ("<PROPERTIES>", "<PROPERTIES" + wide + ">") },
        { "a 12 KB declaration",
          replaced ("encoding=\"UTF-8\"?>", "encoding=\"UTF-8\"" + std::string (12 * 1024, ' ') + "?>") },
        { "9000 blanks before the root", insertedAt ("<PROPERTIES>", std::string (9000, ' ')) },
        { "root attributes past the first 8192 bytes",
          replaced ("<PROPERTIES>", "<PROPERTIES a=\"" + std::string (9000, 'a') + "\">") },
        { "a doubled '<' before the patch", insertedAt ("<VALUE name=\"filterState\"", "<") },
        { "a stray quote in another value's tag",
          replaced ("<VALUE name=\"audioSetup\"", "<VAL'UE name=\"audioSetup\""), true, true, false },
        // The patch's value cannot be read on its own: the notice says so.
        { "an invalid byte inside the patch's value",
          replaced (patch.substring (0, 40).toStdString(),
                    patch.substring (0, 20).toStdString() + "\xff" + patch.substring (21, 40).toStdString()),
          false, true, true, lostPatch },
        { "an invalid byte in the middle of the patch's value", replaced (patchValue, damagedPatch ('\xff')), false,
          true, true, lostPatch },
        { "a zero byte in the middle of the patch's value", replaced (patchValue, damagedPatch ('\0')), false, true,
          true, lostPatch },
        { "an '&' in the middle of the patch's value", replaced (patchValue, damagedPatch ('&')), false, true, true,
          lostPatch },
        // The rest reads as it is: only the patch is told of.
        { "a '<' in the middle of the patch's value", replaced (patchValue, damagedPatch ('<')), false, true, true,
          "The saved patch in the settings file" },
        // The framework's reader stops at the root's end, and takes any end
        // tag as closing the element open: it would never see the patch.
        { "a stray end tag before the patch", insertedAt ("<VALUE name=\"filterState\"", "</VALUE>") },
        { "the patch's value after the root", afterTheRoot },
        { "the same, behind a zero byte", replaced (patchValue, "") + std::string (1, '\0') + patchValue },
        // More than a settings file can hold: what the app and its host read is kept.
        { "40 000 values behind a byte-order mark", "\xef\xbb\xbf" + insertedAt ("</PROPERTIES>", manyValues (40000)),
          true, true, true, "It held more than a settings file can: 40000 of its values were left out." },
        // Well-formed, but more than the framework's reader takes at once:
        // it looks each value up among those before it.
        { "20 000 values", insertedAt ("</PROPERTIES>", manyValues (20000)), true, true, true,
          "It held more than a settings file can: 20000 of its values were left out." },
        { "32 760 values", insertedAt ("</PROPERTIES>", manyValues (32760)), true, true, true,
          "It held more than a settings file can: 32760 of its values were left out." },
        { "one value more than the reader takes at once",
          insertedAt ("</PROPERTIES>", manyValues (settings::maxReadValues - 2)), true, true, true,
          "values were left out." },
        { "names longer in all than the reader takes at once",
          insertedAt ("</PROPERTIES>",
                      "<VALUE name=\"" + std::string (settings::maxReadNameBytes, 'n') + "\" val=\"1\"/>"),
          true, true, true, "its values were left out." },
        { "a value of 3000 CJK characters behind a byte-order mark",
          "\xef\xbb\xbf" + insertedAt ("</PROPERTIES>", notes), true, true, true, "", true },
        // Of two values of a name, the framework's reader keeps the last: a
        // stray end tag after the first would hide the second from it.
        { "two patches, the first damaged, a stray end tag after it",
          insertedAt ("<VALUE name=\"filterState\"", damagedPatch ('!') + "</VALUE>") },
        { "two patches, the first with an invalid byte",
          insertedAt ("<VALUE name=\"filterState\"", damagedPatch ('\xff')) },
        { "two patches, the first holding a '<', behind a byte-order mark",
          "\xef\xbb\xbf" + insertedAt ("<VALUE name=\"filterState\"", damagedPatch ('<')) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_FALSE (c.bytes.empty());
        ASSERT_TRUE (velunk::test::writeRawFile (path, c.bytes));
        EXPECT_FALSE (settings::isReadableSettingsFile (file, limit, restored));

        // As the app starts: the check, then the framework's reader, which
        // writes back what it read.
        ASSERT_TRUE (settings::moveAsideUnlessReadable (file, limit, restored));
        EXPECT_TRUE (settings::isReadableSettingsFile (file, limit, restored));
        {
            juce::PropertiesFile host (settings::hostSettingsOptions());
            EXPECT_EQ (host.getValue ("filterState"), c.keepsPatch ? patch : juce::String());
            EXPECT_EQ (host.getIntValue ("windowX"), c.keepsWindow ? 12 : 0);
            const auto setup = host.getXmlValue ("audioSetup");
            EXPECT_EQ (setup != nullptr && setup->getStringAttribute ("deviceType") == "ALSA", c.keepsSetup);
            EXPECT_EQ (host.getValue ("notes"), c.keepsNotes ? beyondAscii : juce::String());
            // Nothing else: the values left out are gone.
            EXPECT_EQ (host.getAllProperties().size(),
                       (int) c.keepsPatch + (int) c.keepsWindow + (int) c.keepsSetup + (int) c.keepsNotes);
            EXPECT_TRUE (host.save());
        }

        // The next start finds the file as the framework wrote it, and reads it as it is.
        EXPECT_TRUE (settings::isReadableSettingsFile (file, limit, restored));
        EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit, restored));
        EXPECT_FALSE (file.getSiblingFile (aside.getFileName() + "-2").exists());

        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        EXPECT_TRUE (kept.matches (c.bytes.data(), c.bytes.size()));

        const auto notice = settings::takeNotice();
        EXPECT_TRUE (notice.contains ("\"" + file.getFullPathName() + "\"")) << notice;
        EXPECT_TRUE (notice.contains ("\"" + aside.getFileName() + "\"")) << notice;
        EXPECT_TRUE (notice.contains (c.told)) << notice;
        EXPECT_EQ (notice.indexOf ("The settings file"), notice.lastIndexOf ("The settings file")) << notice;
        EXPECT_EQ (settings::takeNotice(), juce::String()); // told once

        ASSERT_TRUE (aside.deleteFile());
    }

    // Where the framework's reader stops looking for the root: a root tag
    // ending on the 8192nd byte is read as it is; one that byte cuts fails
    // the check, and what the file holds is read value by value. (The
    // framework's reader cannot read the root whenever the cut falls inside
    // its name or a value, and reads past the end of its buffer where it falls
    // inside a hexadecimal character reference.)
    const auto rootEnd = written.find ("<PROPERTIES>") + std::strlen ("<PROPERTIES>");
    for (const size_t end : { (size_t) 8192, (size_t) 8193 })
    {
        SCOPED_TRACE ("root tag ending at byte " + std::to_string (end));
        ASSERT_TRUE (velunk::test::writeRawFile (path, insertedAt ("<PROPERTIES>", std::string (end - rootEnd, ' '))));
        const bool inTime = end <= 8192;
        if (inTime)
        {
            EXPECT_EQ (juce::PropertiesFile (settings::hostSettingsOptions()).getValue ("filterState"), patch);
        }
        EXPECT_EQ (settings::isReadableSettingsFile (file, limit, restored), inTime);
        ASSERT_TRUE (settings::moveAsideUnlessReadable (file, limit, restored));
        EXPECT_EQ (juce::PropertiesFile (settings::hostSettingsOptions()).getValue ("filterState"), patch);
        EXPECT_EQ (aside.exists(), ! inTime);
        EXPECT_EQ (settings::takeNotice().isNotEmpty(), ! inTime);
        aside.deleteFile();
    }
    {
        // The name cut: the framework's reader alone would find no settings.
        const auto cut = insertedAt ("<PROPERTIES>", std::string (8192 - (rootEnd - 2), ' '));
        ASSERT_TRUE (velunk::test::writeRawFile (path, cut));
        EXPECT_EQ (juce::PropertiesFile (settings::hostSettingsOptions()).getValue ("filterState"), juce::String());
        EXPECT_FALSE (settings::isReadableSettingsFile (file, limit, restored));
    }

    // A file both readers see whole stays where it is, untold: zero bytes
    // after the root, where both end the text, a damaged value the
    // framework's reader passes over for a later one of the same name, and
    // as many values as the framework's reader takes at once.
    for (const auto& whole :
         { written, written + std::string (3, '\0'), insertedAt ("<VALUE name=\"filterState\"", damagedPatch ('<')),
           insertedAt ("</PROPERTIES>", manyValues (settings::maxReadValues - 3)) })
    {
        ASSERT_TRUE (velunk::test::writeRawFile (path, whole));
        EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit, restored));
        EXPECT_FALSE (aside.exists());
        EXPECT_EQ (settings::takeNotice(), juce::String());
        EXPECT_EQ (juce::PropertiesFile (settings::hostSettingsOptions()).getValue ("filterState"), patch);
    }
}
#endif

#if ! JUCE_WINDOWS
// One damaged byte in the tag of the saved patch's value, in a file that stays
// well-formed, or a second value of its name with nothing readable after it:
// the framework would read no patch, or not this one, the first editor would
// roll a new one, and the quit would write it over the file. Each file is
// kept as it was, and the notice names the patch, once; nothing the file held
// that the framework would not read is in what takes its place. Every
// one-byte damage of the tag either leaves the patch in use or does the same.
TEST_F (SettingsCheckTest, ADamagedTagOrASecondValueOfTheSavedPatchIsKeptAsideAndTold)
{
    const auto file = hostFile(), aside = hostAside();
    const auto path = file.getFullPathName().toStdString();
    const auto limit = settings::maxHostSettingsBytes;
    const auto& restored = settings::hostRestoredValues();
    ASSERT_TRUE (readyHostFolder());

    const auto patch = velunk::test::patchToDamage().toStdString();
    const auto written = writeHostFile (patch);
    const std::string tag = "<VALUE name=\"filterState\" val=\"";
    const auto tagAt = written.find (tag);
    ASSERT_NE (tagAt, std::string::npos);
    const auto withTag = [&] (const std::string& damaged)
    { return std::string (written).replace (tagAt, tag.size(), damaged); };
    const auto withSecond = [&] (const std::string& second)
    { return std::string (written).insert (written.find ("/>", tagAt) + 2, second); };

    const auto name = "\"" + file.getFullPathName() + "\"";
    const auto keptAs = "\"" + aside.getFileName() + "\"";
    const auto damaged = [&name, &keptAs] (const juce::String& patchTold)
    {
        return "The settings file " + name + " was damaged: what could be read from it"
             + (patchTold.isEmpty() ? juce::String() : ", " + patchTold + " included,")
             + " is in use, and the file as it was is kept as " + keptAs + "."
             + (patchTold.isEmpty() ? " The saved patch in it could not be read, so the app starts on a new patch."
                                    : "");
    };
    const auto lost = damaged ({}), kept = damaged ("the saved patch");
    const auto notRead =
        "The saved patch in the settings file " + name
        + " could not be read, so the app starts on a new patch; the file as it was, with it, is kept as " + keptAs
        + ".";
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String told;
        bool keepsPatch = false;
    };
    // A value the framework would read as empty is not read: the last of
    // the patch's name with one is.
    const std::vector<Case> cases {
        { "\"val\" made \"vel\"", withTag ("<VALUE name=\"filterState\" vel=\""), lost },
        { "\"name\" made \"nbme\"", withTag ("<VALUE nbme=\"filterState\" val=\""), lost },
        { "\"<VALUE\" made \"<VALUx\"", withTag ("<VALUx name=\"filterState\" val=\""), lost },
        { "its '<' made a blank", withTag (" VALUE name=\"filterState\" val=\""), lost },
        { "the name made \"filterStatf\"", withTag ("<VALUE name=\"filterStatf\" val=\""), notRead },
        { "an empty value of its name after it", withSecond ("<VALUE name=\"filterState\" val=\"\"/>"), notRead },
        { "a value of its name without a \"val\" after it", withSecond ("<VALUE name=\"filterState\"/>"), kept, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (deleteHostCopies());
        ASSERT_TRUE (velunk::test::writeRawFile (path, c.bytes));
        EXPECT_FALSE (settings::isReadableSettingsFile (file, limit, restored));

        ASSERT_TRUE (settings::checkSettingsFile (file, limit, restored));
        EXPECT_EQ (settings::takeNotice(), c.told);
        EXPECT_EQ (bytesOf (aside), c.bytes);
        {
            juce::PropertiesFile host (settings::hostSettingsOptions());
            EXPECT_EQ (host.getValue ("filterState"), c.keepsPatch ? juce::String (patch) : juce::String());
            juce::StringArray held;
            for (const auto& key : host.getAllProperties().getAllKeys())
                if (host.getValue (key).isNotEmpty())
                    held.add (key);
            held.sort (false);
            EXPECT_EQ (held.joinIntoString (" "),
                       c.keepsPatch ? "audioSetup filterState windowX" : "audioSetup windowX");
            host.setValue ("filterState", velunk::test::stateInBase64 (velunk::test::patchState (300, "Rolled")));
            EXPECT_TRUE (host.save());
        }
        EXPECT_EQ (bytesOf (aside), c.bytes);

        // Told once, and what the quit wrote passes.
        velunk::test::asIfANewProcess();
        EXPECT_TRUE (settings::checkSettingsFile (file, limit, restored));
        EXPECT_EQ (settings::takeNotice(), juce::String());
        EXPECT_FALSE (file.getSiblingFile (aside.getFileName() + "-2").exists());
    }

    // Each byte of the tag dropped or made another, as a disk or an editor
    // damages one.
    std::vector<std::string> damages;
    for (size_t at = 0; at < tag.size(); ++at)
    {
        const auto flipped = (char) (std::isalpha ((unsigned char) tag[at]) ? tag[at] ^ 0x20 : 'x');
        damages.push_back (std::string (written).erase (tagAt + at, 1));
        for (const char into : { flipped, 'x', ' ', '"', '\'', '<', '>', '/', '=', '\0', '\xff' })
            if (into != tag[at])
                damages.push_back (std::string (written).replace (tagAt + at, 1, 1, into));
    }
    for (const auto& bytes : damages)
    {
        SCOPED_TRACE (bytes.substr (tagAt, tag.size()));
        EXPECT_EQ (velunk::test::whatGoesWrong (file, bytes, patch), "");
        ASSERT_TRUE (deleteHostCopies());
        ASSERT_TRUE (velunk::test::writeRawFile (path, bytes));
        ASSERT_TRUE (settings::checkSettingsFile (file, limit, restored));
        const auto notice = settings::takeNotice();
        if (juce::PropertiesFile (settings::hostSettingsOptions()).getValue ("filterState") == juce::String (patch))
            continue;
        EXPECT_EQ (bytesOf (aside), bytes);
        EXPECT_EQ (notice.indexOf ("The saved patch"), notice.lastIndexOf ("The saved patch")) << notice;
        EXPECT_TRUE (notice.contains ("The saved patch")) << notice;
    }
}
#endif

#if ! JUCE_WINDOWS
// A value the host restores at start that is present but cannot be read: the
// host would pass it over without a word and write over it at quit (a saved
// patch the processor's state reader refuses, by a first start's random
// roll). The file is kept as it was, byte for byte, before anything is
// written in its place, the user is told once what could not be read and
// where the copy is, and the rest stays in use; what the app then writes
// over the file in its place leaves the copy as it was, and the next start
// is clean. A state that loads, repaired or not, stays where it is, untold.
TEST_F (SettingsCheckTest, ASavedValueTheAppCannotReadIsKeptAsItWasAndTold)
{
    const auto file = hostFile(), aside = hostAside();
    const auto path = file.getFullPathName().toStdString();
    const auto limit = settings::maxHostSettingsBytes;
    const auto& restored = settings::hostRestoredValues();
    ASSERT_TRUE (readyHostFolder());

    // Factory program 5, as the host keeps it.
    juce::String patch;
    {
        VelunkProcessor processor;
        processor.setCurrentProgram (5);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        patch = state.toBase64Encoding();
    }
    // Whether the host restores a saved patch: decoded as the host decodes
    // it, and given to a processor, which replaces its whole state when it
    // loads one.
    const auto processorLoads = [] (const juce::String& text)
    {
        VelunkProcessor processor;
        processor.parameters.state.setProperty ("unloaded", true, nullptr);
        juce::MemoryBlock block;
        if (block.fromBase64Encoding (text) && block.getSize() > 0)
            processor.setStateInformation (block.getData(), (int) block.getSize());
        return ! processor.parameters.state.hasProperty ("unloaded");
    };
    ASSERT_TRUE (processorLoads (patch));

    using Values = std::map<juce::String, juce::String>;
    const Values intact { { "audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>" },
                          { "filterState", patch },
                          { "windowX", "12" },
                          { "lastStateFile", "/home/user/a.state" } };
    const auto with = [&intact] (const Values& changed)
    {
        auto values = intact;
        for (const auto& [name, text] : changed)
            values[name] = text;
        return values;
    };
    const auto writeSettings = [&] (const Values& values)
    {
        file.deleteFile();
        auto options = settings::hostSettingsOptions();
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile host (file, options);
        for (const auto& [name, text] : values)
            host.setValue (name, text);
        return host.save();
    };
    const auto readNow = [&]
    {
        Values values;
        juce::PropertiesFile host (settings::hostSettingsOptions());
        for (const auto& name : host.getAllProperties().getAllKeys())
            values[name] = host.getValue (name);
        return values;
    };

    // One start as the app makes it, then its quit (the host writes a new
    // patch over the file in place), then the next start. told: what the
    // notice must say; empty when the file must pass untold.
    const auto start = [&] (const std::string& bytes, const juce::String& told, const Values& keeps)
    {
        ASSERT_TRUE (deleteHostCopies());
        ASSERT_TRUE (velunk::test::writeRawFile (path, bytes));
        EXPECT_EQ (settings::isReadableSettingsFile (file, limit, restored), told.isEmpty());
        ASSERT_TRUE (settings::moveAsideUnlessReadable (file, limit, restored));
        const auto notice = settings::takeNotice();
        EXPECT_EQ (settings::takeNotice(), juce::String()); // told once
        if (told.isEmpty())
        {
            EXPECT_EQ (notice, juce::String());
            EXPECT_FALSE (aside.exists());
            EXPECT_TRUE (file.loadFileAsString().toStdString() == bytes);
            return;
        }

        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        EXPECT_TRUE (kept.matches (bytes.data(), bytes.size()));
        EXPECT_TRUE (notice.contains (told)) << notice;
        EXPECT_TRUE (notice.contains ("\"" + file.getFullPathName() + "\"")) << notice;
        EXPECT_TRUE (notice.contains ("kept as \"" + aside.getFileName() + "\"")) << notice;
        EXPECT_EQ (notice.indexOf ("could not be read"), notice.lastIndexOf ("could not be read")) << notice;
        EXPECT_EQ (readNow(), keeps);

        {
            juce::PropertiesFile host (settings::hostSettingsOptions());
            host.setValue ("filterState", patch);
            EXPECT_TRUE (host.save());
        }
        juce::MemoryBlock keptAfterQuit;
        ASSERT_TRUE (aside.loadFileAsData (keptAfterQuit));
        EXPECT_TRUE (keptAfterQuit.matches (bytes.data(), bytes.size()));
        EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit, restored));
        EXPECT_FALSE (file.getSiblingFile (aside.getFileName() + "-2").exists());
        EXPECT_EQ (settings::takeNotice(), juce::String());
    };
    const auto written = [&] (const Values& values)
    {
        EXPECT_TRUE (writeSettings (values));
        return file.loadFileAsString().toStdString();
    };
    const auto without = [&intact] (const std::vector<const char*>& names)
    {
        auto values = intact;
        for (const auto* name : names)
            values.erase (name);
        return values;
    };

    // One base-64 character of the patch changed, across the block: in its
    // magic and length, in the text's declaration and throughout the text,
    // and in its end. Each to three other characters of the framework's
    // base 64; the processor says which states load.
    const juce::String alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
    const auto body = patch.indexOfChar ('.') + 1;
    const auto length = patch.length() - body;
    int refused = 0, loaded = 0;
    for (const double at : { 0.0, 0.002, 0.01, 0.2, 0.35, 0.5, 0.65, 0.8, 0.999 })
        for (const int shift : { 1, 17, 32 })
        {
            const int position = body + juce::jmin (length - 1, (int) (at * length));
            const auto character = alphabet[(alphabet.indexOfChar (patch[position]) + shift) % alphabet.length()];
            const auto flipped = patch.replaceSection (position, 1, juce::String::charToString (character));
            SCOPED_TRACE ("character " + std::to_string (position) + " of " + std::to_string (patch.length())
                          + " made '" + juce::String::charToString (character).toStdString() + "'");
            const bool loads = processorLoads (flipped);
            (loads ? loaded : refused)++;
            start (written (with ({ { "filterState", flipped } })), loads ? "" : "The saved patch in the settings file",
                   without ({ "filterState" }));
        }
    EXPECT_GT (refused, 0);
    EXPECT_GT (loaded, 0);

    // The patch's length as the host reads it before decoding, and the other
    // values the host restores.
    const auto afterDot = patch.fromFirstOccurrenceOf (".", true, false);
    struct Case
    {
        const char* what;
        Values changed;
        const char* told;
        // A vector, not an initializer list: a list's array would end with
        // the statement that builds the table.
        std::vector<const char*> lost;
    };
    const std::vector<Case> cases {
        { "a patch without its length",
          { { "filterState", afterDot.substring (1) } },
          "The saved patch",
          { "filterState" } },
        { "a patch of length 0", { { "filterState", "0" + afterDot } }, "The saved patch", { "filterState" } },
        { "a patch of a negative length",
          { { "filterState", "-5" + afterDot } },
          "The saved patch",
          { "filterState" } },
        // The host would make a block of 2 GB before decoding into it.
        { "a patch longer than any settings file",
          { { "filterState", "2000000000" + afterDot } },
          "The saved patch",
          { "filterState" } },
        { "an audio set-up of another element",
          { { "audioSetup", "<OTHER/>" } },
          "The audio set-up",
          { "audioSetup" } },
        { "an audio set-up that is not markup", { { "audioSetup", "ALSA" } }, "The audio set-up", { "audioSetup" } },
        { "a window position that is not a number", { { "windowX", "left" } }, "The window position", { "windowX" } },

        { "a last state file that is no absolute path",
          { { "lastStateFile", "states/a.state" } },
          "The last state file's name",
          { "lastStateFile" } },
        { "the patch and the window position",
          { { "filterState", "x" }, { "windowX", "?" }, { "windowY", "" } },
          "The saved patch and the window position in the settings file",
          { "filterState", "windowX" } },
        // Present only when not empty; the rest as the host writes it.
        { "an empty patch", { { "filterState", "" } }, "", {} },
        { "a longer length than the block", { { "filterState", "9" + patch.substring (1) } }, "", {} },
        { "positions left of and below the screen, one with a fraction",
          { { "windowX", "-30" }, { "windowY", " 4000.5" } },
          "",
          {} },
        { "a last state file in the home folder", { { "lastStateFile", "~/a.state" } }, "", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto keeps = without (c.lost);
        for (const auto& [name, text] : c.changed)
            if (std::find_if (c.lost.begin(), c.lost.end(), [&name = name] (const char* n) { return name == n; })
                == c.lost.end())
                keeps[name] = text;
        start (written (with (c.changed)), c.told, keeps);
    }

    // The new patch the app starts on is told along with other damage.
    SCOPED_TRACE ("an unreadable patch behind a byte-order mark");
    start ("\xef\xbb\xbf" + written (with ({ { "filterState", "x" } })),
           "was damaged: what could be read from it is in use, and the file as it was is kept as \""
               + aside.getFileName() + "\". The saved patch in it could not be read, so the app starts on a new patch.",
           without ({ "filterState" }));
}
#endif

#if ! JUCE_WINDOWS
// Settings files the host wrote, damaged at random as a disk, a copy, an
// editor or a merge damages one (bytes changed, dropped, doubled or moved,
// markup put in), each put through the app's start as whatGoesWrong
// describes: a file the check passes is read whole by the framework, what
// takes a refused file's place passes, and so does what the framework
// writes back; the patch is kept wherever its value is intact.
TEST_F (SettingsCheckTest, RandomlyDamagedSettingsFilesLoseNothingTheFrameworkWouldReadNorTheIntactPatch)
{
    const auto file = hostFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    ASSERT_TRUE (velunk::test::writeHostSettings (file));
    const auto patch = velunk::test::patchToDamage();
    const auto written = file.loadFileAsString().toStdString();
    ASSERT_EQ (velunk::test::whatGoesWrong (file, written, patch.toStdString()), "");

    const std::vector<std::string> pieces {
        "</VALUE>",
        "</PROPERTIES>",
        "<VALUE name=\"filterState\" val=\"VC2!A\"/>",
        "<value name=\"windowX\" val=\"5\"/>",
        "<!--",
        "-->",
        "<?x?>",
        "<![CDATA[",
        "]]>",
        "\xef\xbb\xbf",
        std::string (1, '\0'),
        "\xff",
        "<",
        ">",
        "/>",
        "\"",
        "'",
        "&",
        "&amp;",
        "&#x41;",
        "/",
        "=",
        " ",
        "\r\n",
        "<a>",
        "</a>",
        "<VALUE name=\"x\">",
    };
    juce::Random random (7070);
    const auto anyPlace = [&random] (const std::string& text)
    { return (size_t) random.nextInt ((int) text.size() + 1); };
    for (int round = 0; round < 600; ++round)
    {
        auto text = written;
        for (int damage = random.nextInt ({ 1, 4 }); damage > 0; --damage)
        {
            const auto at = anyPlace (text);
            const auto length = std::min ((size_t) random.nextInt ({ 1, 80 }), text.size() - at);
            switch (random.nextInt (5))
            {
                case 0:
                    if (at < text.size())
                        text[at] = pieces[(size_t) random.nextInt ((int) pieces.size())][0];
                    break;
                case 1:
                    text.insert (at, pieces[(size_t) random.nextInt ((int) pieces.size())]);
                    break;
                case 2:
                    text.erase (at, length);
                    break;
                case 3:
                    text.insert (anyPlace (text), text.substr (at, length));
                    break;
                default:
                {
                    const auto moved = text.substr (at, length);
                    text.erase (at, length);
                    text.insert (anyPlace (text), moved);
                }
            }
        }
        const auto wrong = velunk::test::whatGoesWrong (file, text, patch.toStdString());
        std::string shown;
        for (const char c : text)
            shown += c >= ' ' && c <= '~' ? std::string (1, c)
                                          : "\\x" + juce::String::toHexString ((uint8_t) c).toStdString();
        EXPECT_EQ (wrong, "") << "round " << round << ": " << shown;
        if (! wrong.empty())
            break;
    }
}
#endif

#if JUCE_LINUX
// A settings folder the app cannot write: a file that fails there cannot be
// moved aside. It is left as it was, byte for byte, and not written; what
// could be read from it is used for this run alone, and the notice says what
// is in use and that the saved patch is still in the file. The superuser
// overrides permissions: the test lays that power down for its own thread.
TEST_F (SettingsCheckTest, AFileThatCannotBeMovedAsideIsReadAsFarAsItCanBeForThisRunAndLeftAsItWas)
{
    const auto file = hostFile();
    const auto folder = file.getParentDirectory();
    const auto path = file.getFullPathName().toStdString();
    const auto limit = settings::maxHostSettingsBytes;
    const auto& restored = settings::hostRestoredValues();
    ASSERT_TRUE (readyHostFolder());

    const auto patch = velunk::test::patchToDamage().toStdString();
    const auto written = writeHostFile (patch);
    ASSERT_FALSE (written.empty());
    const auto replaced = [&written] (const std::string& what, const std::string& with)
    {
        auto text = written;
        const auto at = text.find (what);
        return at == std::string::npos ? std::string() : text.replace (at, what.size(), with);
    };
    auto damagedPatch = patch;
    damagedPatch[patch.size() / 2] = '\xff';
    const auto stillThere = "; the saved patch is still in the file.";

    struct Case
    {
        const char* what;
        std::string bytes;
        bool keepsPatch;
        std::vector<std::string> told;
    };
    const std::vector<Case> cases {
        { "a byte-order mark before the file",
          "\xef\xbb\xbf" + written,
          true,
          { "was damaged and could not be moved aside: what could be read from it, the saved patch included, is in "
            "use for this run. Settings are not saved this time; the saved patch is still in the file." } },
        { "an invalid byte in the patch's value",
          replaced (patch, damagedPatch),
          false,
          { "was damaged and could not be moved aside: what could be read from it is in use for this run.",
            std::string ("The saved patch in it could not be read, so the app starts on a new patch") + stillThere } },
        { "a patch the state reader refuses",
          replaced (patch, "12.AAAA"),
          false,
          { "The saved patch in the settings file",
            std::string ("could not be read, so the app starts on a new patch. The file could not be moved aside, so "
                         "settings are not saved this time")
                + stillThere } },
        { "nothing readable",
          written.substr (0, written.find ("<VALUE")) + "<VALUE name=\"filterState\" val=\""
              + patch.substr (0, patch.size() / 2),
          false,
          { "could not be read or moved aside, so the defaults are in use and settings are not saved this time; the "
            "file stays as it was.",
            std::string ("The saved patch in it could not be read, so the app starts on a new patch") + stillThere } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_FALSE (c.bytes.empty());
        ASSERT_TRUE (velunk::test::writeRawFile (path, c.bytes));
        const auto probe = folder.getChildFile ("probe");
        ASSERT_TRUE (probe.replaceWithText ("x"));

        juce::StringPairArray readInstead;
        {
            const velunk::test::ReadOnlyFolder readOnly (folder);
            const velunk::test::WithoutPermissionOverride asAUser;
            if (probe.moveFileTo (folder.getChildFile ("moved")))
                GTEST_SKIP() << "this process may write a folder it has made read-only";
            EXPECT_FALSE (settings::moveAsideUnlessReadable (file, limit, restored, &readInstead));
        }
        ASSERT_TRUE (probe.deleteFile());

        const auto notice = settings::takeNotice();
        EXPECT_TRUE (notice.contains ("\"" + file.getFullPathName() + "\"")) << notice;
        for (const auto& told : c.told)
            EXPECT_TRUE (notice.contains (juce::String (told))) << notice;
        EXPECT_EQ (settings::takeNotice(), juce::String()); // told once

        EXPECT_EQ (readInstead.getValue ("filterState", {}), c.keepsPatch ? juce::String (patch) : juce::String());
        if (c.keepsPatch)
        {
            EXPECT_EQ (readInstead.getValue ("windowX", {}), "12");
        }
        juce::MemoryBlock now;
        ASSERT_TRUE (file.loadFileAsData (now));
        EXPECT_TRUE (now.matches (c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*.refused*").isEmpty());
    }

    // The app's own file: its option read from the damaged file, kept in
    // memory when changed, the file left as it was.
    const auto own = expectedFile();
    ASSERT_TRUE (own.getParentDirectory().createDirectory().wasOk());
    const std::string damaged = "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  "
                                "<VALUE name=\"loadWithSavedLook\" val=\"0\"/>\n</PROPERTIES>\n";
    ASSERT_TRUE (velunk::test::writeRawFile (own.getFullPathName().toStdString(), damaged));
    {
        const velunk::test::ReadOnlyFolder readOnly (own.getParentDirectory());
        const velunk::test::WithoutPermissionOverride asAUser;
        EXPECT_FALSE (settings::loadWithSavedLook());
        settings::setLoadWithSavedLook (true);
        EXPECT_TRUE (settings::loadWithSavedLook());
    }
    EXPECT_EQ (bytesOf (own), damaged);
    EXPECT_TRUE (settings::takeNotice().contains ("could not be moved aside"));
}
#endif

#if ! JUCE_WINDOWS
// A start that ended after it moved a damaged file aside but before its
// editor showed the notice leaves a copy no one was told of: before what
// could be read from it took the file's place (the copy alone, with the
// temporary file of the write it did not finish) or after. The next start
// tells the user once where the copy is and what of it is in use, as that
// start would have, and clears stale temporary files of the app's writes as
// the patch library's are cleared (a fresh one may belong to a write under
// way). A copy counts as told once its notice was taken: a change of its mode
// or owner, or the folder restored from a backup, never tells of it again.
TEST_F (SettingsCheckTest, ACopyLeftByAStartThatEndedBeforeItsNoticeIsToldOnce)
{
    const auto file = hostFile(), aside = hostAside();
    const auto folder = file.getParentDirectory();
    const auto path = file.getFullPathName().toStdString();
    const auto limit = settings::maxHostSettingsBytes;
    const auto& restored = settings::hostRestoredValues();
    ASSERT_TRUE (readyHostFolder());

    const auto written = writeHostFile (velunk::test::patchToDamage());
    ASSERT_FALSE (written.empty());
    const auto replaced = [&written] (const std::string& what, const std::string& with)
    {
        auto text = written;
        const auto at = text.find (what);
        return at == std::string::npos ? std::string() : text.replace (at, what.size(), with);
    };
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    const auto stale = folder.getChildFile (".velunk-write-5c0ffee.tmp");
    const auto fresh = folder.getChildFile (".velunk-write-f00d.tmp");
    const auto notOurs = folder.getChildFile (".other-write-5c0ffee.tmp");

    const auto name = "\"" + file.getFullPathName() + "\"";
    const auto keptAs = "\"" + aside.getFileName() + "\"";
    const auto lostPatch = juce::String (" The saved patch in it could not be read, so the app starts on a new patch.");
    struct Case
    {
        const char* what;
        std::string damaged;
        bool endedBeforeTheCopyTookItsPlace;
        juce::String told;
    };
    const std::vector<Case> cases {
        { "only the copy", "\xef\xbb\xbf" + written, true,
          "The settings file " + name + " was moved aside at an earlier start and is kept as " + keptAs
              + "; what it holds, the saved patch included, is not in use." },
        { "what could be read in its place", "\xef\xbb\xbf" + written, false,
          "The settings file " + name
              + " was damaged at an earlier start: what could be read from it, the saved patch included, is in use, and "
                "the file as it was is kept as "
              + keptAs + "." },
        { "a patch the state reader refuses", replaced (velunk::test::patchToDamage().toStdString(), "12.AAAA"), false,
          "The saved patch in the settings file " + name
              + " could not be read at an earlier start, so the app starts "
                "on a new patch; the file as it was, with it, is kept as "
              + keptAs + "." },
        { "a patch's tag damaged", replaced ("<VALUE name=\"filterState\" val=", "<VALUE name=\"filterState\" vel="),
          false,
          "The settings file " + name
              + " was damaged at an earlier start: what could be read from it is in use, and "
                "the file as it was is kept as "
              + keptAs + "." + lostPatch },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_FALSE (c.damaged.empty());
        // Nothing told of in an earlier case.
        for (const auto& left : { file, aside, expectedFile() })
            ASSERT_TRUE (left.deleteFile());
        velunk::test::asIfANewProcess();
        ASSERT_TRUE (velunk::test::writeRawFile (path, c.damaged));

        // The start that ends before its notice.
        EXPECT_TRUE (settings::checkSettingsFile (file, limit, restored));
        ASSERT_EQ (bytesOf (aside), c.damaged);
        if (c.endedBeforeTheCopyTookItsPlace)
        {
            ASSERT_TRUE (file.deleteFile());
        }
        for (const auto& leftover : { stale, fresh, notOurs })
            ASSERT_TRUE (leftover.replaceWithText ("part of a write"));
        ASSERT_TRUE (stale.setLastModificationTime (anHourAgo));
        ASSERT_TRUE (notOurs.setLastModificationTime (anHourAgo));
        velunk::test::asIfANewProcess();

        EXPECT_TRUE (settings::checkSettingsFile (file, limit, restored));
        EXPECT_EQ (settings::takeNotice(), c.told);
        EXPECT_FALSE (stale.exists());
        EXPECT_TRUE (fresh.exists());
        EXPECT_TRUE (notOurs.exists());
        EXPECT_EQ (bytesOf (aside), c.damaged);

        // Told once: the next start says nothing, nor one after the user
        // changed the copy's mode, or restored the folder from a backup
        // (each file written anew, with its times as they were).
        for (const auto* then : { "nothing", "a change of mode", "a restore from a backup" })
        {
            SCOPED_TRACE (then);
            velunk::test::asIfANewProcess();
            if (juce::String (then) == "a change of mode")
            {
                ASSERT_EQ (::chmod (aside.getFullPathName().toRawUTF8(), 0400), 0);
                ASSERT_TRUE (! file.exists() || file.setLastModificationTime (anHourAgo));
            }
            if (juce::String (then) == "a restore from a backup")
                for (const auto& restoredFile : { file, aside })
                {
                    if (! restoredFile.exists())
                        continue;
                    const auto bytes = bytesOf (restoredFile);
                    const auto time = restoredFile.getLastModificationTime();
                    ASSERT_TRUE (restoredFile.deleteFile());
                    ASSERT_TRUE (velunk::test::writeRawFile (restoredFile.getFullPathName().toStdString(), bytes));
                    ASSERT_TRUE (restoredFile.setLastModificationTime (time));
                }
            EXPECT_TRUE (settings::checkSettingsFile (file, limit, restored));
            EXPECT_EQ (settings::takeNotice(), juce::String());
            EXPECT_TRUE (settings::isReadableSettingsFile (file, limit, restored));
            EXPECT_FALSE (file.getSiblingFile (aside.getFileName() + "-2").exists());
        }
        ASSERT_EQ (::chmod (aside.getFullPathName().toRawUTF8(), 0600), 0);
    }

    // Two copies no notice named (the older from before copies were recorded):
    // the newest is told in full, the other by name, and then neither again.
    const auto second = file.getSiblingFile (aside.getFileName() + "-2");
    const auto third = file.getSiblingFile (aside.getFileName() + "-3");
    for (const auto& copy : { third, second })
        ASSERT_TRUE (velunk::test::writeRawFile (copy.getFullPathName().toStdString(), "<PROPERTIES"));
    velunk::test::asIfANewProcess();
    EXPECT_TRUE (settings::checkSettingsFile (file, limit, restored));
    const auto notice = settings::takeNotice();
    EXPECT_TRUE (notice.startsWith ("The settings file " + name)) << notice;
    EXPECT_TRUE (notice.contains ("kept as \"" + second.getFileName() + "\"")) << notice;
    EXPECT_TRUE (notice.endsWith (" An earlier copy of it is kept as \"" + third.getFileName() + "\".")) << notice;
    velunk::test::asIfANewProcess();
    EXPECT_TRUE (settings::checkSettingsFile (file, limit, restored));
    EXPECT_EQ (settings::takeNotice(), juce::String());
}
#endif
