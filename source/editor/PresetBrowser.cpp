/*
 * Lays out the factory patches as a grid of category columns and turns pointer positions into
 * patch picks. The constructor groups the list into cats and sizes the component to fit them.
 * paint, indexAt and rowHit all derive a cell from the same column width, row height and first-row
 * offset, so changing one constant moves drawing and hit testing together. mouseMove and mouseExit
 * keep hover up to date for paint, and mouseUp maps the release point to a factory index for
 * onPick.
 */
#include "editor/PresetBrowser.h"

#include "look/Palette.h"
#include "look/PopupLook.h"
#include "look/UiHelpers.h"

namespace velunk
{
PresetBrowser::PresetBrowser (const std::vector<presets::Def>& patches, int currentProgram) : current (currentProgram)
{
    for (size_t i = 0; i < patches.size(); ++i)
    {
        // Only adjacent patches share a column: a category that comes back after another one
        // starts a second column of the same name.
        if (cats.empty() || cats.back().name != patches[i].category)
            cats.push_back ({ patches[i].category, {} });
        cats.back().items.push_back ({ patches[i].name, (int) i });
    }

    size_t tallest = 0;
    for (const auto& cat : cats)
        tallest = juce::jmax (tallest, cat.items.size());
    // Example: three columns with the longest holding 10 patches gives 152*3+12 = 468 by 17*10+34
    // = 204; an empty list leaves a 12 by 34 box.
    setSize (columnWidth * (int) cats.size() + 12, rowHeight * (int) tallest + 34);
}

PresetBrowser::~PresetBrowser() = default;

juce::Rectangle<int> PresetBrowser::rowArea (int column, int row)
{
    return { columnWidth * column + 8, firstRowY + rowHeight * row, 148, rowHeight };
}

juce::Rectangle<int> PresetBrowser::textArea (int column, int row)
{
    return { columnWidth * column + 14, firstRowY + rowHeight * row, 136, rowHeight };
}

bool PresetBrowser::rowHit (int column, int row, juce::Point<int> p)
{
    const int left = columnWidth * column + 6, top = firstRowY + rowHeight * row;
    return p.x >= left && p.x < left + columnWidth && p.y >= top && p.y < top + rowHeight;
}

int PresetBrowser::indexAt (juce::Point<int> p) const
{
    if (p.x < 6 || p.y < firstRowY)
        return -1;
    // Example: (320, 60) gives column 314/152 = 2 and row 36/17 = 2, the third patch of the third
    // column; the 6 pixel left margin matches rowHit.
    const int column = (p.x - 6) / columnWidth, row = (p.y - firstRowY) / rowHeight;
    if (column >= (int) cats.size() || row >= (int) cats[(size_t) column].items.size())
        return -1;
    return cats[(size_t) column].items[(size_t) row].index;
}

void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    hover = e.getPosition();
    repaint();
}

void PresetBrowser::mouseExit (const juce::MouseEvent&)
{
    // (-1, -1) lies above firstRowY, so rowHit matches no row and nothing is lit.
    hover = { -1, -1 };
    repaint();
}

void PresetBrowser::mouseUp (const juce::MouseEvent& e)
{
    const int index = indexAt (e.getPosition());
    if (index < 0)
        return;

    // The pick changes the patch; the browser may not outlive it.
    juce::Component::SafePointer<PresetBrowser> self (this);
    if (onPick)
        onPick (index);
    if (self == nullptr)
        return;
    // The box is closed only when the browser sits inside a call-out box; anywhere else the pick
    // leaves it open.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    g.fillAll (popupLook::background);

    for (size_t c = 0; c < cats.size(); ++c)
    {
        const int column = (int) c;
        g.setColour (popupLook::accentText());
        g.setFont (uiFont (11.0f, juce::Font::bold));
        g.drawText (cats[c].name, columnWidth * column + 12, 5, 140, 16, juce::Justification::centredLeft, true);

        g.setFont (uiFont (11.0f));
        for (size_t r = 0; r < cats[c].items.size(); ++r)
        {
            const auto& item = cats[c].items[r];
            const int row = (int) r;
            const bool isCurrent = item.index == current;
            auto ground = popupLook::background;
            if (isCurrent)
                ground = ground.overlaidWith (colours::accent.withAlpha (0.85f));
            // The hover tint goes over the accent, so the current row under the pointer shows
            // both.
            if (rowHit (column, row, hover))
                ground = ground.overlaidWith (juce::Colours::white.withAlpha (0.08f));
            // Rows that are neither current nor hovered keep the background that is already
            // filled.
            if (ground != popupLook::background)
            {
                g.setColour (ground);
                g.fillRect (rowArea (column, row));
            }
            g.setColour (isCurrent ? popupLook::textOnAccent (ground) : popupLook::text);
            g.drawText (item.name, textArea (column, row), juce::Justification::centredLeft, true);
        }
    }
}

} // namespace velunk
