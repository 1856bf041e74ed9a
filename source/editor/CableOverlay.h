#pragma once

#include "editor/OverlayTexts.h"
#include "frame/ModuleFrame.h"
#include "frame/PatchGraph.h"
#include "paint/KeptShape.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace velunk
{
class ClipMeets;

// The transparent layer over the whole case that draws the patch cables, the
// cable being dragged with its target marks and suggestions, the live signal
// display and the module-drag label. It takes the mouse only near a plug or
// on a cable, so every other click falls through to the panels beneath. It
// holds no patch data: the editor fills its lists and serves its callbacks.
// Its texts, the suggestion panel and the module-drag label, are an object
// of their own (`texts`, OverlayTexts.h), drawn over the rest.
class CableOverlay : public juce::Component
{
public:
    struct DrawnCable
    {
        juce::Point<float> a; // source end
        juce::Point<float> b; // destination end
        juce::Colour colour;
        int index = 0; // position in the processor's cable list
        float peak = 0.0f;
        float wiggle = 0.0f;
        bool audio = false;
        bool pulse = false;
        int lastPulseCount = 0;
        std::vector<float> sparks;
        std::array<float, PatchGraph::wavePoints> wave {};
        Cable cable;
    };

    struct TargetMark
    {
        juce::Point<float> position;
        bool valid = false;
        bool suggested = false;
    };

    // A cable's curve: one cubic from a to b whose control points hang below
    // the lower end, a quarter and three quarters of the way across.
    struct Curve
    {
        juce::Point<float> a, c1, c2, b;
        juce::Point<float> at (float t) const;
    };

    // The curve on an overlay `height` high: the sag is 0.16 of the distance
    // plus 26, kept 12 above the bottom edge unless that leaves less than 8.
    static Curve curveIn (juce::Point<float> a, juce::Point<float> b, float height);

    // The smallest whole-pixel box that holds a cable from a to b with the
    // largest sag it can have, plug margins included: what a drag repaints.
    static juce::Rectangle<int> cableBox (juce::Point<float> a, juce::Point<float> b);

    // Holds everything the flow display may draw for a cable from a to b.
    static juce::Rectangle<int> flowBox (juce::Point<float> a, juce::Point<float> b);

    // The curve in pieces, each boxed with the reach of what is drawn along
    // it (the waveform trace 14 px beside it, strokes, plugs), within `box`:
    // the whole curve, or with `spans` only the pieces that meet one of
    // those stretches of t.
    static std::vector<juce::Rectangle<int>> curveStrips (const Curve& curve, juce::Rectangle<int> box,
                                                          const std::vector<juce::Range<float>>& spans = {});

    // Whether the flow display draws anything on the cable: a glow strong
    // enough to see, or a spark.
    static bool flowShows (const DrawnCable& d);

    // The colour a cable wears, from its four numbers and the cable set.
    static juce::Colour cableColour (const Cable& cable);

    CableOverlay();
    ~CableOverlay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    bool findCable (juce::Point<float> p, Cable& out) const;
    Curve curve (juce::Point<float> a, juce::Point<float> b) const;
    juce::Path cablePath (juce::Point<float> a, juce::Point<float> b) const;
    void strokeCable (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Colour colour, float width,
                      float drop) const;
    void drawCable (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Colour colour,
                    float alpha) const;
    static void drawPlug (juce::Graphics& g, juce::Point<float> p, juce::Colour colour, float alpha);
    std::vector<DrawnCable> drawn;
    bool dragging = false;
    juce::Point<float> dragFixed;
    juce::Point<float> dragLoose;
    juce::Colour dragColour { 0xFFCC8833 };
    std::vector<TargetMark> targets;
    Cable hovered { -1, -1, -1, -1 };

    std::function<void (Cable, bool sourceEnd)> onGrabEnd;
    std::function<void (Cable, bool sourceEnd)> onGrabNewCable;
    std::function<void (juce::Point<int>)> onDragMove;
    std::function<void (juce::Point<int>)> onDragEnd;
    std::function<void (Cable)> onRemoveCable;
    std::function<void (Cable)> onSelectCable;

    OverlayTexts texts;
    bool flowOn = false;

    // The flow display drawn by itself, over what paint draws without it:
    // while flowLeftOut is set, paint leaves the flow out, and while
    // flowRepainting is set, the repaints asked for are the flow's alone.
    bool flowLeftOut = false;
    bool flowRepainting = false;
    void paintFlowOver (juce::Graphics& g);
    // Whether the flow drawn by itself shows what paint would: nothing
    // paint draws after the flow (a drag's marks, the texts) is showing.
    bool flowDrawnLast() const { return ! dragging && texts.reach().isEmpty(); }

    // How often a picture of the cables lying still was begun, for counting.
    juce::int64 stillPicturesDrawn = 0;

private:
    void paintPicked (juce::Graphics& g, const std::vector<bool>& shown) const;
    void paintFlow (juce::Graphics& g, const std::vector<bool>& shown) const;
    void paintCableDrag (juce::Graphics& g) const;

    // A cable's strokes as outlines, made for its ends and the display's
    // pixel scale: a cable (and an audio cable's glow) is filled from them on
    // every paint instead of being stroked anew, which gives the same pixels.
    struct Outlines
    {
        juce::Point<float> a, b;
        float height = -1.0f;
        float pixelScale = 0.0f;
        juce::Path shadow, rim, body, shine, glow;
        mutable KeptShape glowFill;     // the glow's colour changes with the signal, its shape only with the cable
        juce::Rectangle<int> flowReach; // flowBox
        std::vector<juce::Rectangle<int>> strips; // curveStrips within it
        // Where each waveform point sits on the curve, and the way it swings.
        std::vector<std::pair<juce::Point<float>, juce::Point<float>>> traceBase;

        // A pulse's spark wherever it has been along the cable: every
        // pulse's sparks step through the same places, so each place's
        // strokes and dot are outlined and traced once.
        struct Spark
        {
            juce::Path wide, core, dot;
            mutable KeptShape wideFill, coreFill, dotFill;
        };
        mutable std::map<float, Spark> sparks;
    };
    const Outlines::Spark& sparkAt (const Outlines& o, const Curve& curve, float s, float pixelScale) const;
    const Outlines& outlinesOf (float pixelScale, size_t i) const;
    void traceWave (const Outlines& o, const DrawnCable& d) const;
    void paintSparks (juce::Graphics& g, const DrawnCable& d, const Outlines& o, const Curve& c,
                      float pixelScale) const;
    void drawDrawnCable (juce::Graphics& g, size_t i, float pixelScale) const;
    // The cables marked shown as they lie: every shadow, then every cable.
    void drawLyingCables (juce::Graphics& g, const std::vector<bool>& shown, float pixelScale) const;
    mutable std::vector<Outlines> outlines;

    // The cables as they lie still (shadows, then bodies and plugs), drawn
    // at the display's pixels onto a clear picture where a paint first needs
    // them and then copied, only in the tiles that hold ink, wherever the
    // area repainted meets them: a flow display or a lamp repainting beneath
    // a cable no longer draws every cable that crosses it anew. Cables that
    // move (a plug or a module dragged) begin a new picture, of which each
    // paint draws only what it shows.
    struct Still
    {
        struct Key
        {
            juce::Point<float> a, b;
            juce::Colour colour;
            bool operator== (const Key& o) const { return a == o.a && b == o.b && colour == o.colour; }
        };
        std::vector<Key> cables;
        juce::Rectangle<int> size;
        float scale = 0.0f;
        juce::Point<float> offset;

        bool operator== (const Still& o) const
        {
            return cables == o.cables && size == o.size && scale == o.scale && offset == o.offset;
        }
    };
    static constexpr int stillTile = 8;
    Still stillNow (float scale, juce::Point<float> offset) const;
    bool beginStill (float scale);
    void drawStill (const juce::RectangleList<int>& area, float scale, juce::Point<float> offset);
    bool stillPictureReady (float scale, juce::Point<float> offset);
    void markTilesShown (juce::Graphics& g, juce::Rectangle<int> reached, juce::Rectangle<int> span, float scale,
                         juce::Point<float> offset);
    bool copyStill (juce::Graphics& g, const std::vector<bool>& shown);
    // The still picture's inked tiles the repaint meets, blended through the
    // renderer a run of tiles at a time.
    void blendStillByRuns (juce::Graphics& g, juce::Rectangle<int> reached, float scale, juce::Point<float> offset);
    Still pictured; // what the picture shows
    juce::Image stillPicture;
    juce::RectangleList<int> stillValid;           // picture pixels drawn
    std::vector<juce::uint8> tileInk;              // per tile of the picture: whether it holds ink
    std::vector<juce::uint8> tileShown;            // per tile, while copying: whether the area repainted meets it
    std::vector<juce::Rectangle<int>> piecesShown; // the clip's pieces, while copying
    int tilesAcross = 0;

    // Whether anything drawn for the cable may fall in the area repainted.
    bool crosses (const ClipMeets& meets, size_t i, float pixelScale) const;
    // For each cable, whether it crosses the area repainted.
    std::vector<bool> shownIn (juce::Graphics& g, float pixelScale) const;

    // Made anew on every paint otherwise: their storage is kept.
    mutable juce::Path trace, outline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableOverlay)
};

} // namespace velunk
