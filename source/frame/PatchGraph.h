#pragma once

#include "ModuleFrame.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace velunk
{

// Owns the module pool and the patch: the cables, the order the modules run
// in and which modules run at all. Edits come from the message thread; each
// builds the new list, order and flags off the audio thread and swaps them in
// under liveLock in one short step, so a block never waits for an edit's work.
//
// The fields are public because the processor, the state code and the editor
// use them directly: callers that replace the whole cable list take editLock
// and commit an empty list; readers copy `cables` (copyCables() does it
// without stalling the audio thread); the editor reads the meters by list
// position without a lock.
class PatchGraph
{
public:
    static constexpr int meteredCables = 192;
    static constexpr int wavePoints = 64;

    PatchGraph() = default;
    ~PatchGraph();

    // Appends a module to the pool; it starts active and takes its real flag
    // at the commit this call makes. Returns its graph index. A caller that
    // adds many modules in a row may leave the commit to its next edit (each
    // commit goes over the whole pool); until then the module does not run.
    int32_t addModule (std::unique_ptr<Module> module, bool commitNow = true);

    // Marks a module as running in every block. There is no way to clear it.
    void setAlwaysOn (int index);

    // Replaces the set of modules placed in the case; indices outside the pool are skipped.
    void setPlacedHints (const std::vector<int>& indices);

    // Index ranges and the port-kind rule; says nothing about duplicates.
    bool isValidCable (const Cable& cable) const noexcept;

    bool addCable (const Cable& cable);
    bool replaceCable (const Cable& from, const Cable& to);
    bool removeCable (const Cable& cable);
    void removeLastCableInto (int module, int port);
    void removeLastCableFrom (int module, int port);

    // Makes newCables the committed list. The caller holds editLock.
    // Cables that fail validation, and repeats of an earlier cable, are
    // dropped, so a careless caller cannot break the graph's invariants.
    void commit (std::vector<Cable> newCables);

    // Prepares every module, then maps the memory of the running ones
    // (Module::mapMemory). The caller holds editLock, then liveLock: no
    // block runs meanwhile.
    void prepareModules (double sampleRate, int blockSize);

    // Prepares every module again, and with `restart` restarts it, while
    // blocks run: a block waits only for one short step in which the running
    // modules swap in the memory made ready for them before it
    // (Module::stageMemory) and reset their state; the modules that do not
    // run are prepared outside liveLock, as no block touches them. Takes
    // editLock, so the set of running modules holds still throughout.
    void renewModules (double sampleRate, int blockSize, bool restart);

    // Processing order for a cable list: every module after all its sources
    // where that is possible; modules in or fed from a cycle follow in
    // ascending index.
    std::vector<int32_t> computeOrder (const std::vector<Cable>& cableList) const;

    // A copy of the committed list for message-thread readers. Every write of
    // `cables` happens under editLock, so it is copied under that lock rather
    // than liveLock: the copy's allocation never holds up a block.
    std::vector<Cable> copyCables() const;

    // One block on the audio thread; takes liveLock for the whole block.
    void process (int numSamples);

    // The same for a caller that already holds liveLock (the spin lock is not
    // re-entrant), e.g. to keep it from the MIDI step through the output copy.
    void processLocked (int numSamples);

    // Cable meters, slot j measuring the cable at position j of `cables`.
    // Written only by processLocked, read by the editor without a lock.
    std::atomic<float> peak[meteredCables] {};
    std::atomic<float> wave[meteredCables][wavePoints] {};
    std::atomic<float> wiggle[meteredCables] {};
    std::atomic<int32_t> trigCount[meteredCables] {};

    // Fixed after the processor's construction; read without a lock by index.
    std::vector<std::unique_ptr<Module>> modules;

    std::vector<Cable> cables;
    std::vector<int32_t> order;
    std::vector<uint8_t> alwaysOn;
    std::vector<uint8_t> placed;
    std::vector<uint8_t> active;
    float lastSample[meteredCables] {};

    // Guards cables, order, active and every port buffer against the audio thread.
    juce::SpinLock liveLock;
    // Serialises every edit of the cable list and the flags; taken before liveLock.
    juce::CriticalSection editLock;

private:
    // One cable as a block uses it: grouped by destination module, in list
    // order within the module; the first into each input copies, the rest add.
    struct Feed
    {
        int32_t srcModule = 0;
        int32_t srcPort = 0;
        int32_t dstPort = 0;
        bool first = false;
    };

    // What a block needs of the cables, built with the order at every
    // commit: the feeds (module i's are feeds [feedStart[i], feedStart[i + 1])),
    // and the jacks whose patched flag changes, as { module, port, input (1)
    // or output (0), new flag }.
    struct Plan
    {
        // The modules active at the commit, in processing order: a block
        // walks these rather than the whole pool.
        std::vector<int32_t> running;
        std::vector<Feed> feeds;
        std::vector<int32_t> feedStart;
        std::vector<std::array<int32_t, 4>> flagChanges;
    };

    Plan makePlan (const std::vector<Cable>& cableList) const;
    void applyFlagChanges (const Plan& newPlan) noexcept;

    // Lets an unpatched input read the shared zeros when they hold its block,
    // else clears its own. Under liveLock, or for a module no block runs.
    void readZeros (Port& input) noexcept;
    size_t longestInput() const noexcept;

    void commitCurrent();

    VELUNK_WIDE_LOOPS void measureCables (int numSamples) noexcept;

    Plan plan;

    // One block of zeros that every unpatched input reads instead of a
    // block of its own that each block would have to clear: one clearing
    // a block in place of one per unpatched input. Grows at a commit (under
    // liveLock, its readers moved along) or a preparation, never shrinks.
    std::vector<float> zeros;

    JUCE_DECLARE_NON_COPYABLE (PatchGraph)
};

} // namespace velunk
