/*
 * Turns jack and plug gestures into cable edits and keeps the overlay's drawn cables in step with
 * the processor's cable list. A drag keeps its state in dragFrom (the moving end), dragOther (the
 * jack that stays, or null for a new cable) and dragCable (the cable being moved, if any).
 * beginCableDrag sets these, jackDragMove moves the loose end, and finishCableDrag turns the drop
 * into one patch change and then clears them. updateCableDragTargets reads the same state to mark
 * drop targets and ask the advisor for suggestions. refreshCables rebuilds the drawn list and
 * repaints only what moved.
 */
#include "editor/PluginEditor.h"

#include "editor/PatchAdvisor.h"
#include "look/Palette.h"

#include <algorithm>
#include <map>

// The cable host: gestures on jacks and on drawn plugs become cable edits,
// each handed to the processor as one recorded patch change; and the list of
// drawn cables, rebuilt from the processor's cable list.

namespace
{
using velunk::Jack;

// The most suggestions advise is asked for in one drag.
constexpr int maxSuggestions = 3;
constexpr float stackRaise = 3.0f; // each further cable end at one jack sits this much higher
const juce::Colour audioDragColour { 0xFF9A9AA2 };
const juce::Colour controlDragColour { 0xFFCF8A3B };

// Any direction other than input maps to input.
Jack::Dir opposite (Jack::Dir dir)
{
    return dir == Jack::input ? Jack::output : Jack::input;
}

// The jack and every component above it are visible (a hidden panel, or the
// closed Flight Computer column, hides its jacks).
bool visibleWithAncestors (const juce::Component& component)
{
    // Walks parent by parent to the top; the first hidden one decides.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

juce::Colour dragColourFor (velunk::Port::Kind kind)
{
    switch (kind)
    {
        case velunk::Port::pulse:
            return velunk::colours::jackOrange;
        case velunk::Port::audio:
            return audioDragColour;
        case velunk::Port::cv:
            return controlDragColour;
    }
    // Reached only for a kind value outside the three cases above.
    return controlDragColour;
}
} // namespace

// Depth-first, so jacks nested inside jacks are found too; it appends without clearing, so callers
// clear the list first.
void velunk::collectJacks (juce::Component& root, std::vector<Jack*>& out)
{
    for (auto* child : root.getChildren())
    {
        if (auto* jack = dynamic_cast<Jack*> (child))
            out.push_back (jack);
        collectJacks (*child, out);
    }
}

juce::Point<float> VelunkEditor::plugPointOf (const velunk::Jack& jack) const
{
    // Moves the plug point from the jack's own coordinates into content's, where the overlay keeps
    // its drag and cable points.
    return content.getLocalPoint (&jack, jack.plugPoint());
}

void VelunkEditor::installOverlayCallbacks()
{
    // The grabbed end becomes the moving one and the opposite jack stays fixed; if either jack is
    // not found, no drag starts.
    overlay.onGrabEnd = [this] (velunk::Cable cable, bool sourceEnd)
    {
        auto* out = findJack (cable.srcModule, cable.srcPort, Jack::output);
        auto* in = findJack (cable.dstModule, cable.dstPort, Jack::input);
        if (out == nullptr || in == nullptr)
            return;
        if (sourceEnd)
            beginCableDrag (out, in, cable);
        else
            beginCableDrag (in, out, cable);
    };
    // Pulling a new cable from an existing plug starts a fresh drag from that plug's jack.
    overlay.onGrabNewCable = [this] (velunk::Cable cable, bool sourceEnd)
    {
        auto* jack = sourceEnd ? findJack (cable.srcModule, cable.srcPort, Jack::output)
                               : findJack (cable.dstModule, cable.dstPort, Jack::input);
        if (jack != nullptr)
            jackDragStart (jack);
    };
    overlay.onDragMove = [this] (juce::Point<int> p) { jackDragMove (p); };
    overlay.onDragEnd = [this] (juce::Point<int> p) { jackDragEnd (p); };
    overlay.onRemoveCable = [this] (velunk::Cable cable) { deleteCable (cable); };
    overlay.onSelectCable = [this] (velunk::Cable) { overlay.repaint(); };
}

void VelunkEditor::jackDragStart (velunk::Jack* jack)
{
    beginCableDrag (jack, nullptr, std::nullopt);
}

void VelunkEditor::jackDragMove (juce::Point<int> screenPos)
{
    // Moves that arrive without a drag are ignored.
    if (dragFrom == nullptr)
        return;

    const auto before = velunk::CableOverlay::cableBox (overlay.dragFixed, overlay.dragLoose);
    overlay.dragLoose = content.getLocalPoint (nullptr, screenPos.toFloat());
    const auto after = velunk::CableOverlay::cableBox (overlay.dragFixed, overlay.dragLoose);
    // The union erases the curve where it was and draws it where it is, in a single repaint.
    overlay.repaint (before.getUnion (after));

    // The suggestion panel steps aside from where the pointer goes: its old
    // place and its new one are repainted, each alone.
    for (const auto& area : overlay.texts.place (overlayTextsRoom(), overlay.dragLoose, overlay.dragFixed))
        overlay.repaint (area);
}

void VelunkEditor::jackDragEnd (juce::Point<int> screenPos)
{
    if (dragFrom != nullptr)
        finishCableDrag (screenPos);
}

void VelunkEditor::jackRightClicked (velunk::Jack* jack)
{
    // The plain values are copied out so the change does not keep the jack pointer.
    const int module = jack->module, port = jack->port;
    const bool isInput = jack->dir == Jack::input;
    processor.performPatchChange ([this, module, port, isInput]
                                  { processor.removeLastCableAtAndPersist (module, port, isInput); });
    updateHistoryButtons();
}

void VelunkEditor::beginCableDrag (velunk::Jack* from, velunk::Jack* other, std::optional<velunk::Cable> cable)
{
    dragFrom = from;
    dragOther = other;
    dragCable = cable;

    overlay.dragging = true;
    // A new cable starts with both ends on the same plug, so it has zero length until the pointer
    // moves.
    overlay.dragFixed = plugPointOf (other != nullptr ? *other : *from);
    overlay.dragLoose = plugPointOf (*from);
    overlay.dragColour = dragColourFor (from->kind);

    updateCableDragTargets();
    overlay.repaint();
}

void VelunkEditor::finishCableDrag (juce::Point<int> screenPos)
{
    overlay.dragging = false;

    // A moved end must land on a jack of its own direction, which it replaces; a new cable needs
    // the opposite one. For example, when the input end of a cable is dragged, dragFrom is an
    // input and only inputs count.
    const auto wanted = dragOther != nullptr ? dragFrom->dir : opposite (dragFrom->dir);
    if (auto* target = jackAtScreen (screenPos, wanted))
    {
        // The kinds are checked against the end that stays.
        const auto* ref = dragOther != nullptr ? dragOther : dragFrom;
        if (kindsCompatible (ref->kind, target->kind))
        {
            // Whichever end is the output becomes the source, so the cable always runs from an
            // output to an input.
            const auto* out = target->dir == Jack::output ? target : ref;
            const auto* in = target->dir == Jack::output ? ref : target;
            const velunk::Cable cable { out->module, out->port, in->module, in->port };
            // Copied because dragCable is reset below, before the change might run.
            const auto grabbed = dragCable;
            processor.performPatchChange (
                [this, cable, grabbed]
                {
                    if (grabbed.has_value())
                        processor.moveCableAndPersist (*grabbed, cable);
                    else
                        processor.addCableAndPersist (cable);
                });
            updateHistoryButtons();
        }
    }
    else if (dragCable.has_value() && jackAtScreen (screenPos, opposite (wanted)) == nullptr)
    {
        // A grabbed end let go in empty space unplugs its cable; over a jack
        // of the other direction the cable stays as it was.
        const auto grabbed = *dragCable;
        processor.performPatchChange ([this, grabbed] { processor.removeCableAndPersist (grabbed); });
        updateHistoryButtons();
    }

    // Cleared before updateCableDragTargets, which then empties the targets and the suggestion
    // panel.
    dragFrom = nullptr;
    dragOther = nullptr;
    dragCable.reset();
    updateCableDragTargets();
    overlay.repaint();
}

void VelunkEditor::updateCableDragTargets()
{
    overlay.targets.clear();
    // HINTS' panel shows what the advisor finds for the drag, and none
    // without one.
    std::vector<velunk::OverlayTexts::Suggestion> suggestions;
    // Hands the collected suggestions to the panel; each path calls this exactly once.
    const auto suggest = [&]
    { overlay.texts.place (overlayTextsRoom(), overlay.dragLoose, overlay.dragFixed, std::move (suggestions)); };
    if (dragFrom == nullptr)
    {
        suggest();
        return;
    }

    const auto* ref = dragOther != nullptr ? dragOther : dragFrom;
    const auto wanted = dragOther != nullptr ? dragFrom->dir : opposite (dragFrom->dir);
    // Copied once, so every candidate is checked against the same list.
    const auto cables = processor.graph.copyCables();
    const auto& modules = processor.graph.modules;
    const int moduleCount = (int) modules.size();

    std::vector<velunk::advisor::End> candidates;
    for (auto* jack : jacks)
    {
        if (jack == nullptr || jack->dir != wanted || ! visibleWithAncestors (*jack))
            continue;

        const auto* src = wanted == Jack::output ? jack : ref;
        const auto* dst = wanted == Jack::input ? jack : ref;
        const velunk::Cable cable { src->module, src->port, dst->module, dst->port };

        // Indices outside the graph make the target invalid before any module is read.
        bool valid = src->module >= 0 && src->module < moduleCount && dst->module >= 0 && dst->module < moduleCount;
        if (valid)
        {
            const auto& outputs = modules[(size_t) src->module]->outputs;
            const auto& inputs = modules[(size_t) dst->module]->inputs;
            valid = src->port >= 0 && src->port < (int) outputs.size() && dst->port >= 0
                 && dst->port < (int) inputs.size()
                 && kindsCompatible (outputs[(size_t) src->port].kind, inputs[(size_t) dst->port].kind);
        }
        // The grabbed cable itself may land where it is.
        if (valid && ! (dragCable.has_value() && *dragCable == cable))
            valid = std::find (cables.begin(), cables.end(), cable) == cables.end();

        // Every visible jack of the wanted direction gets a mark and is passed to the advisor,
        // whether valid or not; only the mark records validity.
        overlay.targets.push_back ({ plugPointOf (*jack), valid, false });
        candidates.push_back ({ jack->module, jack->port, jack->dir == Jack::input });
    }

    // The advisor runs only while HINTS is on; otherwise the panel is given no suggestions.
    if (hintsButton.getToggleState())
    {
        const velunk::advisor::KeyOf keyOf = [this] (int index) { return processor.keyForIndex (index); };
        const velunk::advisor::End from { ref->module, ref->port, ref->dir == Jack::input };
        for (const auto& s : velunk::advisor::advise (processor.graph, keyOf, from, candidates, maxSuggestions))
        {
            // Suggestions with no matching jack are skipped.
            auto* jack = findJack (s.end.module, s.end.port, wanted);
            if (jack == nullptr)
                continue;

            juce::String title;
            // The first pool entry on the jack's module gives the title; with none, the title
            // stays empty.
            for (const auto& entry : pool)
            {
                if (entry.graphIndex == jack->module)
                {
                    title = entry.title;
                    break;
                }
            }

            const auto at = plugPointOf (*jack);
            suggestions.push_back ({ at, title + " " + jack->label, s.text });
            // Marks keep positions rather than jacks, so the match is made by position to within
            // half a pixel.
            for (auto& mark : overlay.targets)
                if (mark.position.getDistanceFrom (at) < 0.5f)
                    mark.suggested = true;
        }
    }

    suggest();
}

bool VelunkEditor::kindsCompatible (velunk::Port::Kind a, velunk::Port::Kind b)
{
    return velunk::portKindsCompatible (a, b);
}

velunk::Jack* VelunkEditor::findJack (int module, int port, velunk::Jack::Dir dir) const
{
    // Linear search that returns the first jack matching module, port and direction.
    for (auto* jack : jacks)
        if (jack->module == module && jack->port == port && jack->dir == dir)
            return jack;
    return nullptr;
}

velunk::Jack* VelunkEditor::jackAtScreen (juce::Point<int> screenPos, velunk::Jack::Dir dir) const
{
    // isShowing leaves out jacks on hidden panels; the first hit in list order wins.
    for (auto* jack : jacks)
        if (jack->dir == dir && jack->isShowing() && jack->getScreenBounds().contains (screenPos))
            return jack;
    return nullptr;
}

void VelunkEditor::deleteCable (const velunk::Cable& cable)
{
    // Copied so the change owns its cable, whatever the caller's reference points to.
    const auto gone = cable;
    processor.performPatchChange ([this, gone] { processor.removeCableAndPersist (gone); });
    // All -1 leaves no cable hovered, since the one under the pointer is gone.
    overlay.hovered = { -1, -1, -1, -1 };
    updateHistoryButtons();
}

void VelunkEditor::refreshCables()
{
    // The old list is kept so it can be compared with the new one below.
    auto before = std::move (overlay.drawn);
    overlay.drawn.clear();
    const auto cables = processor.graph.copyCables();

    // Cable ends already placed at a jack: each further one sits a little higher.
    std::map<const Jack*, int> stacked;
    for (size_t i = 0; i < cables.size(); ++i)
    {
        const auto& c = cables[i];
        auto* out = findJack (c.srcModule, c.srcPort, Jack::output);
        auto* in = findJack (c.dstModule, c.dstPort, Jack::input);
        if (out == nullptr || in == nullptr || ! visibleWithAncestors (*out) || ! visibleWithAncestors (*in))
            continue;

        velunk::CableOverlay::DrawnCable d;
        // Keeps the position in the processor's list even when hidden cables are skipped, because
        // the meters are indexed by that position.
        d.index = (int) i;
        d.audio = out->kind == velunk::Port::audio;
        d.pulse = out->kind == velunk::Port::pulse;
        // Seeded with the current count so pulses from before the rebuild start no sparks; only
        // the first meteredCables cables have counters.
        if (d.pulse && i < (size_t) velunk::PatchGraph::meteredCables)
            d.lastPulseCount = processor.graph.trigCount[i].load (std::memory_order_relaxed);
        // Each end already placed at a jack lifts the next one: the first sits on the plug, the
        // second 3 units higher and the third 6.
        d.a = plugPointOf (*out).translated (0.0f, -stackRaise * (float) stacked[out]++);
        d.b = plugPointOf (*in).translated (0.0f, -stackRaise * (float) stacked[in]++);
        d.colour = velunk::CableOverlay::cableColour (c);
        d.cable = c;
        overlay.drawn.push_back (std::move (d));
    }

    // Layouts and patch changes rebuild the list often without moving a
    // cable: only cables that came, went or moved are repainted.
    juce::RectangleList<int> changed;
    // Only the ends and the colour matter here; a cable whose index changed but looks the same is
    // not repainted.
    const auto sameLook = [] (const velunk::CableOverlay::DrawnCable& x, const velunk::CableOverlay::DrawnCable& y)
    { return x.a == y.a && x.b == y.b && x.colour == y.colour; };
    for (const auto& d : before)
        if (std::none_of (overlay.drawn.begin(), overlay.drawn.end(), [&] (const auto& n) { return sameLook (d, n); }))
            changed.add (velunk::CableOverlay::cableBox (d.a, d.b));
    for (const auto& d : overlay.drawn)
        if (std::none_of (before.begin(), before.end(), [&] (const auto& o) { return sameLook (d, o); }))
            changed.add (velunk::CableOverlay::cableBox (d.a, d.b));
    // A single repaint covers the bounding box of every changed cable.
    if (! changed.isEmpty())
        overlay.repaint (changed.getBounds());
}
