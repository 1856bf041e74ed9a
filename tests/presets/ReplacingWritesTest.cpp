// Writes that replace a user's file: what a write killed half-way leaves, and
// who clears it.

#include <presets/UserFiles.h>

#include "UserFolderFixture.h"

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace userFiles = qorv::userFiles;

namespace
{
using ReplacingWritesTest = velunk::test::UserFolderFixture;

#if ! JUCE_WINDOWS
// Sets the entry's own modification time (a link's, not its target's).
bool age (const juce::File& f, juce::RelativeTime by)
{
    const auto when = juce::Time::getCurrentTime() - by;
    struct timespec times[2] {};
    times[0].tv_sec = times[1].tv_sec = (time_t) (when.toMilliseconds() / 1000);
    return ::utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool exists (const juce::File& f)
{
    struct stat info
    {
    };
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0;
}

// A write killed between its write and its rename leaves its temporary file,
// part written, beside the target. The next write or listing in that folder
// removes it once it is old enough to belong to no write still running; a
// younger one, and everything not of the writes' own naming, stays.
TEST_F (ReplacingWritesTest, WhatAKilledWriteLeftIsClearedByTheNextWriteOrListingThere)
{
    const auto folder = home.getChildFile ("My Patches");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto target = folder.getChildFile ("Warm.qzp");
    const auto outside = home.getChildFile ("outside.tmp");
    ASSERT_TRUE (userFiles::writeReplacing (target, "old whole", 9));
    ASSERT_TRUE (outside.replaceWithText ("kept"));

    const auto old = userFiles::staleTemporaryAge + juce::RelativeTime::minutes (1);
    const juce::StringArray stale { ".velunk-write-1a2b3c4d.tmp", ".velunk-write-1a2b3c4d_2.tmp",
                                    ".velunk-write-FFFF0000.tmp" };
    const juce::StringArray others { ".velunk-write-notes.txt", "velunk-write-1a2b.tmp", ".velunk-write-xyz.tmp",
                                     ".velunk-write-.tmp",      "Warm.qzp.tmp",          ".velunk-write-1a2b.tmp.bak" };
    const auto leaveStale = [&]
    {
        for (const auto& name : stale)
            if (! folder.getChildFile (name).replaceWithText ("new wh") || ! age (folder.getChildFile (name), old))
                return false;
        return true;
    };
    ASSERT_TRUE (leaveStale());

    const auto young = folder.getChildFile (".velunk-write-deadbeef.tmp"); // a write running elsewhere
    ASSERT_TRUE (young.replaceWithText ("runn"));
    for (const auto& name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("theirs") && age (folder.getChildFile (name), old));
    const auto folderOfOurNaming = folder.getChildFile (".velunk-write-abcd.tmp");
    const auto linkOfOurNaming = folder.getChildFile (".velunk-write-abcdef.tmp");
    ASSERT_TRUE (folderOfOurNaming.createDirectory().wasOk() && age (folderOfOurNaming, old));
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), linkOfOurNaming.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (age (linkOfOurNaming, old));
    ASSERT_TRUE (age (outside, old));

    const auto expectOnlyStaleGone = [&]
    {
        for (const auto& name : stale)
            EXPECT_FALSE (exists (folder.getChildFile (name))) << name;
        for (const auto& name : others)
            EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "theirs") << name;
        EXPECT_EQ (young.loadFileAsString(), "runn");
        EXPECT_TRUE (folderOfOurNaming.isDirectory());
        EXPECT_TRUE (linkOfOurNaming.isSymbolicLink());
        EXPECT_EQ (outside.loadFileAsString(), "kept");
    };

    // The next write there: the target whole, and none of its own left.
    ASSERT_TRUE (userFiles::writeReplacing (target, "new whole", 9));
    EXPECT_EQ (target.loadFileAsString(), "new whole");
    expectOnlyStaleGone();
    juce::StringArray left, expected (others);
    expected.addArray (
        { young.getFileName(), folderOfOurNaming.getFileName(), linkOfOurNaming.getFileName(), target.getFileName() });
    for (const auto& f :
         folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        left.add (f.getFileName());
    left.sort (false);
    expected.sort (false);
    EXPECT_EQ (left, expected); // the write left none of its own

    // The next listing there.
    ASSERT_TRUE (leaveStale());
    EXPECT_EQ (userFiles::entriesOf (folder, false, ".qzp"), juce::Array<juce::File> ({ target }));
    expectOnlyStaleGone();
    EXPECT_EQ (target.loadFileAsString(), "new whole");
}
#endif
} // namespace
