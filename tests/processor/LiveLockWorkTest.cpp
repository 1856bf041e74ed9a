// Nothing the message thread does to the running engine makes a block wait
// for more than a short swap. Every block holds the graph's live lock for its
// whole run, so while the message thread holds it neither may call the system
// for memory (taking, giving back or mapping pages, as preparing a module
// does) nor allocate. Counted, not timed: this program's own memory calls to
// the system, and its allocations, each ask whether the lock is held (only
// the test's thread takes it here).

#include "FullCaseRoll.h"
#include "processor/AllocationCounter.h"
#include "processor/NoteRender.h"

#include <presets/ModulePresets.h>
#include <processor/Morpher.h>
#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELUNK_WATCH_MEMORY_CALLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELUNK_WATCH_MEMORY_CALLS 0
#endif
#endif
#ifndef VELUNK_WATCH_MEMORY_CALLS
#define VELUNK_WATCH_MEMORY_CALLS 1
#endif

namespace
{
juce::SpinLock* watchedLock = nullptr;
thread_local bool watching = false;
thread_local size_t callsWhileHeld = 0;
thread_local size_t callsWhileFree = 0;

bool lockHeld() noexcept
{
    if (watchedLock == nullptr)
        return false;
    if (watchedLock->tryEnter())
    {
        watchedLock->exit();
        return false;
    }
    return true;
}

void noteMemoryCall() noexcept
{
    if (watching)
        ++(lockHeld() ? callsWhileHeld : callsWhileFree);
}

// The memory calls and allocations of this thread, split by whether `lock`
// was held when each was made.
class LockWatch
{
public:
    explicit LockWatch (juce::SpinLock& lock) : allocations (&lockHeld)
    {
        watchedLock = &lock;
        callsWhileHeld = callsWhileFree = 0;
        watching = true;
    }

    ~LockWatch()
    {
        watching = false;
        watchedLock = nullptr;
    }

    size_t memoryCallsWhileHeld() const noexcept { return callsWhileHeld; }
    size_t memoryCallsWhileFree() const noexcept { return callsWhileFree; }
    size_t allocationsWhileHeld() const noexcept { return allocations.allocationsWhileHeld(); }

private:
    velunk::testing::AllocationWatch allocations;
};
} // namespace

#if VELUNK_WATCH_MEMORY_CALLS
// This program's own calls (the engine is linked in) reach these first; the
// C library's calls of its own do not.
extern "C" int madvise (void* start, size_t length, int advice) __THROW
{
    noteMemoryCall();
    return (int) syscall (SYS_madvise, start, length, advice);
}

extern "C" void* mmap (void* start, size_t length, int protection, int flags, int file, off_t offset) __THROW
{
    noteMemoryCall();
    return (void*) syscall (SYS_mmap, start, length, protection, flags, file, offset);
}

extern "C" int munmap (void* start, size_t length) __THROW
{
    noteMemoryCall();
    return (int) syscall (SYS_munmap, start, length);
}
#endif

namespace
{
using velunk::test::render::blockSize;
using velunk::test::render::play;
using velunk::test::render::rate;

struct Rig
{
    VelunkProcessor p;
    juce::MemoryBlock roll, program50;
    std::unique_ptr<juce::XmlElement> rollXml, program50Xml;
    int seed = 500;

    Rig()
    {
        p.prepareToPlay (rate, blockSize);
        p.applyPreset (50);
        p.getStateInformation (program50);
        velunk::rig::rollFullCase (p, 12);
        p.getStateInformation (roll);
        rollXml = juce::AudioProcessor::getXmlFromBinary (roll.getData(), (int) roll.getSize());
        program50Xml = juce::AudioProcessor::getXmlFromBinary (program50.getData(), (int) program50.getSize());
    }

    void restore (const juce::MemoryBlock& state) { p.setStateInformation (state.getData(), (int) state.getSize()); }
};
} // namespace

TEST (LiveLockWork, NoActionOnTheRunningEngineCallsTheSystemForMemoryOrAllocatesWhileBlocksWait)
{
    if (! VELUNK_WATCH_MEMORY_CALLS || ! velunk::testing::allocationCountingAvailable())
        GTEST_SKIP() << "sanitizer builds keep the runtime's own memory calls";

    Rig rig;
    auto& p = rig.p;

    const struct
    {
        const char* name;
        std::function<void()> act;
        bool prepares; // prepares every module again, so must call the system (outside the lock)
    } actions[] = {
        { "a host's restore of another patch", [&] { rig.restore (rig.program50); }, true },
        { "a host's restore of the same patch", [&] { rig.restore (rig.roll); }, true },
        { "a patch file opened", [&] { p.performPatchChange ([&] { p.loadStateFromXml (*rig.program50Xml); }); },
          false },
        { "a history step",
          [&]
          {
              p.performPatchChange ([&] { p.applyPreset (50); });
              p.stepPatchHistory (-1);
          },
          false },
        { "RANDOM", [&] { p.performPatchChange ([&] { p.randomizePatch (rig.seed++, false); }); }, false },
        { "REPATCH", [&] { p.performPatchChange ([&] { p.randomizePatch (rig.seed++, true); }); }, false },
        { "REKNOB", [&] { p.performPatchChange ([&] { p.reknobPatch (rig.seed++); }); }, false },
        { "a morph started",
          [&]
          {
              p.setSlotRef (3, "f:50");
              p.morpher->begin (3);
          },
          false },
        { "the case size changed", [&] { p.setCaseSize (12); }, false },
        { "a module taken out and put back",
          [&]
          {
              const auto placed = p.getPlacements();
              for (const auto& [key, slot] : placed)
              {
                  p.removeFromCase (key);
                  p.placeModuleAt (key, slot);
              }
          },
          false },
        { "a module preset applied",
          [&]
          {
              for (const auto& key : p.getPlacedModules())
                  for (const auto& preset : qorv::modulePresetsFor (velunk::kinds::codeOfKey (key)))
                  {
                      VelunkProcessor::ValueList values;
                      for (const auto& [suffix, value] : preset.values)
                          values.push_back ({ suffix, value });
                      p.applyModule (key, values);
                  }
          },
          false },
        { "a program chosen in the editor", [&] { p.performPatchChange ([&] { p.applyPreset (12); }); }, false },
        { "a program chosen by the host", [&] { p.setCurrentProgram (13); }, false },
        { "the system cleared", [&] { p.performPatchChange ([&] { p.clearSystem(); }); }, true },
    };

    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.name);
        // The roll playing, its modules' memory written.
        rig.restore (rig.roll);
        play (p, 4, 48);

        size_t heldCalls = 0, freeCalls = 0, heldAllocations = 0;
        {
            const LockWatch watch (p.graph.liveLock);
            action.act();
            heldCalls = watch.memoryCallsWhileHeld();
            freeCalls = watch.memoryCallsWhileFree();
            heldAllocations = watch.allocationsWhileHeld();
        }
        EXPECT_EQ (heldCalls, 0u) << "memory calls to the system while the blocks' lock was held";
        EXPECT_EQ (heldAllocations, 0u) << "allocations while the blocks' lock was held";
        if (action.prepares)
        {
            EXPECT_GT (freeCalls, 0u) << "the modules were not prepared again";
        }
        play (p, 2, -1);
    }
}
