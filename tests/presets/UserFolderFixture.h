#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if ! JUCE_WINDOWS
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#if JUCE_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace velunk::test
{

// Writes text to f, making its folder first.
inline bool writeText (const juce::File& f, const juce::String& text)
{
    return f.getParentDirectory().createDirectory().wasOk() && f.replaceWithText (text, false, false, nullptr);
}

// Points HOME at a fresh temporary folder (and clears XDG_DATA_HOME and
// XDG_CONFIG_HOME, so the user's data and settings follow it) while it lives,
// then puts all three back and removes the folder. For fixtures that have a
// base of their own (the GUI tests); the others use UserFolderFixture.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        for (auto* name : names)
            saved.push_back (read (name));
        // CTest runs tests in parallel processes: each needs a home of its own.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velunk-home-" + juce::Uuid().toString());
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    ~TemporaryHome()
    {
        for (size_t i = 0; i < std::size (names); ++i)
            restore (names[i], saved[i]);
        // Not through the framework's listing: a test may leave names there
        // that are not UTF-8, which that listing cannot take.
        std::error_code ignored;
        std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
    }

    juce::File folder;

private:
    static constexpr const char* names[] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME" };

    static std::optional<std::string> read (const char* name)
    {
        const char* v = std::getenv (name);
        return v != nullptr ? std::optional<std::string> (v) : std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    std::vector<std::optional<std::string>> saved;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};

// A temporary home (see TemporaryHome) for the length of one test.
class UserFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        temporary = std::make_unique<TemporaryHome>();
        home = temporary->folder;
        ASSERT_TRUE (home.isDirectory());
    }

    void TearDown() override { temporary.reset(); }

    // Every file and folder under home with its content, so a test can prove
    // that a refused operation changed nothing anywhere.
    std::map<juce::String, juce::String> snapshot() const
    {
        std::map<juce::String, juce::String> tree;
        for (const auto& f :
             home.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            tree[f.getRelativePathFrom (home)] = f.isDirectory() ? juce::String ("<dir>") : f.loadFileAsString();
        return tree;
    }

    static bool write (const juce::File& f, const juce::String& text) { return writeText (f, text); }

    juce::File home;

private:
    std::unique_ptr<TemporaryHome> temporary;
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

// A folder that may not be written (no entry made, renamed or removed in it)
// while this lives.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& f) : folder (f) { ::chmod (folder.getFullPathName().toRawUTF8(), 0555); }
    ~ReadOnlyFolder() { ::chmod (folder.getFullPathName().toRawUTF8(), 0755); }

private:
    const juce::File folder;
    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFolder)
};
#endif

#if JUCE_LINUX
// The calling thread without its power to override file permissions (the
// superuser has it) while this lives, so that a folder made read-only is
// read-only to it too. Capabilities belong to each thread: no other thread of
// the process changes. inForce() says whether they were laid down.
class WithoutPermissionOverride
{
public:
    WithoutPermissionOverride()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall (SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { saved[0], saved[1] };
        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        laidDown = ::syscall (SYS_capset, &header, lowered) == 0;
    }

    ~WithoutPermissionOverride()
    {
        if (laidDown)
            ::syscall (SYS_capset, &header, saved);
    }

    bool inForce() const { return laidDown; }

private:
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
    bool laidDown = false;
    JUCE_DECLARE_NON_COPYABLE (WithoutPermissionOverride)
};
#endif

} // namespace velunk::test
