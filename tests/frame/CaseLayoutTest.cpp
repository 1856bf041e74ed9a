/*
 * Checks how a stored list of key@slot pieces resolves into placements for a case with a given
 * number of slots, how a free slot is found near a wanted one, and which kinds are two slots wide.
 * resolve's output is compared through format, so both the parsing and the written form are
 * pinned.
 */
#include <frame/CaseLayout.h>

#include <gtest/gtest.h>

using namespace velunk;
using caseLayout::Placements;

namespace
{
juce::String show (const Placements& p)
{
    return caseLayout::format (p);
}
} // namespace

TEST (CaseLayout, ResolvesListsAsStored)
{
    struct Row
    {
        const char* list;
        int size;
        const char* expected;
    };
    // Spaces and empty pieces are skipped, and envA, which has no @, takes slot 0, the first free
    // one. An overflowing number reads as the largest int. A slot past the case is kept as stored,
    // as osc1 at 30 in a 24-slot case shows.
    const Row rows[] = {
        { caseLayout::defaultModules(), 24,
          "midi@0,osc1@1,osc2@2,osc3@3,envA@4,envB@5,lpgA@6,lpgB@7,fltA@8,spcA@9,dlyA@11,revA@12,souA@13,out@14,seq@15,kbd@18,rotA@20" },
        { caseLayout::defaultModules(), 12,
          "midi@0,osc1@1,osc2@2,osc3@3,envA@4,envB@5,lpgA@6,lpgB@7,fltA@8,spcA@9,dlyA@11,revA@12,souA@12,out@12,seq@12,kbd@12,rotA@12" },
        { "seq@5,osc1@0,osc2@0", 12, "seq@0,osc1@2,osc2@3" },
        { "osc1@30", 24, "osc1@30" },
        { " osc1 @ 2 ,, envA", 6, "osc1@2,envA@0" },
        { "osc1@-3,osc2@abc", 6, "osc1@0,osc2@1" }, // negative is no slot; text reads as 0 (taken)
        { "seq,seq2", 1, "seq@1,seq2@1" },          // wider than the case
        { "osc1,osc2", 0, "osc1@0,osc2@0" },
        { "zz@3,osc1", 6, "zz@3,osc1@0" }, // unknown keys still take slots
        { "osc1@2147483647,osc2@99999999999999", 24, "osc1@2147483647,osc2@2147483647" },
    };
    for (auto& r : rows)
        EXPECT_EQ (show (caseLayout::resolve (r.list, r.size)), juce::String (r.expected)) << r.list << " / " << r.size;
}

TEST (CaseLayout, HugeSizesStayBounded)
{
    // A case of two billion slots must still resolve to just the two pieces, with seq's stored
    // slot left as it is.
    auto p = caseLayout::resolve ("osc1,seq@2000000", 2000000000);
    ASSERT_EQ (p.size(), 2u);
    EXPECT_EQ (p[0].second, 0);
    EXPECT_EQ (p[1].second, 2000000);
}

TEST (CaseLayout, PlacingSearchesOutwardsPreferringLaterSlots)
{
    struct Row
    {
        const char* others;
        const char* key;
        int slot;
        int size;
        int expected;
    };
    // In the first row, 8, 7 and 9 are taken, so 6 and 10 are both two away from 8, and the later
    // one, 10, wins. A wanted slot outside the case is pulled to its nearest end, 0 or 23.
    const Row rows[] = {
        { "a@0,b@1,c@2,d@3,e@4,f@5,x@7,y@8,z@9", "envC", 8, 24, 10 },
        { "", "seq", 5, 24, 4 },
        { "", "osc1", -4, 24, 0 },
        { "", "osc1", 400, 24, 23 },
        { "seq@4", "seq2", 5, 12, 6 },
    };
    for (auto& r : rows)
    {
        auto found = caseLayout::findSlotNear (caseLayout::resolve (r.others, r.size), r.key, r.slot, r.size);
        ASSERT_TRUE (found.has_value()) << r.key;
        EXPECT_EQ (*found, r.expected) << r.key << " near " << r.slot;
    }

    // No slot is found in a zero-slot case, or when six keys fill all six slots.
    EXPECT_FALSE (caseLayout::findSlotNear ({}, "osc1", 0, 0).has_value());
    EXPECT_FALSE (caseLayout::findSlotNear (caseLayout::resolve ("a,b,c,d,e,f", 6), "osc1", 2, 6).has_value());
}

TEST (CaseLayout, WidthsByKind)
{
    // Width depends only on the kind code, not on the key's trailing mark; an empty key takes one
    // slot.
    for (auto* wide : { "seq", "seq12", "kbd2", "rotA", "spcL", "rtrB", "loopA" })
        EXPECT_EQ (caseLayout::moduleWidth (wide), 2) << wide;
    for (auto* narrow : { "osc1", "midi", "out", "prgA", "mmX", "" })
        EXPECT_EQ (caseLayout::moduleWidth (narrow), 1) << narrow;
}
