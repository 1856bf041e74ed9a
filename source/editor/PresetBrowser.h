#pragma once

#include "presets/Presets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace velunk
{

// The factory patch browser: one column per category, the patch names below
// it, the current program highlighted and the row under the pointer lit. A
// click on a name picks that patch and closes the call-out box it lives in.
class PresetBrowser : public juce::Component
{
public:
    struct Item
    {
        juce::String name;
        int index = 0;
    };

    struct Cat
    {
        juce::String name;
        std::vector<Item> items;
    };

    // Columns from the patch list in order (a new column where the category
    // changes); sized to hold them.
    PresetBrowser (const std::vector<presets::Def>& patches, int currentProgram);
    ~PresetBrowser() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Geometry, in browser coordinates.
    static constexpr int columnWidth = 152;
    static constexpr int rowHeight = 17;
    static constexpr int firstRowY = 24;

    static juce::Rectangle<int> rowArea (int column, int row);
    static juce::Rectangle<int> textArea (int column, int row);
    static bool rowHit (int column, int row, juce::Point<int> p);

    // The factory index of the patch at p, or -1 (headers, gaps, past the
    // last row of a column).
    int indexAt (juce::Point<int> p) const;

    std::vector<Cat> cats;
    int current = -1;
    juce::Point<int> hover { -1, -1 };
    std::function<void (int)> onPick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};

} // namespace velunk
