// The application's own settings file: where it lives and what it keeps.

#include "editor/AppSettings.h"

#include "presets/UserFolderFixture.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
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
TEST_F (AppSettingsTest, APipeInPlaceOfTheFileLeavesTheSettingsInMemory)
{
    ASSERT_TRUE (expectedFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (expectedFile().getFullPathName().toRawUTF8(), 0600), 0); // reading it would block
    EXPECT_TRUE (settings::loadWithSavedLook());
    settings::setLoadWithSavedLook (false);
    EXPECT_FALSE (settings::loadWithSavedLook());
}
#endif
