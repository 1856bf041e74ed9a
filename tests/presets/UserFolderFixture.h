#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <sys/resource.h>
#endif

namespace velunk::test
{

// Points HOME at a fresh temporary folder (and clears XDG_DATA_HOME) for the
// length of one test, then puts both back and removes the folder.
class UserFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedHome = read ("HOME");
        savedXdg = read ("XDG_DATA_HOME");
        // CTest runs tests in parallel processes: each needs a home of its own.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("velunk-home-" + juce::Uuid().toString());
        ASSERT_TRUE (home.createDirectory().wasOk());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DATA_HOME");
    }

    void TearDown() override
    {
        restore ("HOME", savedHome);
        restore ("XDG_DATA_HOME", savedXdg);
        home.deleteRecursively();
    }

    // Every file and folder under home with its content, so a test can prove
    // that a refused operation changed nothing anywhere.
    std::map<juce::String, juce::String> snapshot() const
    {
        std::map<juce::String, juce::String> tree;
        for (const auto& f : home.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            tree[f.getRelativePathFrom (home)] = f.isDirectory() ? juce::String ("<dir>") : f.loadFileAsString();
        return tree;
    }

    static bool write (const juce::File& f, const juce::String& text)
    {
        return f.getParentDirectory().createDirectory().wasOk() && f.replaceWithText (text, false, false, nullptr);
    }

    juce::File home;

private:
    static std::optional<std::string> read (const char* name)
    {
        const char* v = std::getenv (name);
        return v != nullptr ? std::optional<std::string> (v) : std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value) ::setenv (name, value->c_str(), 1);
        else       ::unsetenv (name);
    }

    std::optional<std::string> savedHome, savedXdg;
};

#if ! JUCE_WINDOWS
// Caps the size of any file this process writes, so that a write fails part
// way like on a full disk (which works even when running as root).
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        savedSignal = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, savedSignal);
    }

private:
    rlimit saved {};
    void (*savedSignal) (int) = nullptr;
};
#endif

} // namespace velunk::test
