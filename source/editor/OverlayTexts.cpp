#include "editor/OverlayTexts.h"

#include "editor/CableOverlay.h"
#include "editor/CaseGeometry.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"

#include <cmath>

// The overlay's texts: where HINTS' panel and the module-drag label lie,
// and how the overlay draws them.

namespace velunk::overlayTexts
{

juce::Rectangle<float> PanelShape::in (juce::Rectangle<float> room, int corner) const
{
    const float w = size.x * growth, h = size.y * growth, margin = panelMargin * growth;
    const bool right = corner % 2 == 1, upper = corner >= 2;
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
        return 2.0f * (size.x + panelMargin) * growth + 2.0f * jackReach <= room.getWidth()
            || 2.0f * (size.y + panelMargin) * growth + 2.0f * jackReach <= room.getHeight();
    };
    const juce::Point<float> whole { panelWidth, panelHeight };
    if (leavesSight (whole))
        return { whole, false, growth };
    if (leavesSight (compactSize))
        return { compactSize, true, growth };
    const float holds = juce::jmin (room.getWidth() / (compactSize.x + 2.0f * panelMargin),
                                    room.getHeight() / (compactSize.y + 2.0f * panelMargin));
    return { compactSize, true, juce::jlimit (juce::jmin (1.0f, growth), growth, holds) };
}

bool reaches (juce::Rectangle<float> box, juce::Point<float> pointer, const std::vector<juce::Point<float>>& suggested)
{
    if (box.expanded (jackReach).contains (pointer))
        return true;
    for (const auto& s : suggested)
        if (s.getDistanceFrom (pointer) <= jackReach && box.expanded (markReach).contains (s))
            return true;
    return false;
}

int cornerFor (int corner, const PanelShape& shape, juce::Rectangle<float> room, juce::Point<float> pointer,
               juce::Point<float> fixedEnd, const std::vector<juce::Point<float>>& suggested)
{
    // What a corner covers of what the user must see besides the pointer:
    // every suggested jack's mark outweighs the plug at the fixed end.
    const auto covers = [&] (int c)
    {
        const auto box = shape.in (room, c);
        int cost = box.expanded (plugReach).contains (fixedEnd) ? 1 : 0;
        for (const auto& s : suggested)
            cost += box.expanded (markReach).contains (s) ? 10 : 0;
        return cost;
    };

    if (corner < 0 || corner > 3)
    {
        const auto cost = [&] (int c)
        { return (shape.in (room, c).expanded (jackReach).contains (pointer) ? 100 : 0) + covers (c); };
        int best = 0;
        for (int c = 1; c < 4; ++c)
            if (cost (c) < cost (best))
                best = c;
        return best;
    }

    if (! reaches (shape.in (room, corner), pointer, suggested))
        return corner;
    const auto away = [&] (int c)
    {
        const auto box = shape.in (room, c);
        return box.getConstrainedPoint (pointer).getDistanceFrom (pointer);
    };
    int best = corner;
    for (int c = 0; c < 4; ++c)
    {
        if (c == corner || reaches (shape.in (room, c), pointer, suggested))
            continue;
        if (best == corner || covers (c) < covers (best) || (covers (c) == covers (best) && away (c) > away (best)))
            best = c;
    }
    return best;
}

juce::Rectangle<float> labelBox (juce::Point<float> pointer, int width, float growth, juce::Rectangle<float> room)
{
    if (room.isEmpty())
        return caseGeometry::ghostBox (pointer, width, growth);
    const auto atCaseSize = caseGeometry::ghostBox ({}, width);
    const float holds = juce::jmin (room.getWidth() / atCaseSize.getWidth(), room.getHeight() / atCaseSize.getHeight());
    const auto box = caseGeometry::ghostBox (pointer, width, juce::jlimit (juce::jmin (1.0f, growth), growth, holds));
    const float x = juce::jmax (room.getX(), juce::jmin (box.getX(), room.getRight() - box.getWidth()));
    const float y = juce::jmax (room.getY(), juce::jmin (box.getY(), room.getBottom() - box.getHeight()));
    return box.withPosition (x, y);
}

float labelGrowth (juce::Rectangle<float> box)
{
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

juce::Font titleFont()
{
    return uiFont (12.0f, juce::Font::bold);
}

juce::Font labelFont()
{
    return uiFont (11.0f, juce::Font::bold);
}
} // namespace

juce::Rectangle<float> CableOverlay::shownRoom() const
{
    auto room = getLocalBounds().toFloat();
    if (! shownArea.isEmpty())
        room = room.getIntersection (shownArea);
    return room;
}

juce::Point<float> CableOverlay::compactSuggestionSize() const
{
    using namespace overlayTexts;
    float widest = titleFont().getStringWidthFloat (suggestionTitle);
    for (const auto& s : suggestions)
        widest = juce::jmax (widest, labelFont().getStringWidthFloat (s.label));
    // A little to spare, so that no text is cut by a rounding.
    const float width = juce::jmin (panelWidth, std::ceil (widest) + 2.0f * textInset + 4.0f);
    const auto lines = (float) juce::jmax ((size_t) 1, suggestions.size());
    return { width, rowsTop + compactPitch * lines + rowsFoot };
}

juce::RectangleList<int> CableOverlay::placeSuggestions()
{
    const auto before = suggestionBounds;
    const float grownBefore = suggestionShape.growth;
    if (suggestions.empty())
    {
        suggestionCorner = -1;
        suggestionBounds = {};
    }
    else
    {
        const auto room = shownRoom();
        suggestionShape = overlayTexts::shapeIn (room, readableGrowth, compactSuggestionSize());
        std::vector<juce::Point<float>> suggested;
        for (const auto& s : suggestions)
            suggested.push_back (s.position);
        suggestionCorner = overlayTexts::cornerFor (suggestionCorner, suggestionShape, room, dragLoose, dragFixed,
                                                    suggested);
        suggestionBounds = suggestionShape.in (room, suggestionCorner);
    }

    juce::RectangleList<int> moved;
    if (before == suggestionBounds)
        return moved;
    // Its outline, stroked on its edge, and the outline's antialiasing.
    if (! before.isEmpty())
        moved.add (before.expanded (2.0f * grownBefore).getSmallestIntegerContainer());
    if (! suggestionBounds.isEmpty())
        moved.add (suggestionBounds.expanded (2.0f * suggestionShape.growth).getSmallestIntegerContainer());
    return moved;
}

void CableOverlay::drawSuggestions (juce::Graphics& g) const
{
    if (suggestions.empty())
        return;

    // Laid out at the framework's size from the panel's corner, and drawn
    // grown about that corner where the case is drawn smaller.
    using namespace overlayTexts;
    const auto& shape = suggestionShape;
    const auto at = suggestionBounds.isEmpty() ? shape.in (shownRoom(), 0) : suggestionBounds;
    const float left = at.getX(), top = at.getY();
    {
        juce::Graphics::ScopedSaveState saved (g);
        if (shape.growth != 1.0f)
            g.addTransform (juce::AffineTransform::scale (shape.growth, shape.growth, left, top));

        const juce::Rectangle<float> box (left, top, shape.size.x, shape.size.y);
        g.setColour (suggestionBack.withAlpha (0.92f));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (colours::accent.withAlpha (0.8f));
        g.drawRoundedRectangle (box, 6.0f, 1.4f);

        const float textWidth = box.getWidth() - 2.0f * textInset;
        g.setColour (suggestionText);
        g.setFont (titleFont());
        g.drawText (suggestionTitle, juce::Rectangle<float> (left + textInset, top + textInset, textWidth, 18.0f),
                    juce::Justification::centredLeft, true);

        auto rows = juce::Rectangle<float> (left + textInset, top + rowsTop, textWidth,
                                            box.getHeight() - rowsTop - rowsFoot);
        for (const auto& s : suggestions)
        {
            const float rowH = shape.compact ? compactPitch : juce::jmin (rows.getHeight(), 50.0f);
            const float labelH = juce::jmin (rowH, 15.0f);
            g.setColour (suggestionText);
            g.setFont (labelFont());
            g.drawText (s.label, rows.withHeight (labelH), juce::Justification::centredLeft, true);

            if (! shape.compact)
            {
                g.setFont (uiFont (10.5f));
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
    for (const auto& s : suggestions)
        g.fillEllipse (s.position.x - 4.0f, s.position.y - 4.0f, 8.0f, 8.0f);
}

juce::Rectangle<float> CableOverlay::dragLabelAt (juce::Point<float> pointer, int width) const
{
    return overlayTexts::labelBox (pointer, width, readableGrowth, shownRoom());
}

juce::RectangleList<int> CableOverlay::moduleDragReach() const
{
    juce::RectangleList<int> reach;
    if (! moduleDragOn)
        return reach;
    // Each outline is stroked on its edge: the slot mark's 2.5 wide, the
    // label's 1.5 times its growth.
    if (targetBounds.getWidth() > 0.0f && targetBounds.getHeight() > 0.0f)
        reach.add (targetBounds.expanded (3.0f).getSmallestIntegerContainer());
    if (! ghostBounds.isEmpty())
        reach.add (ghostBounds.expanded (2.0f * overlayTexts::labelGrowth (ghostBounds)).getSmallestIntegerContainer());
    return reach;
}

void CableOverlay::drawModuleDrag (juce::Graphics& g) const
{
    if (targetBounds.getWidth() > 0.0f && targetBounds.getHeight() > 0.0f)
    {
        g.setColour (colours::accent.withAlpha (0.15f));
        g.fillRoundedRectangle (targetBounds, 4.0f);
        g.setColour (colours::accent);
        g.drawRoundedRectangle (targetBounds, 4.0f, 2.5f);
    }

    // The label is laid out at the framework's size and drawn grown about
    // its corner, as the suggestion panel is.
    juce::Graphics::ScopedSaveState saved (g);
    auto ghost = ghostBounds;
    const float growth = overlayTexts::labelGrowth (ghostBounds);
    if (growth != 1.0f)
    {
        g.addTransform (juce::AffineTransform::scale (growth, growth, ghost.getX(), ghost.getY()));
        ghost.setSize (ghost.getWidth() / growth, ghost.getHeight() / growth);
    }

    g.setColour (overRemove ? invalidRed.withAlpha (0.88f) : colours::panel.withAlpha (0.85f));
    g.fillRoundedRectangle (ghost, 4.0f);
    g.setColour (overRemove ? juce::Colours::white : colours::text);
    g.drawRoundedRectangle (ghost, 4.0f, 1.5f);

    g.setFont (uiFont (12.0f, juce::Font::bold));
    g.drawText (overRemove ? juce::String ("REMOVE") : ghostLabel, ghost, juce::Justification::centred, true);
}

} // namespace velunk
