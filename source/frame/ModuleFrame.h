#pragma once

#include "PageMemory.h"
#include "WideLoops.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace velunk
{

// A port's samples: one block's worth, a window onto its module's port
// memory (Module::prepare).
class PortBuffer
{
public:
    PortBuffer() = default;
    PortBuffer (float* first, size_t count) noexcept : samples (first), length (count) {}

    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    size_t size() const noexcept { return length; }
    bool empty() const noexcept { return length == 0; }

    float& operator[] (size_t i) noexcept { return samples[i]; }
    const float& operator[] (size_t i) const noexcept { return samples[i]; }
    float& front() noexcept { return samples[0]; }
    const float& front() const noexcept { return samples[0]; }
    float& back() noexcept { return samples[length - 1]; }
    const float& back() const noexcept { return samples[length - 1]; }

    float* begin() noexcept { return samples; }
    float* end() noexcept { return samples + length; }
    const float* begin() const noexcept { return samples; }
    const float* end() const noexcept { return samples + length; }

private:
    float* samples = nullptr;
    size_t length = 0;
};

// One jack of a module. Its index (position in the owner's input or output
// list) is stored in patches, so the creation order of ports is part of the
// patch format and never changes.
struct Port
{
    enum Kind : int32_t
    {
        cv = 0,
        audio = 1,
        pulse = 2
    };

    juce::String name;
    Kind kind = cv;
    PortBuffer buffer;

    // The port's own block of its module's memory (Module::prepare). A patch
    // graph lets an unpatched input's buffer read a block of zeros it shares
    // among all of them instead, and gives the input this one back when a
    // cable joins it.
    PortBuffer home;

    // Whether a cable joins this jack. The patch graph keeps it at every
    // commit, under its live lock; a module may skip work for an input that
    // reads 0 or an output that nobody reads. A module outside a graph keeps
    // true, so it computes everything.
    bool patched = true;
};

// A port as a kind's port list names it (frame/Ports.h).
struct PortDef
{
    const char* name;
    Port::Kind kind;
};

// Audio joins only audio; control voltages and pulses join each other freely.
inline bool portKindsCompatible (Port::Kind source, Port::Kind destination) noexcept
{
    return (source == Port::audio) == (destination == Port::audio);
}

class Module
{
public:
    explicit Module (juce::String moduleId) : id (std::move (moduleId)) {}
    virtual ~Module() = default;

    // Stores the rate and gives every port a zeroed buffer of one block.
    // Kinds that keep running state override this, call it first, then reset.
    // The buffers are fresh zero pages, mapped only once written or touched
    // (mapMemory), so that the pool's idle modules cost no memory. Memory
    // made ready by stageMemory for this rate and size is taken without a
    // call to the system.
    virtual void prepare (double newSampleRate, int blockSize);

    // A module that is running is prepared again in three steps, so that the
    // block it runs in waits only for the middle one (PatchGraph::renewModules):
    // stageMemory, off the audio thread, makes ready and maps every block of
    // memory the next prepare at this rate and size takes (RenewedPages);
    // prepare then swaps them in without a call to the system;
    // releaseSpentMemory, off the audio thread again, gives back the ones it
    // replaced. Kinds with memory of their own add theirs to both, after
    // calling these.
    virtual void stageMemory (double newSampleRate, int blockSize);
    virtual void releaseSpentMemory() noexcept;

    // Renders one block; numSamples never exceeds the prepared block size.
    virtual void process (int numSamples) = 0;

    // Returns what prepare lets run on (free-running phases, envelope levels,
    // held voltages) to its value at construction, so that the module plays
    // on as a new one would: what it played before (a host's idle blocks, the
    // patch a host's state replaced) no longer decides what it plays next.
    // Called off the audio thread, while no block runs the module.
    virtual void restart() noexcept {}

    // Large memory a kind leaves as untouched zero pages until it runs is
    // mapped here, so that the first blocks after the module joins the patch
    // take no page faults on the audio thread. Called off the audio thread,
    // only while the module is not processed.
    virtual void touchMemory() noexcept {}

    // The port buffers and then touchMemory: everything the module will
    // write once it runs. Same terms as touchMemory.
    void mapMemory() noexcept
    {
        portMemory.touch();
        touchMemory();
    }

    juce::String id;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    double sampleRate = 44100.0;

protected:
    void addInput (const juce::String& name, Port::Kind kind) { inputs.push_back ({ name, kind, {}, {} }); }
    void addOutput (const juce::String& name, Port::Kind kind) { outputs.push_back ({ name, kind, {}, {} }); }

    // The ports of a kind's port list, in list order.
    template <size_t N>
    void addInputs (const PortDef (&list)[N])
    {
        for (const auto& port : list)
            addInput (port.name, port.kind);
    }

    template <size_t N>
    void addOutputs (const PortDef (&list)[N])
    {
        for (const auto& port : list)
            addOutput (port.name, port.kind);
    }

    // The number of samples a block may write: never more than the first output holds.
    int blockLength (int numSamples) const noexcept
    {
        if (outputs.empty())
            return juce::jmax (0, numSamples);
        return juce::jmax (0, juce::jmin (numSamples, (int) outputs.front().buffer.size()));
    }

private:
    size_t portFloats (int blockSize) const noexcept;

    RenewedPages portMemory;

    JUCE_DECLARE_NON_COPYABLE (Module)
};

struct Cable
{
    int32_t srcModule = 0;
    int32_t srcPort = 0;
    int32_t dstModule = 0;
    int32_t dstPort = 0;

    bool operator== (const Cable& other) const noexcept
    {
        return srcModule == other.srcModule && srcPort == other.srcPort && dstModule == other.dstModule
            && dstPort == other.dstPort;
    }
    bool operator!= (const Cable& other) const noexcept { return ! (*this == other); }
};

} // namespace velunk
