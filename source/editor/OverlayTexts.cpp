/*
 * Places and draws the cable overlay's two texts in case coordinates: HINTS' panel of suggested
 * patch points, and the label and slot mark of a dragged module. The free functions hold the
 * layout rule, and OverlayTexts calls them at each drag step through its two place overloads. Each
 * place overload keeps the result as state and returns the old and new areas to repaint. draw then
 * renders that state. Each box is stored at its grown size, laid out at framework size, and drawn
 * scaled up about its top-left corner, so drawing and hit areas agree.
 */
#include "editor/OverlayTexts.h"

#include "editor/CaseGeometry.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"

#include <cmath>

// The overlay's texts: where HINTS' panel and the module-drag label lie,
// and how they are drawn.

namespace velunk::overlayTexts
{

juce::Rectangle<float> PanelShape::in (juce::Rectangle<float> room, Corner corner) const
{
    // Size and margin grow, but the clamps to the room's left and top do not. In a room narrower
    // than the panel, a right corner is pushed back to the room's left edge: for a room 0..400
    // wide at growth 1, 400-14-520 = -134 becomes x = 0, so the title stays in view.
    const float w = size.x * growth, h = size.y * growth, margin = panelMargin * growth;
    const bool right = corner == Corner::lowerRight || corner == Corner::upperRight;
    const bool upper = corner == Corner::upperLeft || corner == Corner::upperRight;
    const float x = juce::jmax (room.getX(), right ? room.getRight() - margin - w : room.getX() + margin);
    const float y = juce::jmax (room.getY(), upper ? room.getY() + margin : room.getBottom() - margin - h);
    return { x, y, w, h };
}

PanelShape shapeIn (juce::Rectangle<float> room, float growth, juce::Point<float> compactSize)
{
    // Two of it with the reach of the jack under the pointer to either side
    // between them: a pointer anywhere is clear of one corner or another.
    const auto leavesSight = [room, growth] (juce::Point<float> size)
    {
        // jackReach is not multiplied by growth because the jack is measured at case size. At
        // growth 1 the whole panel needs a room 2*(520+14)+80 = 1148 wide or 2*(204+14)+80 = 516
        // tall.
        return 2.0f * (size.x + panelMargin) * growth + 2.0f * jackReach <= room.getWidth()
            || 2.0f * (size.y + panelMargin) * growth + 2.0f * jackReach <= room.getHeight();
    };
    const juce::Point<float> whole { panelWidth, panelHeight };
    if (leavesSight (whole))
        return { whole, false, growth };
    if (leavesSight (compactSize))
        return { compactSize, true, growth };
    // How many times the compact panel and its margins fit the room. The clamp keeps growth
    // between min(1, growth) and growth. At growth 2, holds 1.4 gives 1.4 and holds 0.5 gives 1,
    // so the panel can overflow the room rather than shrink below case size.
    const float holds = juce::jmin (room.getWidth() / (compactSize.x + 2.0f * panelMargin),
                                    room.getHeight() / (compactSize.y + 2.0f * panelMargin));
    return { compactSize, true, juce::jlimit (juce::jmin (1.0f, growth), growth, holds) };
}

bool reaches (juce::Rectangle<float> box, juce::Point<float> pointer, const std::vector<juce::Point<float>>& suggested)
{
    // This checks the jack under the pointer. The loop below checks a suggested jack near the
    // pointer whose mark lies under the box, since the user is aiming at it.
    if (box.expanded (jackReach).contains (pointer))
        return true;
    for (const auto& s : suggested)
        if (s.getDistanceFrom (pointer) <= jackReach && box.expanded (markReach).contains (s))
            return true;
    return false;
}

Corner cornerFor (std::optional<Corner> corner, const PanelShape& shape, juce::Rectangle<float> room,
                  juce::Point<float> pointer, juce::Point<float> fixedEnd,
                  const std::vector<juce::Point<float>>& suggested)
{
    // What a corner covers of what the user must see besides the pointer:
    // every suggested jack's mark outweighs the plug at the fixed end.
    const auto covers = [&] (Corner c)
    {
        const auto box = shape.in (room, c);
        // The weights let one covered suggestion (10) outweigh the fixed end (1). A corner
        // covering only the plug beats a corner covering one mark.
        int cost = box.expanded (plugReach).contains (fixedEnd) ? 1 : 0;
        for (const auto& s : suggested)
            cost += box.expanded (markReach).contains (s) ? 10 : 0;
        return cost;
    };

    if (! corner.has_value())
    {
        // Before the panel is placed, a covered pointer adds 100, so it outweighs every suggestion
        // mark up to nine. The strict < keeps the earliest corner in `corners` among equals, which
        // is the lower left.
        const auto cost = [&] (Corner c)
        { return (shape.in (room, c).expanded (jackReach).contains (pointer) ? 100 : 0) + covers (c); };
        auto best = corners.front();
        for (const auto c : corners)
            if (cost (c) < cost (best))
                best = c;
        return best;
    }

    // A placed panel the pointer has not reached stays put, whatever the costs of other corners,
    // so it does not jump as the pointer passes.
    if (! reaches (shape.in (room, *corner), pointer, suggested))
        return *corner;
    const auto away = [&] (Corner c)
    {
        const auto box = shape.in (room, c);
        // Distance from the pointer to the nearest point of the box: zero when the pointer is
        // inside it.
        return box.getConstrainedPoint (pointer).getDistanceFrom (pointer);
    };
    auto best = *corner;
    for (const auto c : corners)
    {
        if (c == *corner || reaches (shape.in (room, c), pointer, suggested))
            continue;
        // The first clear corner always replaces the kept one. Later ones win on fewer covered
        // items, then on lying farther from the pointer. If no corner is clear, best stays the
        // current corner.
        if (best == *corner || covers (c) < covers (best) || (covers (c) == covers (best) && away (c) > away (best)))
            best = c;
    }
    return best;
}

juce::Rectangle<float> labelBox (juce::Point<float> pointer, int width, float growth, juce::Rectangle<float> room)
{
    // An empty room imposes no limit, so the label takes the full growth unshifted.
    if (room.isEmpty())
        return caseGeometry::ghostBox (pointer, width, growth);
    const auto atCaseSize = caseGeometry::ghostBox ({}, width);
    const float holds = juce::jmin (room.getWidth() / atCaseSize.getWidth(), room.getHeight() / atCaseSize.getHeight());
    const auto box = caseGeometry::ghostBox (pointer, width, juce::jlimit (juce::jmin (1.0f, growth), growth, holds));
    // The min pulls the box in from the right and bottom edges. The max then puts a box wider or
    // taller than the room at the room's left or top.
    const float x = juce::jmax (room.getX(), juce::jmin (box.getX(), room.getRight() - box.getWidth()));
    const float y = juce::jmax (room.getY(), juce::jmin (box.getY(), room.getBottom() - box.getHeight()));
    return box.withPosition (x, y);
}

float labelGrowth (juce::Rectangle<float> box)
{
    // Growth is read from height alone, against a one-slot box at case size. An empty box counts
    // as 1, which keeps labelLaidOut from dividing by zero.
    const float atCaseSize = caseGeometry::ghostBox ({}, 1).getHeight();
    return box.getHeight() > 0.0f ? box.getHeight() / atCaseSize : 1.0f;
}

} // namespace velunk::overlayTexts

namespace velunk
{

namespace
{
const juce::Colour suggestionBack { 0xFF15151A };
const juce::Colour suggestionText { 0xFFEEEEF3 };
const juce::String suggestionTitle { "Suggested patch points" };

// compactSize measures with these same fonts and title, so the compact panel's width matches what
// drawPanel draws.
juce::Font titleFont()
{
    return uiFont (12.0f, juce::Font::bold);
}

juce::Font labelFont()
{
    return uiFont (11.0f, juce::Font::bold);
}

// What is drawn while it lives is laid out at the framework's size and
// drawn `growth` times that about `corner`, the text's upper left corner.
class Grown
{
public:
    // saved is constructed before the body, so the scale added here is undone when the Grown
    // object is destroyed. Growth 1 adds no transform.
    Grown (juce::Graphics& g, juce::Point<float> corner, float growth) : saved (g)
    {
        if (growth != 1.0f)
            g.addTransform (juce::AffineTransform::scale (growth, growth, corner.x, corner.y));
    }

private:
    juce::Graphics::ScopedSaveState saved;
};

// A text's box with the outline stroked on its edge, and the outline's
// antialiasing, at its growth.
juce::Rectangle<int> outlined (juce::Rectangle<float> box, float growth)
{
    // 2 units on each side covers the outline stroke and its antialiasing. The margin is scaled by
    // growth because the outline is drawn grown.
    return box.expanded (2.0f * growth).getSmallestIntegerContainer();
}
} // namespace

juce::RectangleList<int> OverlayTexts::place (Room room, juce::Point<float> pointer, juce::Point<float> fixedEnd,
                                              std::optional<std::vector<Suggestion>> suggestions)
{
    // Without new suggestions, the panel keeps the ones it had.
    if (suggestions.has_value())
        panel.suggestions = std::move (*suggestions);
    const auto before = panel.bounds;
    // The area covered before this step, taken before bounds change.
    auto moved = panelReach();
    if (panel.suggestions.empty())
    {
        // Forgetting the corner makes the next drag choose one afresh through cornerFor's unplaced
        // branch.
        panel.corner.reset();
        panel.bounds = {};
    }
    else
    {
        // The shape is recomputed on every step, since the room and its growth may have changed
        // since the last one.
        panel.shape = overlayTexts::shapeIn (room.area, room.growth, compactSize());
        std::vector<juce::Point<float>> suggested;
        for (const auto& s : panel.suggestions)
            suggested.push_back (s.position);
        panel.corner = overlayTexts::cornerFor (panel.corner, panel.shape, room.area, pointer, fixedEnd, suggested);
        panel.bounds = panel.shape.in (room.area, *panel.corner);
    }

    // An unchanged box asks for no repaint, so a still pointer costs nothing.
    if (before == panel.bounds)
        return {};
    moved.add (panelReach());
    return moved;
}

juce::RectangleList<int> OverlayTexts::place (Room room, std::optional<ModuleDrag> drag)
{
    // Taken before drag and label are replaced, so the old areas are included.
    auto repaint = moduleReach();
    module.drag = std::move (drag);
    module.label = module.drag.has_value()
                     ? overlayTexts::labelBox (module.drag->pointer, module.drag->width, room.growth, room.area)
                     : juce::Rectangle<float>();
    // What they covered and what they cover now, both: the label may
    // change where it stays.
    for (const auto& area : moduleReach())
        repaint.addWithoutMerging (area);
    return repaint;
}

juce::RectangleList<int> OverlayTexts::reach() const
{
    auto all = panelReach();
    all.add (moduleReach());
    return all;
}

juce::RectangleList<int> OverlayTexts::panelReach() const
{
    juce::RectangleList<int> reach;
    if (! panel.bounds.isEmpty())
        reach.add (outlined (panel.bounds, panel.shape.growth));
    return reach;
}

juce::RectangleList<int> OverlayTexts::moduleReach() const
{
    juce::RectangleList<int> reach;
    if (! module.drag.has_value())
        return reach;
    // The slot mark's outline is stroked 2.5 wide on its edge.
    const auto& slot = module.drag->slot;
    if (slot.getWidth() > 0.0f && slot.getHeight() > 0.0f)
        reach.add (slot.expanded (3.0f).getSmallestIntegerContainer());
    if (! module.label.isEmpty())
        reach.add (outlined (module.label, overlayTexts::labelGrowth (module.label)));
    // Empty when the label box is empty and the slot has no area.
    return reach;
}

juce::Point<float> OverlayTexts::compactSize() const
{
    using namespace overlayTexts;
    float widest = titleFont().getStringWidthFloat (suggestionTitle);
    for (const auto& s : panel.suggestions)
        widest = juce::jmax (widest, labelFont().getStringWidthFloat (s.label));
    // A little to spare, so that no text is cut by a rounding.
    const float width = juce::jmin (panelWidth, std::ceil (widest) + 2.0f * textInset + 4.0f);
    // At least one line, so a panel without suggestions still keeps a row under its title. Three
    // suggestions give 38+17*3+12 = 101 high.
    const auto lines = (float) juce::jmax ((size_t) 1, panel.suggestions.size());
    return { width, rowsTop + compactPitch * lines + rowsFoot };
}

OverlayTexts OverlayTexts::atFrameworkSize() const
{
    auto texts = *this;
    texts.panel.shape.growth = 1.0f;
    // Only a shown panel gets a size. Giving an empty bounds a size would make it non-empty and
    // read as a panel.
    if (! panel.bounds.isEmpty())
        texts.panel.bounds = panelLaidOut();
    texts.module.label = labelLaidOut();
    return texts;
}

juce::Rectangle<float> OverlayTexts::panelLaidOut() const
{
    // The position is kept and the size unscaled. Drawn scaled about that position, it covers
    // bounds exactly.
    return panel.bounds.withSize (panel.shape.size.x, panel.shape.size.y);
}

juce::Rectangle<float> OverlayTexts::labelLaidOut() const
{
    const float growth = overlayTexts::labelGrowth (module.label);
    return module.label.withSize (module.label.getWidth() / growth, module.label.getHeight() / growth);
}

void OverlayTexts::draw (juce::Graphics& g) const
{
    // The panel is drawn first so the module drag's mark and label lie over it.
    if (! panel.bounds.isEmpty())
        drawPanel (g);
    if (module.drag.has_value())
        drawModuleDrag (g);
}

void OverlayTexts::drawPanel (juce::Graphics& g) const
{
    using namespace overlayTexts;
    const auto& shape = panel.shape;
    {
        // Everything in this block is laid out at framework size and scaled about the panel's
        // top-left corner, where bounds lies.
        const Grown grown (g, panel.bounds.getPosition(), shape.growth);
        const auto box = panelLaidOut();
        g.setColour (suggestionBack.withAlpha (0.92f));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (colours::accent.withAlpha (0.8f));
        g.drawRoundedRectangle (box, 6.0f, 1.4f);

        const float left = box.getX(), top = box.getY();
        const float textWidth = box.getWidth() - 2.0f * textInset;
        g.setColour (suggestionText);
        g.setFont (titleFont());
        g.drawText (suggestionTitle, juce::Rectangle<float> (left + textInset, top + textInset, textWidth, 18.0f),
                    juce::Justification::centredLeft, true);

        auto rows = juce::Rectangle<float> (left + textInset, top + rowsTop, textWidth,
                                            box.getHeight() - rowsTop - rowsFoot);
        for (const auto& s : panel.suggestions)
        {
            // Whole rows take up to 50 of what is left. The 204-38-12 = 154 high row area holds
            // three full rows, and later rows get what remains, down to zero.
            const float rowH = shape.compact ? compactPitch : juce::jmin (rows.getHeight(), 50.0f);
            const float labelH = juce::jmin (rowH, 15.0f);
            g.setColour (suggestionText);
            g.setFont (labelFont());
            g.drawText (s.label, rows.withHeight (labelH), juce::Justification::centredLeft, true);

            if (! shape.compact)
            {
                g.setFont (uiFont (10.5f));
                // The explanation sits 2 below its label and keeps 2 free beneath. jmax stops a
                // short row from giving a negative height.
                const auto textArea = juce::Rectangle<float> (rows.getX(), rows.getY() + labelH + 2.0f, rows.getWidth(),
                                                              juce::jmax (0.0f, rowH - labelH - 4.0f))
                                          .toNearestInt();
                g.drawFittedText (s.text, textArea, juce::Justification::topLeft, 2);
            }
            rows.removeFromTop (rowH);
        }
    }

    // The dots on the suggested jacks, at the case's size and over the
    // panel, which keeps clear of them where it can.
    g.setColour (colours::accent);
    for (const auto& s : panel.suggestions)
        g.fillEllipse (s.position.x - 4.0f, s.position.y - 4.0f, 8.0f, 8.0f);
}

void OverlayTexts::drawModuleDrag (juce::Graphics& g) const
{
    const auto& drag = *module.drag;
    // The slot mark is drawn at case size, outside the Grown scope, so it lines up with the slot
    // it marks.
    if (drag.slot.getWidth() > 0.0f && drag.slot.getHeight() > 0.0f)
    {
        g.setColour (colours::accent.withAlpha (0.15f));
        g.fillRoundedRectangle (drag.slot, 4.0f);
        g.setColour (colours::accent);
        g.drawRoundedRectangle (drag.slot, 4.0f, 2.5f);
    }

    const Grown grown (g, module.label.getPosition(), overlayTexts::labelGrowth (module.label));
    const auto box = labelLaidOut();
    // Over the removal place, the label turns red and reads REMOVE instead of the module's name.
    g.setColour (drag.overRemove ? overlayTexts::invalidRed.withAlpha (0.88f) : colours::panel.withAlpha (0.85f));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (drag.overRemove ? juce::Colours::white : colours::text);
    g.drawRoundedRectangle (box, 4.0f, 1.5f);

    g.setFont (uiFont (12.0f, juce::Font::bold));
    g.drawText (drag.overRemove ? juce::String ("REMOVE") : drag.label, box, juce::Justification::centred, true);
}

} // namespace velunk
