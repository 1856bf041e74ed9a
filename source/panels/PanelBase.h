#pragma once

#include "panels/DragPhase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velunk
{

// The plate behind every module panel, the blank filler and the Flight
// Computer panel: metal face, surface pattern, edge, screws, header line,
// preset chip, brand line and the animation mark. Gestures on the plate
// become three requests the editor serves: a header drag moves the panel, a
// click on the chip (or a popup press in the header) asks for the module
// preset menu, a popup press on the body asks for the context menu.
//
// Subclasses lay out their widgets in resized() and draw their sections in
// paintPanel(); they never override paint(). The panel never reads its module
// or the processor.
class PanelBase : public juce::Component
{
public:
    static constexpr int headerHeight = 38;
    static constexpr float shadeAtCorners = 0.2f; // the plate's darkening from its middle out

    PanelBase (juce::String title, juce::String subtitle, juce::String tag);
    ~PanelBase() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The panel's own drawing, after the plate and header, before the animation mark.
    virtual void paintPanel (juce::Graphics& g);

    // Nothing is drawn over the widgets: the picture draws its lamps last,
    // on what lies beneath them.
    void paintOverChildren (juce::Graphics&) final {}

    // The plate's colour at p, as its gradient and its shade towards the
    // corners paint it: the ground a text drawn there stands on, less the
    // finish's texture.
    juce::Colour plateColourAt (juce::Point<float> p) const;

    // One screw head centred on (cx, cy).
    static void drawScrew (juce::Graphics& g, float cx, float cy);

    // The rounded frame of a panel section, its label knocked out of the top edge.
    static void sectionBox (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label);

    // The surface pattern of the current finish at the panel's size, drawn
    // once and kept until the finish generation or the size changes.
    juce::Image& surfaceTexture();

    // Draws surface style `style` (unknown styles brush) at w x h.
    static void drawSurface (juce::Graphics& g, int style, int w, int h);

    // Width of the preset chip on a panel w pixels wide.
    static int chipWidthFor (int w);

    // The chip's rectangle; empty while no preset menu is installed.
    juce::Rectangle<int> chipBounds() const;

    // The header text that fits: title, subtitle and tag, or the title and
    // tag alone when the whole line is wider than `available` pixels.
    static juce::String fittedHeaderText (const juce::String& title, const juce::String& subtitle,
                                          const juce::String& tag, const juce::Font& font, int available);

    // Right edge of the header text: before the chip, or 22 from the plate's edge.
    int headerRightLimit() const;

    static juce::Font headerFont();

    juce::Image surfaceCache;
    int surfaceGen = -1;

    std::function<void (PanelBase*, DragPhase phase, juce::Point<int> screenPos)> onDrag;
    std::function<void (PanelBase*)> onPresetMenu;
    std::function<void (PanelBase*)> onContextMenu;

    // Where the last press on the plate was, on the screen: a menu opens there.
    juce::Point<int> pressScreenPosition;

    // What the chip shows while the knobs match no preset.
    static constexpr const char* customPresetName = "Custom";
    juce::String presetName { customPresetName };
    bool dragging = false;
    bool chipHover = false;
    juce::String title;
    juce::String subtitle;
    juce::String tag;
    bool showBrand = true;
    bool animSelected = false;

private:
    // The header's module preset chip: the preset's name and the menu mark.
    void paintPresetChip (juce::Graphics& g);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelBase)
};

} // namespace velunk
