// An audio thread at real-time pace beside the message thread's actions on
// the running engine: whether any of them holds a block up.
//
// The processor, built as a plug-in's wrapper builds it, plays a heavy
// 24-slot roll at 48 kHz. A thread renders its blocks as a sound card asks
// for them: block k is due at t0 + k periods and late when it is finished
// after t0 + (k + 1) periods; a block whose whole period went by before the
// thread was free again is never rendered (a card plays silence for it).
// Before each block the thread takes and lets go the graph's live lock, so
// that the wait for it is told apart from the block's own work. For each
// action the program plays a quiet phase (the message loop runs, nothing is
// done to the engine), then a phase of the same length with the action every
// 250 ms, and prints one line: the action, the block size, how many times it
// ran, the late and the never-rendered blocks and the longest block of the
// quiet phase → those of the acting phase, the longest wait for the lock, the
// median of the first blocks started after each action had returned beside
// the quiet phase's median block, and the longest action.
//
//     velunk_realtime_actions [--block N] [--seconds S] [--every MS] [--roll-from R] [action ...]
//
// Actions (all when none is named): restore, restore-ab, restore-host, load,
// history, random, repatch, reknob, morph, case-size, place, preset,
// program-app, program-host, clear, editor. The editor action opens the
// editor in a window of its own as a host does (it needs a display), lets it
// live until the next action, and deletes it. Built from the public processor
// alone, so the same file builds against an older tree for a side-by-side run
// (bench/realtime_actions.sh). The audio thread asks for SCHED_FIFO and says
// at the end whether it got it.

#include "FullCaseRoll.h"
#include "MessageWait.h"

#include <presets/ModulePresets.h>
#include <processor/Morpher.h>
#include <processor/PluginProcessor.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

// Last: its macros would clash with the framework's names.
#include <X11/Xlib.h>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double rate = 48000.0;

double msBetween (Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli> (b - a).count();
}

// A host's toolkit takes the X errors of a plug-in's windows; without a
// handler Xlib ends the program at the first.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// Runs the message loop (timers, asynchronous updates) until `until`.
void runMessagesUntil (Clock::time_point until)
{
    while (Clock::now() < until)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::microseconds (500));
}

struct Block
{
    float ms = 0.0f;         // the block's own time, the wait for the lock and processBlock
    float waitMs = 0.0f;     // of it, waiting for the graph's live lock
    bool late = false;       // finished after its period was over
    bool firstAfter = false; // the first block started after an action returned
};

// The audio thread: renders blocks at the card's pace into the phase's log.
class Player
{
public:
    Player (VelunkProcessor& p, int blockSize)
        : processor (p),
          buffer (2, blockSize),
          period (std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / rate)))
    {
        log.reserve (1 << 20);
    }

    ~Player() { stop(); }

    void start()
    {
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    // Empties the log and starts counting a new phase.
    void beginPhase()
    {
        const std::lock_guard<std::mutex> hold (logLock);
        log.clear();
        dropped = 0;
    }

    std::vector<Block> endPhase (int& droppedOut)
    {
        const std::lock_guard<std::mutex> hold (logLock);
        droppedOut = dropped;
        return log;
    }

    void actionDone() { actions.fetch_add (1); }

    std::atomic<bool> realTimePriority { false };

private:
    void run()
    {
        sched_param param {};
        param.sched_priority = 50;
        realTimePriority.store (pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0);

        juce::MidiBuffer midi;
        bool noteSent = false;
        int seenActions = actions.load();
        auto due = Clock::now();

        while (running.load())
        {
            if (! noteSent)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
                noteSent = true;
            }

            const int nowActions = actions.load();
            const bool firstAfter = nowActions != seenActions;
            seenActions = nowActions;

            // The lock the block takes, taken and let go first: how long the
            // message thread held the block up, apart from its own work.
            const auto start = Clock::now();
            while (! processor.graph.liveLock.tryEnter())
            {
            }
            processor.graph.liveLock.exit();
            const auto locked = Clock::now();
            processor.processBlock (buffer, midi);
            midi.clear();
            const auto end = Clock::now();

            const auto deadline = due + period;
            const bool late = end > deadline;
            int skipped = 0;
            due += period;
            // A block whose whole period is over before the thread is free
            // again is never asked for: the card played silence meanwhile.
            while (due + period <= end)
            {
                due += period;
                ++skipped;
            }

            {
                // Uncontended but for the phase changes (a few per run); a
                // log that outgrew its room is not grown here.
                const std::lock_guard<std::mutex> hold (logLock);
                if (log.size() < log.capacity())
                    log.push_back (
                        { (float) msBetween (start, end), (float) msBetween (start, locked), late, firstAfter });
                dropped += skipped;
            }

            std::this_thread::sleep_until (due);
        }
    }

    VelunkProcessor& processor;
    juce::AudioBuffer<float> buffer;
    const Clock::duration period;

    std::atomic<bool> running { true };
    std::atomic<int> actions { 0 };
    std::thread thread;

    std::mutex logLock;
    std::vector<Block> log;
    int dropped = 0;
};

struct Phase
{
    int blocks = 0, late = 0, dropped = 0;
    float longest = 0.0f, median = 0.0f, longestWait = 0.0f;
    std::vector<float> firstAfter;
};

float medianOf (std::vector<float> v)
{
    if (v.empty())
        return 0.0f;
    std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) (v.size() / 2), v.end());
    return v[v.size() / 2];
}

Phase summarise (const std::vector<Block>& log, int dropped)
{
    Phase phase;
    phase.blocks = (int) log.size();
    phase.dropped = dropped;
    std::vector<float> all;
    for (const auto& b : log)
    {
        phase.late += b.late ? 1 : 0;
        phase.longest = std::max (phase.longest, b.ms);
        phase.longestWait = std::max (phase.longestWait, b.waitMs);
        all.push_back (b.ms);
        if (b.firstAfter)
            phase.firstAfter.push_back (b.ms);
    }
    phase.median = medianOf (all);
    return phase;
}

juce::MemoryBlock stateOf (VelunkProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (VelunkProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}

struct Bench
{
    VelunkProcessor& p;
    juce::MemoryBlock roll, program50;
    std::unique_ptr<juce::XmlElement> rollXml, program50Xml;
    int counter = 0;
    int seed = 1000;
    std::vector<std::pair<juce::String, int>> placements;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    // Each action, its n-th time.
    std::function<void()> action (const std::string& name)
    {
        if (name == "restore")
            return [this] { restore (p, roll); };
        if (name == "restore-ab")
            return [this] { restore (p, counter % 2 == 0 ? program50 : roll); };
        if (name == "restore-host")
            return [this] { velunk::rig::callOnHostThread ([this] { restore (p, roll); }); };
        if (name == "load")
            return [this]
            { p.performPatchChange ([this] { p.loadStateFromXml (counter % 2 == 0 ? *program50Xml : *rollXml); }); };
        if (name == "history")
            return [this] { p.stepPatchHistory (counter % 2 == 0 ? -1 : 1); };
        if (name == "random")
            return [this] { p.performPatchChange ([this] { p.randomizePatch (seed++, false); }); };
        if (name == "repatch")
            return [this] { p.performPatchChange ([this] { p.randomizePatch (seed++, true); }); };
        if (name == "reknob")
            return [this] { p.performPatchChange ([this] { p.reknobPatch (seed++); }); };
        if (name == "morph")
            return [this] { p.morpher->begin (counter % 2); };
        if (name == "case-size")
            return [this] { p.setCaseSize (counter % 2 == 0 ? 18 : 24); };
        if (name == "place")
            return [this]
            {
                // Each placed module taken out (with its cables) and put back.
                if (placements.empty())
                    placements = p.getPlacements();
                const auto& [key, slot] = placements[(size_t) (counter / 2) % placements.size()];
                if (counter % 2 == 0)
                    p.removeFromCase (key);
                else
                    p.placeModuleAt (key, slot);
            };
        if (name == "preset")
            return [this]
            {
                const auto placed = p.getPlacedModules();
                for (int k = 0; k < placed.size(); ++k)
                {
                    const auto& key = placed[(k + counter) % placed.size()];
                    const auto& presets = qorv::modulePresetsFor (velunk::kinds::codeOfKey (key));
                    if (presets.empty())
                        continue;
                    const auto& preset = presets[(size_t) counter % presets.size()];
                    VelunkProcessor::ValueList values;
                    for (const auto& [suffix, value] : preset.values)
                        values.push_back ({ suffix, value });
                    p.applyModule (key, values);
                    return;
                }
            };
        if (name == "program-app")
            return [this] { p.performPatchChange ([this] { p.applyPreset (counter % 2 == 0 ? 50 : 12); }); };
        if (name == "program-host")
            return [this]
            { velunk::rig::callOnHostThread ([this] { p.setCurrentProgram (counter % 2 == 0 ? 50 : 12); }); };
        if (name == "clear")
            return [this]
            {
                if (counter % 2 == 0)
                    p.performPatchChange ([this] { p.clearSystem(); });
                else
                    restore (p, roll);
            };
        if (name == "editor")
            return [this]
            {
                // Opened as a host opens it into its window, shown until the
                // next action, then closed as a host closes it.
                if (editor != nullptr)
                {
                    editor.reset();
                    return;
                }
                editor.reset (p.createEditorIfNeeded());
                if (editor == nullptr)
                    return;
                editor->setTopLeftPosition (0, 0);
                editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
                editor->setVisible (true);
            };
        return {};
    }
};

const char* const allActions[] = { "restore",     "restore-ab",   "restore-host", "load",      "history", "random",
                                   "repatch",     "reknob",       "morph",        "case-size", "place",   "preset",
                                   "program-app", "program-host", "clear",        "editor" };

} // namespace

int main (int argc, char** argv)
{
    int blockSize = 128;
    double seconds = 6.0;
    int everyMs = 250;
    int rollFrom = 12;
    std::vector<std::string> actions;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--block" && i + 1 < argc)
            blockSize = std::atoi (argv[++i]);
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof (argv[++i]);
        else if (arg == "--every" && i + 1 < argc)
            everyMs = std::atoi (argv[++i]);
        else if (arg == "--roll-from" && i + 1 < argc)
            rollFrom = std::atoi (argv[++i]);
        else
            actions.push_back (arg);
    }
    if (actions.empty())
        actions.assign (std::begin (allActions), std::end (allActions));

    juce::ScopedJuceInitialiser_GUI juce;
    if (std::getenv ("DISPLAY") != nullptr)
        XSetErrorHandler (ignoreXError);
    // Built as a plug-in's wrapper builds it, so that it does what it does in
    // a host.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    VelunkProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    p.prepareToPlay (rate, blockSize);

    Bench bench { p, {}, {}, {}, {}, 0, 1000, {}, {} };
    p.applyPreset (50);
    bench.program50 = stateOf (p);
    const int rollSeed = velunk::rig::rollFullCase (p, rollFrom);
    bench.roll = stateOf (p);
    bench.rollXml = juce::AudioProcessor::getXmlFromBinary (bench.roll.getData(), (int) bench.roll.getSize());
    bench.program50Xml = juce::AudioProcessor::getXmlFromBinary (bench.program50.getData(),
                                                                 (int) bench.program50.getSize());
    std::printf ("roll from seed %d: %d modules placed, %d cables; block %d samples (%.2f ms), phases of %.1f s, an "
                 "action every %d ms\n",
                 rollSeed, p.getPlacedModules().size(), (int) p.graph.copyCables().size(), blockSize,
                 1000.0 * blockSize / rate, seconds, everyMs);

    Player player (p, blockSize);
    player.start();

    for (const auto& name : actions)
    {
        auto act = bench.action (name);
        if (! act)
        {
            std::printf ("no action named %s\n", name.c_str());
            continue;
        }
        if (name == "editor" && std::getenv ("DISPLAY") == nullptr)
        {
            std::printf ("editor needs a display: set DISPLAY\n");
            continue;
        }

        // Every action starts from the roll, with a history to step through
        // and two program slots to morph to.
        restore (p, bench.program50);
        p.performPatchChange ([&] { p.loadStateFromXml (*bench.rollXml); });
        p.setSlotRef (0, "f:50");
        p.setSlotRef (1, "f:12");
        bench.counter = 0;
        runMessagesUntil (Clock::now() + std::chrono::milliseconds (500));

        const auto length = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
        player.beginPhase();
        runMessagesUntil (Clock::now() + length);
        int dropped = 0;
        auto log = player.endPhase (dropped);
        const auto quiet = summarise (log, dropped);

        player.beginPhase();
        const auto end = Clock::now() + length;
        auto next = Clock::now();
        double longestAction = 0.0;
        while (Clock::now() < end)
        {
            const auto before = Clock::now();
            act();
            player.actionDone();
            longestAction = std::max (longestAction, msBetween (before, Clock::now()));
            ++bench.counter;
            next += std::chrono::milliseconds (everyMs);
            runMessagesUntil (next);
        }
        log = player.endPhase (dropped);
        bench.editor.reset();
        const auto busy = summarise (log, dropped);

        // Quiet phase, then acting phase, side by side.
        const auto firstAfter = medianOf (busy.firstAfter);
        std::printf ("%-12s %4d %3d×  late %d/%d → %d/%d  never rendered %d → %d  longest %.2f → %.2f ms  "
                     "lock waited ≤ %.2f ms  first after %.3f ms, steady %.3f (%.1f×)  action ≤ %.0f ms\n",
                     name.c_str(), blockSize, bench.counter, quiet.late, quiet.blocks, busy.late, busy.blocks,
                     quiet.dropped, busy.dropped, (double) quiet.longest, (double) busy.longest,
                     (double) busy.longestWait, (double) firstAfter, (double) quiet.median,
                     quiet.median > 0.0f ? (double) (firstAfter / quiet.median) : 0.0, longestAction);
        std::fflush (stdout);
    }

    player.stop();
    std::printf ("audio thread at %s priority\n",
                 player.realTimePriority.load() ? "real-time (SCHED_FIFO)" : "ordinary");
    return 0;
}
