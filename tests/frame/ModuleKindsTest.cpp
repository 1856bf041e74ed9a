// The kind table as the editor's drawer and panels and the case read it, and
// the pool's key look-ups built from it.

#include <frame/ModuleKinds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace velunk;

// Kinds with a drawer position of 0 or more are the drawer's entries, sorted by that position
// rather than by table order. prg, with -1, is kept out.
TEST (ModuleKinds, TheDrawerOffersEveryKindButTheFlightComputerInItsOwnOrder)
{
    std::vector<const ModuleKind*> drawer;
    for (const auto& kind : kinds::table)
        if (kind.drawerPosition >= 0)
            drawer.push_back (&kind);
    std::sort (drawer.begin(), drawer.end(), [] (auto* a, auto* b) { return a->drawerPosition < b->drawerPosition; });

    const char* const expected[][3] = {
        { "midi", "TRANSLATOR", "MIDI TO CONTROL VOLTAGE" },
        { "kbd", "CONTACT PLATE", "CAPACITIVE TOUCH KEYS" },
        { "osc", "WAVEFORM REACTOR", "DUAL FOLDING OSCILLATOR" },
        { "env", "THRUSTER ARRAY", "FOUR INDEPENDENT ENVELOPES" },
        { "lpg", "IRIS GATE", "FOUR OPTOCOUPLER GATES" },
        { "flt", "PRISM", "TRIPLE MORPHING FILTER" },
        { "seq", "FLIGHT PATH", "16-STAGE SEQUENCER" },
        { "rot", "ORBIT", "TWELVE-STAGE CIRCULAR SEQUENCER" },
        { "spc", "SPECTRA", "SIXTEEN-BAND FILTER BANK" },
        { "dly", "TIME RIFT", "DELAY" },
        { "rev", "VOID CHAMBER", "REVERB" },
        { "sou", "UNCERTAINTY DRIVE", "NOISE + RANDOM VOLTAGES" },
        { "pen", "PULSAR", "CLOCK + RATCHET" },
        { "mm", "UTILITY BAY", "FOUR SWAPPABLE BAYS" },
        { "mix", "CONFLUX", "MIXER + PREAMP" },
        { "rtr", "VECTOR FIELD", "QUAD SPATIAL ROUTER" },
        { "loop", "MEMORY CORE", "LOOP RECORDER" },
        { "tws", "WARP CORE", "WAVEFOLDING OSCILLATOR" },
        { "shf", "DOPPLER", "FREQUENCY SHIFTER" },
        { "out", "THE BRIDGE", "OUTPUT + MASTER" },
    };
    ASSERT_EQ (drawer.size(), std::size (expected));
    for (size_t i = 0; i < drawer.size(); ++i)
    {
        EXPECT_STREQ (drawer[i]->code, expected[i][0]);
        EXPECT_STREQ (drawer[i]->title, expected[i][1]);
        EXPECT_STREQ (drawer[i]->subtitle, expected[i][2]);
    }
    EXPECT_EQ (kinds::get ("prg").drawerPosition, -1);
}

// forEachInstance walks the pool's 386 instances in index order, passing each one's kind, its
// number n within the kind and its key. firstIndex plus n equalling the index means each kind's
// instances sit together, and every look-up must invert the others.
TEST (ModuleKinds, KeysAndGraphIndicesAnswerEachOther)
{
    EXPECT_EQ (kinds::poolSize(), 386);
    int count = 0;
    kinds::forEachInstance (
        [&count] (const ModuleKind& kind, int n, const juce::String& key, int index)
        {
            EXPECT_EQ (index, count++);
            EXPECT_EQ (kinds::indexOfKey (key), index) << key;
            EXPECT_EQ (kinds::keyAt (index), key);
            EXPECT_EQ (kinds::kindAt (index), &kind) << key;
            EXPECT_EQ (kinds::firstIndex (kind) + n, index) << key;
            EXPECT_EQ (kinds::codeOfKey (key), juce::String (kind.code)) << key;
        });
    EXPECT_EQ (count, 386);

    // Indices outside 0 to 385 give an empty key or a null kind, and seq1 is not a key in the
    // pool.
    EXPECT_EQ (kinds::keyAt (-1), "");
    EXPECT_EQ (kinds::keyAt (386), "");
    EXPECT_EQ (kinds::kindAt (386), nullptr);
    EXPECT_EQ (kinds::indexOfKey ("seq1"), -1);

    // The owner is the pool key in front of the dot, so seq2A.s3 belongs to seq2, not seq2A. An id
    // with no dot has no owner.
    EXPECT_EQ (kinds::ownerOfParameter ("osc10.coarse"), "osc10");
    EXPECT_EQ (kinds::ownerOfParameter ("seq2A.s3"), "seq2");
    EXPECT_EQ (kinds::ownerOfParameter ("osc1"), "");
}
