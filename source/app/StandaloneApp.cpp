// The stand-alone app: the framework's stand-alone host (its window, audio and
// MIDI set-up and settings file) started as the framework starts it, but with
// the host's settings file checked before the host reads it. The framework's
// host reads that file through its own XML reader before any of the plug-in's
// code runs, and a hostile file there (a pipe, a huge file, text after a
// processing instruction) would keep the app from ever showing its window.
// Only the app target builds this file.

#include "settings/AppSettings.h"
#include "settings/SettingsValues.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace velunk
{
namespace
{
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp() { appProperties.setStorageParameters (settings::hostSettingsOptions()); }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // A file that fails is moved aside and the host starts from what
        // could still be read from it (the defaults when nothing could). One
        // that cannot be moved is left as it was and never written: the host
        // starts from what could be read from it, kept in memory only for
        // this run. A saved patch the processor's state reader would refuse
        // fails too: the holder would pass it over and the first editor would
        // roll a new patch, which the holder writes over it at quit. Left out
        // of what takes the file's place, the holder restores nothing and the
        // roll comes as on a first start, the patch kept in the file moved
        // aside. The app's own settings are checked now as well, so the first
        // editor can tell the user about either file.
        settings::appSettings();
        const auto file = settings::hostSettingsOptions().getDefaultFile();
        juce::PropertySet* hostSettings = nullptr;
        juce::StringPairArray readInstead;
        if (settings::checkSettingsFile (file, settings::maxHostSettingsBytes, settings::hostRestoredValues(),
                                         &readInstead))
        {
            hostSettings = appProperties.getUserSettings();
        }
        else
        {
            unreadSettings = std::make_unique<juce::PropertySet>();
            unreadSettings->getAllProperties().addArray (readInstead);
            hostSettings = unreadSettings.get();
        }

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            hostSettings, false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        if (unreadSettings == nullptr)
            appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A modal component (an alert, a file chooser) is dismissed first;
        // the quit is asked for again once it has gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::PropertySet> unreadSettings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace
} // namespace velunk

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new velunk::StandaloneApp();
}
