// The application's own settings file: where it lives and what it keeps.

#include "editor/AppSettings.h"

#include "frame/MalformedUtf8.h"
#include "presets/UserFolderFixture.h"

#include <cstdio>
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
    ASSERT_TRUE (write (expectedFile(), "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY e SYSTEM \"file://"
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

    struct stat info {};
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
        return "<PROPERTIES><VALUE name=\"windowX\" val=\"12\"/><VALUE name=\"audioSetup\" val=\"" + v + "\"/></PROPERTIES>";
    };

    struct Case { const char* what; std::function<bool()> make; bool keepsTheRest = false; };
    std::vector<Case> cases {
        { "text after a processing instruction", [&] { return velunk::test::writeRawFile (path, "<?xml version=\"1.0\"?><PROPERTIES><VALUE><?x?>x</VALUE></PROPERTIES>"); } },
        { "the same inside a value", [&] { return velunk::test::writeRawFile (path, value ("&lt;DEVICESETUP&gt;&lt;?x?&gt;x&lt;/DEVICESETUP&gt;")); }, true },
        { "a value the safe reader refuses", [&] { return velunk::test::writeRawFile (path, value ("junk &lt;!DOCTYPE a&gt;&lt;a/&gt;")); }, true },
        { "an entity", [&] { return velunk::test::writeRawFile (path, "<!DOCTYPE PROPERTIES [<!ENTITY e \"x\">]><PROPERTIES a=\"&e;\"/>"); } },
        { "deep nesting", [&] { return velunk::test::writeRawFile (path, "<PROPERTIES>" + deep + "</PROPERTIES>"); } },
        { "a truncated file", [&] { return velunk::test::writeRawFile (path, "<PROPERTIES><VALUE name=\"x\""); } },
        { "an empty file", [&] { return velunk::test::writeRawFile (path, ""); } },
        { "garbage", [&] { return velunk::test::writeRawFile (path, "CPRP\x01\x02\x03"); } },
        { "another document", [&] { return velunk::test::writeRawFile (path, "<OTHER/>"); } },
        { "a file too large", [&] { return velunk::test::writeRawFile (path, "<PROPERTIES>") && ::truncate (path.c_str(), limit + 1) == 0; } }, // sparse
        { "a pipe", [&] { return ::mkfifo (path.c_str(), 0600) == 0; } },
        { "a folder", [&] { return file.createDirectory().wasOk(); } },
        { "a link to a device", [&] { return ::symlink ("/dev/zero", path.c_str()) == 0; } },
    };
    for (const auto& c : velunk::test::malformedUtf8())
        cases.push_back ({ c.what, [&path, &value, bytes = c.bytes] { return velunk::test::writeRawFile (path, value ("x" + bytes)); } });

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (c.make()) << c.what;
        struct stat before {};
        ASSERT_EQ (::lstat (path.c_str(), &before), 0) << c.what;

        EXPECT_FALSE (settings::isReadableSettingsFile (file, limit)) << c.what;
        EXPECT_TRUE (settings::moveAsideUnlessReadable (file, limit)) << c.what;

        // The very same file, now under the other name.
        struct stat after {};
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
        ASSERT_EQ (std::rename (aside.getFullPathName().toRawUTF8(), home.getChildFile ("old").getChildFile (c.what).getChildFile ("f").getFullPathName().toRawUTF8()), 0);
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
#endif
