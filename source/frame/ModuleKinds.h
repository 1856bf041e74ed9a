#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string_view>

namespace velunk
{

// How a kind marks its instances in their module keys.
enum class KeyMark
{
    none,            // a single instance, the bare code: "midi", "out"
    number,          // the code and n + 1: "osc1" … "osc24"
    letter,          // the code and 'A' + n: "envA" … "envX"
    numberAfterFirst // the bare code, then n + 1: "seq", "seq2" … "seq12"
};

// One module kind: every fact about it that more than one part of the system
// reads. The pool, the parameter layout, the case, the generator, the presets
// and the editor's pool, drawer and panels all take their kind facts from here.
struct ModuleKind
{
    const char* code;     // "osc": begins every module key and parameter ID of the kind
    const char* name;     // "Waveform Reactor": begins its parameters' display names
    const char* title;    // "WAVEFORM REACTOR": its panel and drawer title
    const char* subtitle; // "DUAL FOLDING OSCILLATOR"
    int instances;        // how many the pool holds
    KeyMark mark;
    int width;          // case slots it takes, 1 or 2
    int flowRank;       // place in the signal flow, sources first; noFlowRank outside it
    int drawerPosition; // place among the drawer's tiles; -1 when the drawer never offers it
};

namespace kinds
{
constexpr int noFlowRank = 99;

// Every kind in pool order: a module's graph index is its place in the
// pool, every instance of the first kind first, so this order is part of
// the run-time addressing and never changes.
inline constexpr ModuleKind table[] = {
    // code, name, title, subtitle, instances, mark, width, flow rank, drawer position
    { "midi", "Translator", "TRANSLATOR", "MIDI TO CONTROL VOLTAGE", 1, KeyMark::none, 1, 0, 0 },
    { "osc", "Waveform Reactor", "WAVEFORM REACTOR", "DUAL FOLDING OSCILLATOR", 24, KeyMark::number, 1, 6, 2 },
    { "env", "Thruster Array", "THRUSTER ARRAY", "FOUR INDEPENDENT ENVELOPES", 24, KeyMark::letter, 1, 11, 3 },
    { "lpg", "Iris Gate", "IRIS GATE", "FOUR OPTOCOUPLER GATES", 24, KeyMark::letter, 1, 12, 4 },
    { "dly", "Time Rift", "TIME RIFT", "DELAY", 24, KeyMark::letter, 1, 14, 9 },
    { "rev", "Void Chamber", "VOID CHAMBER", "REVERB", 24, KeyMark::letter, 1, 15, 10 },
    { "sou", "Uncertainty Drive", "UNCERTAINTY DRIVE", "NOISE + RANDOM VOLTAGES", 24, KeyMark::letter, 1, 5, 11 },
    { "seq", "Flight Path", "FLIGHT PATH", "16-STAGE SEQUENCER", 12, KeyMark::numberAfterFirst, 2, 2, 6 },
    { "kbd", "Contact Plate", "CONTACT PLATE", "CAPACITIVE TOUCH KEYS", 12, KeyMark::numberAfterFirst, 2, 1, 1 },
    { "mix", "Conflux", "CONFLUX", "MIXER + PREAMP", 24, KeyMark::letter, 1, 17, 14 },
    { "rtr", "Vector Field", "VECTOR FIELD", "QUAD SPATIAL ROUTER", 12, KeyMark::letter, 2, 18, 15 },
    { "loop", "Memory Core", "MEMORY CORE", "LOOP RECORDER", 12, KeyMark::letter, 2, 16, 16 },
    { "tws", "Warp Core", "WARP CORE", "WAVEFOLDING OSCILLATOR", 24, KeyMark::letter, 1, 7, 17 },
    { "shf", "Doppler", "DOPPLER", "FREQUENCY SHIFTER", 24, KeyMark::letter, 1, 10, 18 },
    { "flt", "Prism", "PRISM", "TRIPLE MORPHING FILTER", 24, KeyMark::letter, 1, 8, 5 },
    { "pen", "Pulsar", "PULSAR", "CLOCK + RATCHET", 24, KeyMark::letter, 1, 4, 12 },
    { "mm", "Bulkhead", "UTILITY BAY", "FOUR SWAPPABLE BAYS", 24, KeyMark::letter, 1, 13, 13 },
    { "prg", "Flight Computer", "FLIGHT COMPUTER", "8-SLOT PRESET COMPUTER", 24, KeyMark::letter, 1, noFlowRank, -1 },
    { "rot", "Orbit", "ORBIT", "TWELVE-STAGE CIRCULAR SEQUENCER", 12, KeyMark::letter, 2, 3, 7 },
    { "spc", "Spectra", "SPECTRA", "SIXTEEN-BAND FILTER BANK", 12, KeyMark::letter, 2, 9, 8 },
    { "out", "Bridge", "THE BRIDGE", "OUTPUT + MASTER", 1, KeyMark::none, 1, 19, 19 },
};

// The row of a code, or nullptr.
constexpr const ModuleKind* find (std::string_view code) noexcept
{
    for (const auto& kind : table)
        if (code == kind.code)
            return &kind;
    return nullptr;
}

const ModuleKind* find (const juce::String& code) noexcept;

// The row of a code the caller knows to exist (compile-time uses such as array sizes).
constexpr const ModuleKind& get (std::string_view code) noexcept
{
    return *find (code);
}

// The number of instances of a kind the caller knows to exist, as a size (array bounds).
constexpr size_t instanceCount (std::string_view code) noexcept
{
    return (size_t) get (code).instances;
}

// The graph index of instance 0 of a kind.
constexpr int firstIndex (const ModuleKind& kind) noexcept
{
    int index = 0;
    for (const auto& k : table)
    {
        if (&k == &kind)
            break;
        index += k.instances;
    }
    return index;
}

constexpr int poolSize() noexcept
{
    int size = 0;
    for (const auto& k : table)
        size += k.instances;
    return size;
}

// The module key of instance n (from 0) of a kind; n is not checked.
juce::String moduleKey (const ModuleKind& kind, int n);

// The kind code of a module key: the key without its trailing digits and
// capital letters ("seq2" -> "seq", "envA" -> "env", "osc12" -> "osc").
juce::String codeOfKey (const juce::String& key);

// The pool's keys by graph index, and the reverse lookups; what they cannot
// resolve answers -1 or "".
int indexOfKey (const juce::String& key);
juce::String keyAt (int graphIndex);
const ModuleKind* kindAt (int graphIndex) noexcept;

// The longest module key that is a proper prefix of the parameter ID.
juce::String ownerOfParameter (const juce::String& parameterId);

// Calls fn (kind, n, key, graphIndex) for every instance of every kind, in pool order.
template <typename Fn>
void forEachInstance (Fn&& fn)
{
    int index = 0;
    for (const auto& kind : table)
        for (int n = 0; n < kind.instances; ++n)
            fn (kind, n, moduleKey (kind, n), index++);
}
} // namespace kinds

} // namespace velunk
