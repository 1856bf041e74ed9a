#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The interface colours and the finish state. They are process-wide: the host
// may delete the editor and build a new one within one run, and the new editor
// must open in the finish the user left. Message thread only.
namespace velunk
{

// The current palette. Everything the editor and the panels paint in a finish
// colour reads it from here at paint time.
namespace colours
{
extern juce::Colour panel;   // plate, between panelHi and panelLo
extern juce::Colour panelHi; // light end of the plate gradient
extern juce::Colour panelLo; // dark end of the plate gradient
extern juce::Colour panelEdge;
extern juce::Colour cabinet; // the case behind the plates
extern juce::Colour text;
extern juce::Colour textDim;
extern juce::Colour boxLine; // section boxes, knob scale ticks
extern juce::Colour accent;  // highlights, target marks, selection
extern juce::Colour headerLight;
extern juce::Colour knobBlue;   // default knob cap
extern juce::Colour jackOrange; // pulse jacks, pressed buttons, pulse drags
extern juce::Colour capRed;     // knob cap roles 1 to 3
extern juce::Colour capBlue;    // control-voltage jack rings
extern juce::Colour capCream;
extern juce::Colour capBlack;
extern std::array<juce::Colour, 6> cables;
extern juce::Colour sigLow;  // flow display: smooth audio
extern juce::Colour sigHigh; // flow display: busy audio
} // namespace colours

extern int gThemeIndex;    // current finish, 0..numThemes - 1
extern int gCableWay;      // current cable colour set, 0..numCableWays - 1
extern float gGloss;       // knob cap gloss of the finish, 0..1
extern int gSurface;       // plate texture of the finish (SurfaceStyle)
extern int gThemeGen;      // raised by every applyTheme: cached plates rebuild
extern float gAuroraPhase; // 0..1, advanced by the display timer

enum SurfaceStyle
{
    surfaceBrushed = 0,
    surfaceHexMesh = 1,
    surfaceHueSweep = 2,
    surfaceTraces = 3,
    surfaceGrid = 4
};

constexpr int numThemes = 17;
constexpr int numCableWays = 7;
constexpr int auroraTheme = 5; // the finish the display timer animates

// One finish. The colours fill, in this order: panelHi, panelLo, panelEdge,
// cabinet, text, textDim, boxLine, accent, headerLight, knobBlue, jackOrange,
// capBlue, the six cables, sigLow, sigHigh.
struct ThemeDef
{
    enum Slot
    {
        slotPanelHi,
        slotPanelLo,
        slotPanelEdge,
        slotCabinet,
        slotText,
        slotTextDim,
        slotBoxLine,
        slotAccent,
        slotHeaderLight,
        slotKnobBlue,
        slotJackOrange,
        slotCapBlue,
        slotCables,
        slotSigLow = slotCables + 6,
        slotSigHigh,
        numSlots
    };

    const char* name;
    std::array<juce::uint32, numSlots> argb;
    float gloss;
    int surface;

    juce::Colour colour (int slot) const { return juce::Colour (argb[(size_t) slot]); }
};

// One cable colour set. Set 0 stands for the finish's own cables; its stored
// colours are never used.
struct CableWay
{
    const char* name;
    std::array<juce::uint32, 6> argb;

    juce::Colour colour (int i) const { return juce::Colour (argb[(size_t) i]); }
};

// The finishes and cable sets in menu order; their names are the THEME menu's
// items.
const std::array<ThemeDef, numThemes>& themeDefs();
const std::array<CableWay, numCableWays>& cableWays();

// Fills the palette from a finish (index clamped), keeps the chosen cable set
// over the finish's cables, and raises gThemeGen. The caller re-dresses its
// look and feel (applyPalette) and repaints.
void applyTheme (int index);

// Sets the cable colours from a set (index clamped); set 0 brings back the
// current finish's own. Cables already drawn keep their colours until the
// caller rebuilds them.
void applyCableWay (int index);

// A number that changes whenever the finish's colours, gloss or surface do,
// so pictures drawn in one finish are not shown in another.
juce::uint64 paletteIdentity();

} // namespace velunk
