#include "PatchGraph.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velunk
{

namespace
{
struct BlockMeasure
{
    float peak = 0.0f, changes = 0.0f, levels = 0.0f;
    int32_t crossings = 0;

    // One sample, its change taken from the one before it.
    void take (float before, float sample) noexcept
    {
        const float level = std::abs (sample);
        changes += std::abs (sample - before);
        levels += level;
        peak = peak < level ? level : peak;
        crossings += (before < 5.0f && sample >= 5.0f) ? 1 : 0;
    }
};

// Eight-float vectors of the compiler (GCC and Clang, on x86 and ARM alike).
// Without fast-math the compiler may not split a float sum by itself, so the
// sums run in eight lanes by hand and are added up at the end.
using Floats = float __attribute__ ((vector_size (32)));
using Ints = int32_t __attribute__ ((vector_size (32)));
constexpr int lanes = 8;

inline Floats load (const float* p) noexcept
{
    Floats v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline Floats absOf (Floats v) noexcept
{
    return (Floats) ((Ints) v & 0x7fffffff);
}

// Keeps `current` where `candidate` is not larger, a NaN candidate included.
inline Floats maxOf (Floats current, Floats candidate) noexcept
{
    const Ints larger = candidate > current;
    return (Floats) (((Ints) candidate & larger) | ((Ints) current & ~larger));
}

struct Lanes
{
    Floats peak {}, changes {}, levels {};
    Ints crossings {};

    // The group's peak goes to peakInto, a maximum of its own where the
    // caller keeps two, so that their compare chains overlap; the largest
    // of both is the same whatever the order (no NaN ever gets in).
    void take (Floats before, Floats sample, Floats& peakInto) noexcept
    {
        const Floats five = Floats {} + 5.0f;
        const Floats level = absOf (sample);
        changes += absOf (sample - before);
        levels += level;
        peakInto = maxOf (peakInto, level);
        crossings -= (before < five) & (sample >= five); // a true compare is -1
    }

    void take (Floats before, Floats sample) noexcept { take (before, sample, peak); }
};

// Whether all m samples equal the first; NaN never does.
bool holdsStill (const float* x, int m) noexcept
{
    const float first = x[0];
    const Floats same = Floats {} + first;
    int i = 0;
    // In runs of 32, so that a moving signal is found out early.
    for (; i + 32 <= m; i += 32)
    {
        Ints differs {};
        for (int k = 0; k < 32; k += lanes)
            differs |= load (x + i + k) != same;
        int any = 0;
        for (int lane = 0; lane < lanes; ++lane)
            any |= differs[lane];
        if (any != 0)
            return false;
    }
    for (; i < m; ++i)
        if (! (x[i] == first))
            return false;
    return true;
}

// The measures of a block's samples after the first, each change taken
// from the sample before it. The first sample's own share, whose change
// reaches back into the last block, is taken by each cable (BlockMeasure::take).
BlockMeasure measureAfterFirst (const float* x, int m) noexcept
{
    BlockMeasure result;
    if (holdsStill (x, m))
    {
        const float level = std::abs (x[0]);
        result.levels = (float) (m - 1) * level;
        result.peak = m > 1 ? level : 0.0f;
        return result;
    }

    Lanes sums;
    Floats otherPeak {};
    int i = 1;
    for (; i + 2 * lanes <= m; i += 2 * lanes)
    {
        sums.take (load (x + i - 1), load (x + i));
        sums.take (load (x + i + lanes - 1), load (x + i + lanes), otherPeak);
    }
    if (i + lanes <= m)
    {
        sums.take (load (x + i - 1), load (x + i));
        i += lanes;
    }
    sums.peak = maxOf (sums.peak, otherPeak);

    for (int lane = 0; lane < lanes; ++lane)
    {
        result.changes += sums.changes[lane];
        result.levels += sums.levels[lane];
        result.peak = juce::jmax (result.peak, sums.peak[lane]);
        result.crossings += sums.crossings[lane];
    }

    for (; i < m; ++i)
        result.take (x[i - 1], x[i]);

    return result;
}

} // namespace

PatchGraph::~PatchGraph()
{
    // The patch goes before the modules, and the modules go from the last
    // graph index to the first, so the output module is always deleted first.
    std::vector<Cable>().swap (cables);
    std::vector<int32_t>().swap (order);
    std::vector<uint8_t>().swap (alwaysOn);
    std::vector<uint8_t>().swap (placed);
    std::vector<uint8_t>().swap (active);

    for (auto i = modules.size(); i-- > 0;)
        modules[i].reset();
}

int32_t PatchGraph::addModule (std::unique_ptr<Module> module, bool commitNow)
{
    if (module == nullptr)
    {
        jassertfalse;
        return -1;
    }

    const juce::ScopedLock edit (editLock);
    int32_t index = 0;
    {
        const juce::SpinLock::ScopedLockType live (liveLock);
        modules.push_back (std::move (module));
        alwaysOn.push_back (0);
        placed.push_back (0);
        // Left out of the blocks until a commit gives it its plan.
        active.push_back (commitNow ? 1 : 0);
        index = (int32_t) modules.size() - 1;
    }
    if (commitNow)
        commitCurrent();
    return index;
}

void PatchGraph::setAlwaysOn (int index)
{
    const juce::ScopedLock edit (editLock);
    if (! juce::isPositiveAndBelow (index, (int) alwaysOn.size()))
        return;

    alwaysOn[(size_t) index] = 1;
    commitCurrent();
}

void PatchGraph::setPlacedHints (const std::vector<int>& indices)
{
    const juce::ScopedLock edit (editLock);
    std::fill (placed.begin(), placed.end(), (uint8_t) 0);
    for (int index : indices)
        if (juce::isPositiveAndBelow (index, (int) placed.size()))
            placed[(size_t) index] = 1;
    commitCurrent();
}

bool PatchGraph::isValidCable (const Cable& cable) const noexcept
{
    const auto moduleCount = (int32_t) modules.size();
    if (! juce::isPositiveAndBelow (cable.srcModule, moduleCount)
        || ! juce::isPositiveAndBelow (cable.dstModule, moduleCount))
        return false;

    const auto& source = *modules[(size_t) cable.srcModule];
    const auto& destination = *modules[(size_t) cable.dstModule];
    if (! juce::isPositiveAndBelow (cable.srcPort, (int32_t) source.outputs.size())
        || ! juce::isPositiveAndBelow (cable.dstPort, (int32_t) destination.inputs.size()))
        return false;

    return portKindsCompatible (source.outputs[(size_t) cable.srcPort].kind,
                                destination.inputs[(size_t) cable.dstPort].kind);
}

bool PatchGraph::addCable (const Cable& cable)
{
    if (! isValidCable (cable))
        return false;

    const juce::ScopedLock edit (editLock);
    auto list = cables;
    if (std::find (list.begin(), list.end(), cable) != list.end())
        return false;

    list.push_back (cable);
    commit (std::move (list));
    return true;
}

bool PatchGraph::replaceCable (const Cable& from, const Cable& to)
{
    if (! isValidCable (to))
        return false;

    const juce::ScopedLock edit (editLock);
    const auto position = std::find (cables.begin(), cables.end(), from);
    if (position == cables.end())
        return false;
    if (to == from)
        return true;
    if (std::find (cables.begin(), cables.end(), to) != cables.end())
        return false;

    auto list = cables;
    list[(size_t) std::distance (cables.begin(), position)] = to;
    commit (std::move (list));
    return true;
}

bool PatchGraph::removeCable (const Cable& cable)
{
    const juce::ScopedLock edit (editLock);
    const auto position = std::find (cables.begin(), cables.end(), cable);
    if (position == cables.end())
        return false;

    auto list = cables;
    list.erase (list.begin() + std::distance (cables.begin(), position));
    commit (std::move (list));
    return true;
}

void PatchGraph::removeLastCableInto (int module, int port)
{
    const juce::ScopedLock edit (editLock);
    auto list = cables;
    for (auto i = list.size(); i-- > 0;)
    {
        if (list[i].dstModule == module && list[i].dstPort == port)
        {
            list.erase (list.begin() + (std::ptrdiff_t) i);
            break;
        }
    }
    commit (std::move (list));
}

void PatchGraph::removeLastCableFrom (int module, int port)
{
    const juce::ScopedLock edit (editLock);
    auto list = cables;
    for (auto i = list.size(); i-- > 0;)
    {
        if (list[i].srcModule == module && list[i].srcPort == port)
        {
            list.erase (list.begin() + (std::ptrdiff_t) i);
            break;
        }
    }
    commit (std::move (list));
}

std::vector<Cable> PatchGraph::copyCables() const
{
    const juce::ScopedLock edit (editLock);
    return cables;
}

void PatchGraph::prepareModules (double sampleRate, int blockSize)
{
    for (auto& module : modules)
        module->prepare (sampleRate, blockSize);

    // Every input has its own block again; the unpatched ones go back to the zeros.
    if (const auto longest = longestInput(); zeros.size() < longest)
        zeros.assign (longest, 0.0f);
    for (auto& module : modules)
        for (auto& input : module->inputs)
            if (! input.patched)
                readZeros (input);

    for (size_t i = 0; i < active.size() && i < modules.size(); ++i)
        if (active[i] != 0)
            modules[i]->mapMemory();
}

void PatchGraph::renewModules (double sampleRate, int blockSize, bool restart)
{
    const juce::ScopedLock edit (editLock);

    std::vector<Module*> running;
    running.reserve (modules.size());
    for (size_t i = 0; i < modules.size(); ++i)
    {
        auto& module = *modules[i];
        if (i < active.size() && active[i] != 0)
        {
            running.push_back (&module);
            continue;
        }

        // Not in any block's plan until a commit, which waits for editLock.
        module.prepare (sampleRate, blockSize);
        for (auto& input : module.inputs)
            if (! input.patched)
                readZeros (input);
        if (restart)
            module.restart();
    }

    for (auto* module : running)
        module->stageMemory (sampleRate, blockSize);

    {
        const juce::SpinLock::ScopedLockType live (liveLock);
        for (auto* module : running)
        {
            module->prepare (sampleRate, blockSize);
            for (auto& input : module->inputs)
                if (! input.patched)
                    readZeros (input);
            if (restart)
                module->restart();
        }
    }

    for (auto* module : running)
        module->releaseSpentMemory();
}

void PatchGraph::commitCurrent()
{
    commit (cables);
}

void PatchGraph::commit (std::vector<Cable> newCables)
{
    // Re-entrant: callers already hold it; taking it again keeps a careless
    // caller from racing another edit.
    const juce::ScopedLock edit (editLock);

    // Everything that allocates happens here, before liveLock.
    size_t kept = 0;
    for (size_t i = 0; i < newCables.size(); ++i)
    {
        const auto cable = newCables[i];
        const auto keptEnd = newCables.begin() + (std::ptrdiff_t) kept;
        if (! isValidCable (cable) || std::find (newCables.begin(), keptEnd, cable) != keptEnd)
            continue;
        newCables[kept++] = cable;
    }
    newCables.resize (kept);

    auto newOrder = computeOrder (newCables);

    std::vector<uint8_t> newActive (modules.size(), 0);
    for (const auto& cable : newCables)
    {
        newActive[(size_t) cable.srcModule] = 1;
        newActive[(size_t) cable.dstModule] = 1;
    }
    for (size_t i = 0; i < newActive.size(); ++i)
        if (alwaysOn[i] != 0 || placed[i] != 0)
            newActive[i] = 1;

    auto newPlan = makePlan (newCables);
    newPlan.running.reserve (newOrder.size());
    for (const auto index : newOrder)
        if (newActive[(size_t) index] != 0)
            newPlan.running.push_back (index);

    // A module that starts running now is not processed yet: its memory is
    // mapped here rather than page by page in its first blocks.
    for (size_t i = 0; i < newActive.size(); ++i)
        if (newActive[i] != 0 && (i >= active.size() || active[i] == 0))
            modules[i]->mapMemory();

    // A longer block of zeros, when an input has outgrown them.
    std::vector<float> newZeros;
    if (const auto longest = longestInput(); longest > zeros.size())
        newZeros.assign (longest, 0.0f);

    {
        const juce::SpinLock::ScopedLockType live (liveLock);

        if (! newZeros.empty())
        {
            zeros.swap (newZeros);
            for (auto& module : modules)
                for (auto& input : module->inputs)
                    if (input.buffer.data() == newZeros.data() && ! newZeros.empty())
                        input.buffer = PortBuffer (zeros.data(), input.buffer.size());
        }

        // A module that stops running must not leave its last block on its
        // outputs, or a cable patched from it later would replay that block.
        for (size_t i = 0; i < active.size() && i < newActive.size(); ++i)
            if (active[i] != 0 && newActive[i] == 0)
                for (auto& port : modules[i]->outputs)
                    std::fill (port.buffer.begin(), port.buffer.end(), 0.0f);

        applyFlagChanges (newPlan);

        cables.swap (newCables);
        order.swap (newOrder);
        active.swap (newActive);
        std::swap (plan, newPlan);
    }
    // The old list, order, flags, plan and zeros are freed here, after the audio thread is free to run.
}

PatchGraph::Plan PatchGraph::makePlan (const std::vector<Cable>& cableList) const
{
    Plan result;
    const auto moduleCount = modules.size();

    // A counting sort by destination keeps the list order within each module.
    result.feedStart.assign (moduleCount + 1, 0);
    for (const auto& cable : cableList)
        ++result.feedStart[(size_t) cable.dstModule + 1];
    for (size_t i = 0; i < moduleCount; ++i)
        result.feedStart[i + 1] += result.feedStart[i];

    // Per jack, flattened: module i's inputs start at inFirst[i], its outputs at outFirst[i].
    std::vector<size_t> inFirst (moduleCount + 1, 0), outFirst (moduleCount + 1, 0);
    for (size_t i = 0; i < moduleCount; ++i)
    {
        inFirst[i + 1] = inFirst[i] + modules[i]->inputs.size();
        outFirst[i + 1] = outFirst[i] + modules[i]->outputs.size();
    }
    std::vector<uint8_t> inPatched (inFirst.back(), 0), outPatched (outFirst.back(), 0);

    result.feeds.resize (cableList.size());
    auto next = result.feedStart;
    for (const auto& cable : cableList)
    {
        auto& into = inPatched[inFirst[(size_t) cable.dstModule] + (size_t) cable.dstPort];
        result.feeds[(size_t) next[(size_t) cable.dstModule]++] = { cable.srcModule, cable.srcPort, cable.dstPort,
                                                                    into == 0 };
        into = 1;
        outPatched[outFirst[(size_t) cable.srcModule] + (size_t) cable.srcPort] = 1;
    }

    // The flags are written only under editLock, which the caller holds, so reading them here is safe.
    for (size_t i = 0; i < moduleCount; ++i)
    {
        const auto& module = *modules[i];
        for (size_t p = 0; p < module.inputs.size(); ++p)
        {
            const auto now = inPatched[inFirst[i] + p];
            if (module.inputs[p].patched != (now != 0))
                result.flagChanges.push_back ({ (int32_t) i, (int32_t) p, 1, now });
        }
        for (size_t p = 0; p < module.outputs.size(); ++p)
        {
            const auto now = outPatched[outFirst[i] + p];
            if (module.outputs[p].patched != (now != 0))
                result.flagChanges.push_back ({ (int32_t) i, (int32_t) p, 0, now });
        }
    }
    return result;
}

void PatchGraph::applyFlagChanges (const Plan& newPlan) noexcept
{
    for (const auto& [module, port, input, patched] : newPlan.flagChanges)
    {
        auto& ports = input != 0 ? modules[(size_t) module]->inputs : modules[(size_t) module]->outputs;
        auto& jack = ports[(size_t) port];
        jack.patched = patched != 0;

        // A module may leave an output that nobody reads unwritten, so one
        // that gains a cable starts from silence rather than an old block.
        // An input that gains one reads its own block, which its first
        // cable fills at every block.
        if (input == 0 && jack.patched)
            std::fill (jack.buffer.begin(), jack.buffer.end(), 0.0f);
        else if (input != 0)
        {
            if (jack.patched)
                jack.buffer = jack.home;
            else
                readZeros (jack);
        }
    }
}

void PatchGraph::readZeros (Port& input) noexcept
{
    if (input.home.size() <= zeros.size())
    {
        input.buffer = PortBuffer (zeros.data(), input.home.size());
        return;
    }
    input.buffer = input.home;
    std::fill (input.buffer.begin(), input.buffer.end(), 0.0f);
}

size_t PatchGraph::longestInput() const noexcept
{
    size_t longest = 0;
    for (const auto& module : modules)
        for (const auto& input : module->inputs)
            longest = std::max (longest, input.home.size());
    return longest;
}

std::vector<int32_t> PatchGraph::computeOrder (const std::vector<Cable>& cableList) const
{
    const auto moduleCount = (int32_t) modules.size();
    auto inRange = [moduleCount] (const Cable& c) {
        return juce::isPositiveAndBelow (c.srcModule, moduleCount)
            && juce::isPositiveAndBelow (c.dstModule, moduleCount);
    };

    std::vector<int32_t> inDegree ((size_t) moduleCount, 0);
    for (const auto& cable : cableList)
        if (inRange (cable) && cable.srcModule != cable.dstModule)
            ++inDegree[(size_t) cable.dstModule];

    std::vector<int32_t> result;
    result.reserve ((size_t) moduleCount);
    std::vector<uint8_t> taken ((size_t) moduleCount, 0);

    // Decrements take effect within a pass, so a chain in ascending index is
    // taken in one pass and each further pass handles what ran against it.
    bool tookAny = true;
    while (tookAny && (int32_t) result.size() < moduleCount)
    {
        tookAny = false;
        for (int32_t i = 0; i < moduleCount; ++i)
        {
            if (taken[(size_t) i] != 0 || inDegree[(size_t) i] != 0)
                continue;

            taken[(size_t) i] = 1;
            result.push_back (i);
            tookAny = true;

            for (const auto& cable : cableList)
                if (cable.srcModule == i && cable.dstModule != i && inRange (cable))
                    --inDegree[(size_t) cable.dstModule];
        }
    }

    // Cycle members and everything fed from a cycle: ascending index.
    for (int32_t i = 0; i < moduleCount; ++i)
        if (taken[(size_t) i] == 0)
            result.push_back (i);

    return result;
}

void PatchGraph::process (int numSamples)
{
    const juce::SpinLock::ScopedLockType live (liveLock);
    processLocked (numSamples);
}

void PatchGraph::processLocked (int numSamples)
{
    // Nothing but a careless writer changes the zeros; they are cleared
    // anyway, so that no stale value reaches a module through them.
    std::fill (zeros.begin(), zeros.end(), 0.0f);

    // The flag is asked again: it is the word on whether a module runs.
    for (const int32_t index : plan.running)
    {
        if (active[(size_t) index] == 0)
            continue;

        // An unpatched input that does not read the zeros yet (its module
        // was prepared anew since the last commit) is moved onto them, or
        // cleared as before when they are too short for it.
        auto& module = *modules[(size_t) index];
        for (auto& port : module.inputs)
            if (! port.patched && port.buffer.data() != zeros.data())
                readZeros (port);

        // Each input is the sum of its cables over the block, 0 beyond it.
        const auto end = plan.feedStart[(size_t) index + 1];
        for (auto f = plan.feedStart[(size_t) index]; f < end; ++f)
        {
            const auto& feed = plan.feeds[(size_t) f];
            auto& destination = module.inputs[(size_t) feed.dstPort].buffer;
            const auto& source = modules[(size_t) feed.srcModule]->outputs[(size_t) feed.srcPort].buffer;
            const auto m = juce::jmax (0, juce::jmin ((int) destination.size(), (int) source.size(), numSamples));
            if (feed.first)
            {
                std::copy_n (source.begin(), m, destination.begin());
                std::fill (destination.begin() + m, destination.end(), 0.0f);
            }
            else if (m >= 1)
            {
                juce::FloatVectorOperations::add (destination.data(), source.data(), m);
            }
        }

        module.process (numSamples);
    }

    if (numSamples >= 1 && ! cables.empty())
        measureCables (numSamples);
}

void PatchGraph::measureCables (int numSamples) noexcept
{
    const auto count = juce::jmin ((int) cables.size(), meteredCables);

    // Cables from one jack often stand together (one output to several
    // inputs): such a cable takes its neighbour's measures of the block.
    const Cable* measured = nullptr;
    BlockMeasure rest;

    // The wave's sample positions for a block of m samples, worked out once
    // for the length most cables share (every port holds one block).
    int32_t positions[wavePoints];
    int positionsFor = -1;

    for (int j = 0; j < count; ++j)
    {
        const auto& cable = cables[(size_t) j];
        const auto& port = modules[(size_t) cable.srcModule]->outputs[(size_t) cable.srcPort];
        const auto m = juce::jmin ((int) port.buffer.size(), numSamples);
        if (m < 1)
            continue;

        const float* x = port.buffer.data();
        if (measured == nullptr || measured->srcModule != cable.srcModule || measured->srcPort != cable.srcPort)
        {
            rest = measureAfterFirst (x, m);
            measured = &cable;
        }
        auto block = rest;
        block.take (lastSample[j], x[0]);
        lastSample[j] = x[m - 1];
        peak[j].store (block.peak, std::memory_order_relaxed);

        // The negated test also turns a NaN quotient into 0.
        float movement = 1.5f * block.changes / (block.levels + 0.000001f);
        if (! (movement > 0.0f))
            movement = 0.0f;
        wiggle[j].store (juce::jmin (movement, 1.0f), std::memory_order_relaxed);

        if (block.crossings > 0 && port.kind == Port::pulse)
            trigCount[j].fetch_add (block.crossings, std::memory_order_relaxed);

        if (m != positionsFor)
        {
            const float step = (float) m * 0.015625f;
            for (int k = 0; k < wavePoints; ++k)
                positions[k] = juce::jmin ((int) ((float) k * step), m - 1);
            positionsFor = m;
        }
        for (int k = 0; k < wavePoints; ++k)
            wave[j][k].store (x[positions[k]], std::memory_order_relaxed);
    }
}

} // namespace velunk
