#include "panels/DelayAndReverbPanels.h"

#include "modules/TimeRift.h"
#include "modules/VoidChamber.h"

namespace velunk
{

using namespace table;

namespace
{
// The time pair and the division pair share their place; the tempo knob
// fills the gap right of the switches.
const Row riftRows[] = {
    knob (".timeA", "TIME A", { 14, 58, 86, 96 }),
    knob (".timeB", "TIME B", { 104, 58, 86, 96 }),
    knob (".fb", "FEEDBACK", { 196, 52, 86, 90 }),
    knob (".xfeed", "X-FEED", { 14, 214, 64, 84 }),
    knob (".damp", "DAMP", { 82, 214, 64, 84 }),
    knob (".modrate", "RATE", { 150, 214, 64, 84 }),
    knob (".moddepth", "DEPTH", { 218, 214, 64, 84 }),
    knob (".mix", "MIX", { 14, 332, 56, 78 }),
    knob (".divA", "DIV A", { 14, 58, 86, 96 }),
    knob (".divB", "DIV B", { 104, 58, 86, 96 }),
    knob (".tempo", "TEMPO", { 200, 146, 78, 54 }),
    toggle (".sync", "SYNC", { 14, 160, 54, 20 }),
    toggle (".pingpong", "PING-PONG", { 72, 160, 78, 20 }),
    input (ports::dly::in::inA, "IN A", 84, 332),
    input (ports::dly::in::inB, "IN B", 122, 332),
    input (ports::dly::in::tcvA, "CV A", 84, 378),
    input (ports::dly::in::tcvB, "CV B", 122, 378),
    output (ports::dly::out::outA, "OUT A", 206, 332),
    output (ports::dly::out::outB, "OUT B", 244, 332),
    lamp (0, { 167, 331, 22, 22 }),
    lamp (1, { 167, 377, 22, 22 }),
};

const Group riftGroups[] = { { list (riftRows), {} } };

const Section riftSections[] = {
    { { 8, 46, 284, 158 }, "DELAY" },
    { { 8, 204, 284, 110 }, "CHARACTER" },
    { { 8, 322, 284, 104 }, "SIGNAL" },
};

const Legend riftLegends[] = {
    { "TIME CV", { 84, 368, 72, 9 }, 7.5f, juce::Justification::centredLeft },
};

const PanelTable riftTable { list (riftGroups), list (riftSections), list (riftLegends), true };

const Row chamberRows[] = {
    knob (".decay", "DECAY", { 14, 58, 96, 104 }),
    knob (".size", "SIZE", { 118, 62, 76, 96 }),
    knob (".pre", "PRE-DLY", { 200, 62, 76, 96 }),
    knob (".damp", "DAMP", { 14, 224, 70, 82 }),
    knob (".diff", "DIFFUSE", { 88, 224, 70, 82 }),
    knob (".mod", "MOD", { 162, 224, 64, 82 }),
    knob (".mix", "MIX", { 14, 336, 56, 78 }),
    input (ports::rev::in::inL, "IN L", 96, 344),
    input (ports::rev::in::inR, "IN R", 134, 344),
    output (ports::rev::out::outL, "OUT L", 206, 344),
    output (ports::rev::out::outR, "OUT R", 244, 344),
    lamp (0, { 263, 217, 24, 24 }),
};

const Group chamberGroups[] = { { list (chamberRows), {} } };

const Section chamberSections[] = {
    { { 8, 46, 284, 160 }, "SPACE" },
    { { 8, 214, 284, 102 }, "COLOR" },
    { { 8, 326, 284, 100 }, "SIGNAL" },
};

const PanelTable chamberTable { list (chamberGroups), list (chamberSections), {}, true };

// True while a two-state parameter is on; a missing one counts as off.
bool isOn (const juce::RangedAudioParameter* p)
{
    return p != nullptr && p->getValue() > 0.5f;
}

std::unique_ptr<juce::ParameterAttachment> watch (juce::RangedAudioParameter* p, std::function<void()> changed)
{
    if (p == nullptr)
        return nullptr;
    return std::make_unique<juce::ParameterAttachment> (*p, [changed] (float) { changed(); });
}
} // namespace

TimeRiftPanel::TimeRiftPanel (const PanelArgs& args)
    : TablePanel (args, riftTable),
      syncButton (*parts.toggles.at (0)),
      pingPongButton (*parts.toggles.at (1)),
      syncParam (args.parameters.getParameter (args.key + ".sync")),
      pingPongParam (args.parameters.getParameter (args.key + ".pingpong"))
{
    syncButton.onClick = [this] { updateSyncVisibility(); };
    pingPongButton.onClick = [this] { updateSyncVisibility(); };
    syncWatch = watch (syncParam, [this] { updateSyncVisibility(); });
    pingPongWatch = watch (pingPongParam, [this] { updateSyncVisibility(); });
    updateSyncVisibility();
}

TimeRiftPanel::~TimeRiftPanel() = default;

bool TimeRiftPanel::syncOn() const
{
    return isOn (syncParam);
}

bool TimeRiftPanel::pingPongOn() const
{
    return pingPongParam != nullptr ? isOn (pingPongParam) : pingPongButton.getToggleState();
}

void TimeRiftPanel::updateSyncVisibility()
{
    const bool sync = syncOn();
    for (const char* free : { ".timeA", ".timeB" })
        if (auto* k = parts.knob (free))
            k->setVisible (! sync);
    for (const char* synced : { ".divA", ".divB", ".tempo" })
        if (auto* k = parts.knob (synced))
            k->setVisible (sync);
    if (auto* k = parts.knob (".xfeed"))
        k->setVisible (! pingPongOn());
    repaint();
}

std::unique_ptr<PanelBase> createTimeRiftPanel (const PanelArgs& args)
{
    return std::make_unique<TimeRiftPanel> (args);
}

void feedTimeRiftPanel (PanelBase& panel, const Module& module)
{
    feedLamps (panel, static_cast<const TimeRift&> (module).lamps);
}

std::unique_ptr<PanelBase> createVoidChamberPanel (const PanelArgs& args)
{
    return std::make_unique<TablePanel> (args, chamberTable);
}

void feedVoidChamberPanel (PanelBase& panel, const Module& module)
{
    const auto level = static_cast<const VoidChamber&> (module).lamp.load (std::memory_order_relaxed);
    static_cast<TablePanel&> (panel).parts.lamp (0).setLevel (level);
}

} // namespace velunk
