// The audio thread never touches the heap: every block the processor renders,
// for every factory program and for random patches, under heavy and odd MIDI,
// is run with the global operator new and delete counting.

#include "processor/AllocationCounter.h"

#include <frame/Ports.h>
#include <modules/TimeRift.h>
#include <modules/VoidChamber.h>
#include <processor/PluginProcessor.h>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace
{
using velunk::testing::AllocationWatch;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct TempoPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (123.0);
        info.setIsPlaying (true);
        return info;
    }
};

juce::MidiMessage on (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}

// One block of MIDI per entry, played in order: the held-note list filling
// far past ten notes and past its usual size, repeated keys, releases by
// note-off and by velocity 0, program changes and messages the synth ignores.
std::vector<juce::MidiBuffer> midiSequence()
{
    std::vector<std::vector<juce::MidiMessage>> blocks (6);

    const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x06, 0x01, 0x10, 0x20, 0x30, 0x40 };
    for (int k = 48; k < 72; k += 2)
        blocks[0].push_back (on (k, 40 + k));
    blocks[0].push_back (on (60, 127));
    blocks[0].push_back (on (60, 1));
    blocks[0].push_back (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)));
    blocks[0].push_back (juce::MidiMessage::controllerEvent (1, 1, 64));
    blocks[0].push_back (juce::MidiMessage::pitchWheel (1, 12000));

    blocks[1].push_back (on (50, 0));
    blocks[1].push_back (off (52));
    blocks[1].push_back (off (99)); // never held
    blocks[1].push_back (juce::MidiMessage::programChange (1, 3));
    blocks[1].push_back (on (52, 90));
    blocks[1].push_back (juce::MidiMessage::programChange (1, 127));

    for (int k = 0; k < 128; ++k)
        blocks[2].push_back (on (k, 1 + k % 127));
    for (int k = 0; k < 128; ++k)
        blocks[2].push_back (on (127 - k, 100)); // every key again while held
    blocks[2].push_back (juce::MidiMessage::programChange (1, 0));

    for (int k = 0; k < 128; k += 3)
        blocks[3].push_back (on (k, 0));
    blocks[3].push_back (juce::MidiMessage::allNotesOff (1));

    for (int k = 0; k < 128; ++k)
        blocks[4].push_back (off (k));
    blocks[4].push_back (on (64, 100));

    // blocks[5] is empty: the patch runs on by itself.

    std::vector<juce::MidiBuffer> result (blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b)
        for (size_t i = 0; i < blocks[b].size(); ++i)
            result[b].addEvent (blocks[b][i], (int) (i * 7) % blockSize);
    return result;
}

struct BlockCount
{
    size_t allocations = 0, frees = 0, firstSize = 0;
};

// Only processBlock runs under the watch; the buffers are made before it.
BlockCount renderCounted (VelunkProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    BlockCount count;
    {
        AllocationWatch watch;
        p.processBlock (buffer, midi);
        count = { watch.allocations(), watch.frees(), watch.firstAllocationSize() };
    }
    return count;
}

class RealTimeSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! velunk::testing::allocationCountingAvailable())
            GTEST_SKIP() << "sanitizer builds keep the runtime's own operator new";

        processor = std::make_unique<VelunkProcessor>();
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->setPlayHead (nullptr);
    }

    // Plays the whole MIDI sequence and a few quiet blocks, failing on any
    // block that touched the heap. A host block longer than the prepared size
    // is rendered in several runs of the graph, all of which are watched.
    void expectNoAllocation (const juce::String& patch, int hostSamples = blockSize)
    {
        auto sequence = midiSequence();
        juce::AudioBuffer<float> buffer (2, hostSamples);
        juce::MidiBuffer none;

        for (size_t b = 0; b < sequence.size() + 2; ++b)
        {
            auto& midi = b < sequence.size() ? sequence[b] : none;
            const auto count = renderCounted (*processor, buffer, midi);
            EXPECT_EQ (count.allocations, 0u)
                << patch << ", block " << b << " (first allocation " << count.firstSize << " bytes)";
            EXPECT_EQ (count.frees, 0u) << patch << ", block " << b;
        }
    }

    TempoPlayHead playHead;
    std::unique_ptr<VelunkProcessor> processor;
};
} // namespace

// Keeps the compiler from pairing a new with its delete and dropping both.
void escape (const void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

// If the counter missed an allocation, every other test here would pass for nothing.
TEST (AllocationCounter, CountsEveryFormOnTheWatchedThreadOnly)
{
    if (! velunk::testing::allocationCountingAvailable())
        GTEST_SKIP() << "sanitizer builds keep the runtime's own operator new";

    struct alignas (64) Wide
    {
        float x[16];
    };

    std::atomic<int> stage { 0 };
    std::thread other (
        [&stage]
        {
            while (stage.load() != 1)
                std::this_thread::yield();
            std::vector<int> w (100);
            escape (w.data());
            stage.store (2);
        });

    size_t allocations = 0, frees = 0;
    bool alignedWell = false, filled = false;
    {
        AllocationWatch watch;
        auto* a = new int (7);
        auto* b = new int[5] {};
        auto* c = new (std::nothrow) double (1.5);
        auto* d = new Wide[3];
        auto* e = new (std::nothrow) Wide;
        std::vector<float> v (1000, 2.0f);
        for (const void* q : { (const void*) a, (const void*) b, (const void*) c, (const void*) d, (const void*) e })
            escape (q);
        alignedWell = reinterpret_cast<uintptr_t> (d) % 64 == 0 && reinterpret_cast<uintptr_t> (e) % 64 == 0;
        filled = *a == 7 && b[4] == 0 && *c == 1.5 && v[999] == 2.0f;
        delete a;
        delete[] b;
        delete c;
        delete[] d;
        delete e;

        // Another thread's allocations while this one is watched are not counted.
        stage.store (1);
        while (stage.load() != 2)
            std::this_thread::yield();

        allocations = watch.allocations();
        frees = watch.frees();
    }
    other.join();

    EXPECT_EQ (allocations, 6u);
    EXPECT_EQ (frees, 5u); // the vector still lives
    EXPECT_TRUE (alignedWell);
    EXPECT_TRUE (filled);
}

TEST_F (RealTimeSafety, EveryFactoryProgramPlaysWithoutTouchingTheHeap)
{
    auto& p = *processor;
    ASSERT_GT (p.getNumPrograms(), 0);

    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        p.applyPreset (i);
        const auto name = "program " + juce::String (i) + " (" + p.getProgramName (i) + ")";
        expectNoAllocation (name);
        expectNoAllocation (name + " in host blocks of three and a half prepared sizes", 7 * blockSize / 2);
    }
}

TEST_F (RealTimeSafety, RandomPatchesPlayWithoutTouchingTheHeap)
{
    auto& p = *processor;
    for (int seed : { 1, 2, 3, 17, 4242, 90001, 123456789 })
    {
        const auto name = p.randomizePatch (seed, false);
        expectNoAllocation ("random seed " + juce::String (seed) + " (" + name + ")");
    }
}

// Every module of the pool running at once, its knobs at both ends of their
// ranges and then at random: a kind whose process() sizes something by a knob
// or a mode shows up here even if no patch above reaches that setting.
TEST_F (RealTimeSafety, EveryModuleWithKnobsAnywhereStaysOffTheHeap)
{
    auto& p = *processor;
    p.randomizePatch (5, false);

    std::vector<int> everyModule ((size_t) p.graph.modules.size());
    for (size_t i = 0; i < everyModule.size(); ++i)
        everyModule[i] = (int) i;
    p.graph.setPlacedHints (everyModule);

    juce::Random random (20240611);
    for (int round = 0; round < 5; ++round)
    {
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (round == 0 ? 0.0f : round == 1 ? 1.0f : random.nextFloat());

        expectNoAllocation ("every module running, knob round " + juce::String (round));
    }
}

// Blocks a host may send: empty, longer than prepared (a multiple of the
// prepared size or not), and a mono bus; and no play head to ask for the tempo.
TEST_F (RealTimeSafety, OddBlocksAndAMonoBusStayOffTheHeap)
{
    auto& p = *processor;
    p.setPlayHead (nullptr);
    p.applyPreset (0);

    struct Case
    {
        const char* what;
        int channels, samples;
    };
    const Case cases[] = {
        { "empty block", 2, 0 },
        { "block four times the prepared size", 2, 4 * blockSize },
        { "block of three prepared sizes and a few samples", 2, 3 * blockSize + 7 },
        { "short block", 2, 33 },
        { "single channel buffer on the stereo bus", 1, blockSize },
    };

    for (const auto& c : cases)
    {
        auto sequence = midiSequence();
        juce::AudioBuffer<float> buffer (c.channels, c.samples);
        for (size_t b = 0; b < sequence.size(); ++b)
        {
            const auto count = renderCounted (p, buffer, sequence[b]);
            EXPECT_EQ (count.allocations + count.frees, 0u) << c.what << ", block " << b;
        }
    }

    // A mono output bus: the buses change and the processor is prepared anew.
    p.releaseResources();
    auto layout = p.getBusesLayout();
    layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (sampleRate, blockSize);
    ASSERT_EQ (p.getTotalNumOutputChannels(), 1);

    for (const int samples : { blockSize, 3 * blockSize })
    {
        auto sequence = midiSequence();
        juce::AudioBuffer<float> mono (1, samples);
        for (size_t b = 0; b < sequence.size(); ++b)
        {
            const auto count = renderCounted (p, mono, sequence[b]);
            EXPECT_EQ (count.allocations + count.frees, 0u) << "mono bus, " << samples << " samples, block " << b;
        }
    }
}

// Port buffers, and a delay's or reverb's lines, come from the system as
// untouched zero pages; a module that joins the patch must have them mapped
// before it runs, or its first blocks would take a page fault per page on the
// audio thread.
namespace
{
// How many of the pages spanning [data, data + count) are mapped in.
size_t residentPages (const float* data, size_t count, size_t& total)
{
    const auto pageSize = (uintptr_t) sysconf (_SC_PAGESIZE);
    const auto begin = (uintptr_t) data & ~(pageSize - 1);
    const auto end = ((uintptr_t) (data + count) + pageSize - 1) & ~(pageSize - 1);
    std::vector<unsigned char> map ((end - begin) / pageSize);
    total = map.size();
    if (mincore ((void*) begin, end - begin, map.data()) != 0)
        return 0;
    return (size_t) std::count_if (map.begin(), map.end(), [] (unsigned char c) { return (c & 1) != 0; });
}

template <typename Kind>
int firstIdle (const velunk::PatchGraph& graph)
{
    for (size_t i = 0; i < graph.modules.size(); ++i)
        if (graph.active[i] == 0 && dynamic_cast<Kind*> (graph.modules[i].get()) != nullptr)
            return (int) i;
    return -1;
}
} // namespace

TEST (ModuleMemory, ModulesThatJoinThePatchAreMappedBeforeTheyRun)
{
    VelunkProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    auto& graph = p.graph;

    const int rev = firstIdle<velunk::VoidChamber> (graph);
    const int dly = firstIdle<velunk::TimeRift> (graph);
    ASSERT_GE (rev, 0);
    ASSERT_GE (dly, 0);
    auto& reverb = static_cast<velunk::VoidChamber&> (*graph.modules[(size_t) rev]);
    auto& delay = static_cast<velunk::TimeRift&> (*graph.modules[(size_t) dly]);

    // Both lines' memory ends where the last line ends; the pre-delay starts it.
    const auto reverbSpan = [&]
    { return (size_t) (reverb.lines.back().data + reverb.lines.back().size - reverb.preDelay.data); };
    size_t pages = 0;

    auto cables = graph.copyCables();
    cables.push_back ({ dly, velunk::ports::dly::out::outA, rev, velunk::ports::rev::in::inL });
    graph.commit (cables);
    ASSERT_NE (graph.active[(size_t) rev], 0);
    ASSERT_NE (graph.active[(size_t) dly], 0);

    EXPECT_EQ (residentPages (reverb.preDelay.data, reverbSpan(), pages), pages);
    EXPECT_EQ (residentPages (delay.lineA.data, (size_t) delay.lineA.size, pages), pages);
    EXPECT_EQ (residentPages (delay.lineB.data, (size_t) delay.lineB.size, pages), pages);

    // Each module's ports share one run of pages, inputs first (their own
    // blocks: an unpatched input reads the graph's shared zeros instead).
    for (const velunk::Module* m : { (velunk::Module*) &reverb, (velunk::Module*) &delay })
    {
        const auto* first = m->inputs.front().home.data();
        EXPECT_EQ (residentPages (first, (size_t) (m->outputs.back().home.end() - first), pages), pages) << m->id;
    }

    // A new preparation hands out fresh memory: the running modules map it again.
    p.prepareToPlay (sampleRate * 2.0, blockSize);
    EXPECT_EQ (residentPages (reverb.preDelay.data, reverbSpan(), pages), pages);
    EXPECT_EQ (residentPages (delay.lineA.data, (size_t) delay.lineA.size, pages), pages);
}
