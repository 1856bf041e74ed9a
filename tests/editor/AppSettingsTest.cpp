// The application's own settings file: where it lives and what it keeps.

#include "editor/AppSettings.h"

#include "frame/MalformedUtf8.h"
#include "presets/UserFolderFixture.h"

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
class AppSettingsTest : public velunk::test::UserFolderFixture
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
};
} // namespace

TEST_F (AppSettingsTest, LoadWithSavedLookDefaultsOnAndIsWrittenAtOnce)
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

TEST_F (AppSettingsTest, AFileTheSafeReaderRefusesIsNeverReadByTheFramework)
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
TEST_F (AppSettingsTest, APipeInPlaceOfTheFileIsMovedAsideUnread)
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
TEST_F (AppSettingsTest, HostileSettingsFilesAreMovedAsideBeforeTheFrameworkReadsThem)
{
    const auto file = home.getChildFile (".config/QORV Z-90.settings");
    ASSERT_EQ (settings::hostSettingsOptions().getDefaultFile(), file);
    const auto aside = file.getSiblingFile (file.getFileName() + settings::refusedSuffix);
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

        // The very same file, now under the other name.
        struct stat after
        {
        };
        if (c.keepsTheRest)
        {
            EXPECT_TRUE (settings::isReadableSettingsFile (file, limit)) << c.what;
            juce::PropertiesFile kept (settings::hostSettingsOptions());
            EXPECT_EQ (kept.getAllProperties().getAllKeys(), juce::StringArray ({ "windowX" })) << c.what;
            EXPECT_EQ (kept.getIntValue ("windowX"), 12) << c.what;
            ASSERT_TRUE (file.deleteFile());
        }
        EXPECT_NE (::lstat (path.c_str(), &after), 0) << c.what;
        ASSERT_EQ (::lstat (aside.getFullPathName().toRawUTF8(), &after), 0) << c.what;
        EXPECT_EQ (after.st_ino, before.st_ino) << c.what;
        ASSERT_TRUE (home.getChildFile ("old").getChildFile (c.what).createDirectory().wasOk());
        ASSERT_EQ (
            std::rename (
                aside.getFullPathName().toRawUTF8(),
                home.getChildFile ("old").getChildFile (c.what).getChildFile ("f").getFullPathName().toRawUTF8()),
            0);
    }

    // What the host writes passes, and stays where it is.
    {
        juce::PropertiesFile host (settings::hostSettingsOptions());
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        host.setValue ("audioSetup", &setup);
        host.setValue ("filterState", juce::String ("VC2!").paddedRight ('A', 4096));
        host.setValue ("windowX", 12);
        ASSERT_TRUE (host.save());
    }
    EXPECT_TRUE (settings::isReadableSettingsFile (file, limit));
    EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit));
    EXPECT_EQ (juce::PropertiesFile (settings::hostSettingsOptions()).getIntValue ("windowX"), 12);
    EXPECT_FALSE (aside.exists());
    EXPECT_EQ (settings::takeNotice(), juce::String());

    // An absent file passes; a refused file never takes an earlier one's place.
    ASSERT_TRUE (file.deleteFile());
    EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit));
    for (const char* text : { "<a", "<b", "<c" })
    {
        ASSERT_TRUE (velunk::test::writeRawFile (path, text));
        EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit));
    }
    EXPECT_EQ (aside.loadFileAsString(), "<a");
    EXPECT_EQ (file.getSiblingFile (aside.getFileName() + "-2").loadFileAsString(), "<b");
    EXPECT_EQ (file.getSiblingFile (aside.getFileName() + "-3").loadFileAsString(), "<c");
    EXPECT_FALSE (file.exists());
}

// A settings file the app wrote, then damaged outside the patch's value in the
// ways a disk, a copy or an editor damage one. Each is refused as a whole
// (some only because the framework's reader would not find the settings in
// it and would write its defaults over it), moved aside byte for byte, and
// the app starts on the user's patch, read from the file value by value; the
// user is told, naming the file. Damage inside the patch's value costs the
// patch and nothing else.
TEST_F (AppSettingsTest, DamagedHostSettingsKeepThePatchWhereItsValueIsIntactAndTellTheUser)
{
    const auto file = home.getChildFile (".config/QORV Z-90.settings");
    const auto aside = file.getSiblingFile (file.getFileName() + settings::refusedSuffix);
    const auto path = file.getFullPathName().toStdString();
    const auto limit = settings::maxHostSettingsBytes;

    juce::MemoryBlock state (30000);
    juce::Random (61).fillBitsRandomly (state.getData(), state.getSize());
    const auto patch = state.toBase64Encoding();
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
    ASSERT_TRUE (settings::isReadableSettingsFile (file, limit));
    ASSERT_EQ (written.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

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

    struct Case
    {
        const char* what;
        std::string bytes;
        bool keepsPatch = true;
        bool keepsWindow = true;
        bool keepsSetup = true;
    };
    const std::vector<Case> cases {
        { "a byte-order mark before the declaration", "\xef\xbb\xbf" + written },
        { "an invalid byte in a value's name", replaced ("name=\"windowX\"", "name=\"wind\xffowX\""), true, false },
        { "an invalid byte between elements", insertedAt ("<VALUE name=\"filterState\"", "\xff") },
        { "a zero byte between elements", insertedAt ("<VALUE name=\"filterState\"", std::string (1, '\0')) },
        { "the file as UTF-16, little-endian", utf16 (true) },
        { "the file as UTF-16, big-endian", utf16 (false) },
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
        { "an invalid byte inside the patch's value",
          replaced (patch.substring (0, 40).toStdString(),
                    patch.substring (0, 20).toStdString() + "\xff" + patch.substring (21, 40).toStdString()),
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_FALSE (c.bytes.empty());
        ASSERT_TRUE (velunk::test::writeRawFile (path, c.bytes));
        EXPECT_FALSE (settings::isReadableSettingsFile (file, limit));

        // As the app starts: the check, then the framework's reader.
        ASSERT_TRUE (settings::moveAsideUnlessReadable (file, limit));
        EXPECT_TRUE (settings::isReadableSettingsFile (file, limit));
        {
            juce::PropertiesFile host (settings::hostSettingsOptions());
            EXPECT_EQ (host.getValue ("filterState"), c.keepsPatch ? patch : juce::String());
            EXPECT_EQ (host.getIntValue ("windowX"), c.keepsWindow ? 12 : 0);
            const auto setup = host.getXmlValue ("audioSetup");
            EXPECT_EQ (setup != nullptr && setup->getStringAttribute ("deviceType") == "ALSA", c.keepsSetup);
        }

        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        EXPECT_TRUE (kept.matches (c.bytes.data(), c.bytes.size()));

        const auto notice = settings::takeNotice();
        EXPECT_TRUE (notice.contains ("\"" + file.getFullPathName() + "\"")) << notice;
        EXPECT_TRUE (notice.contains ("\"" + aside.getFileName() + "\"")) << notice;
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
        EXPECT_EQ (settings::isReadableSettingsFile (file, limit), inTime);
        ASSERT_TRUE (settings::moveAsideUnlessReadable (file, limit));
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
        EXPECT_FALSE (settings::isReadableSettingsFile (file, limit));
    }

    // A file both readers see whole stays where it is, untold: both end the
    // text at a zero byte, so what follows one after the root is never read.
    for (const auto& whole : { written, written + std::string (1, '\0') + "x" })
    {
        ASSERT_TRUE (velunk::test::writeRawFile (path, whole));
        EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit));
        EXPECT_FALSE (aside.exists());
        EXPECT_EQ (settings::takeNotice(), juce::String());
        EXPECT_EQ (juce::PropertiesFile (settings::hostSettingsOptions()).getValue ("filterState"), patch);
    }
}
#endif
