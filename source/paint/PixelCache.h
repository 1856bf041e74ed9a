#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velunk
{

// A child that changes often and by itself, such as a lamp or a knob. The
// picture of its parent keeps what lies beneath it, drawn without it, so
// that its own repaint is a copy of that and its own paint on top, never the
// parent's plate. It must draw only inside its bounds and nothing else in
// the picture may depend on what it shows. Where a later sibling that is not
// drawn so overlaps it, it is drawn in order like any other child. It may
// also be a child's child, where the child between holds children drawn
// alone (HoldsDrawnAlone) and it lies within that child's bounds.
class DrawnAlone
{
public:
    virtual ~DrawnAlone();

    // While set the picture is drawing what lies beneath the component, to
    // keep: the component paints only what its own repaint never changes
    // (for a lamp nothing, for a knob all but its pointer).
    bool leftOut = false;

    // While set the picture is drawing the component over what it keeps
    // beneath: the component paints what it left out.
    bool overKept = false;

    // Whether it paints anything while left out. What it paints so is kept
    // with what lies beneath it, so a child drawn alone before it that shares
    // a pixel with it is drawn in order instead.
    virtual bool paintsWhileLeftOut() const { return false; }
};

// A component whose children drawn alone are served by the picture above it,
// as its own children would be: it paints nothing over its children and is
// drawn at full opacity. Its own paint is part of what its picture keeps.
class HoldsDrawnAlone
{
public:
    virtual ~HoldsDrawnAlone();
};

// Keeps a component, its children included, as a picture at the pixels of
// the display it is shown on, and paints by copying that picture. Only what
// was asked to repaint (the component's or a child's own repaint, which
// reaches the component on its way up) is drawn anew, into the picture; a
// repaint that only passes over the component, such as a cable's flow on the
// layer above, is a copy.
//
// The case is shown through a scale: the picture is drawn at that scale and
// at the fraction of a pixel where the component's corner falls, so a copy
// lands on whole pixels and shows exactly what drawing through the scale
// would. Beneath a component inside an opaque ancestor the picture holds
// what the display shows there (the ancestor's own paint, a neighbour drawn
// before it where they share an edge pixel), so it is opaque and a copy
// replaces the pixels the framework lets the component paint, as painting
// over them would. A change of scale, of that fraction, of place, of size or
// of the look's identity draws the whole picture again. Children drawn
// alone (DrawnAlone) are served from what lies beneath them. Only the
// framework's software renderer is served so (the copy is copyOnto, in
// paint/RendererAccess.h); any other context draws the component directly.
class PixelCache : public juce::CachedComponentImage
{
public:
    // A number that changes whenever something the component draws changes
    // without a repaint asked of it, such as the finish's colours: a picture
    // made under one number is not shown under another.
    using LookIdentity = juce::uint64 (*)();

    PixelCache (juce::Component& owner, LookIdentity lookIdentity);
    ~PixelCache() override;

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // For a component with a picture shown inside an opaque ancestor (the
    // case): its picture holds what lies beneath, so it covers its bounds
    // and says so, and the ancestor does not paint where it lies. Drawn
    // without a picture, it paints what lies beneath first itself, the
    // neighbours it shares an edge pixel with included.
    static void coverWhole (juce::Component& component);

    // How a picture of `component` at display pixels lines up with what g
    // draws on: the scale, and where the component's corner falls in a
    // picture that keeps one pixel of room before it. False where pictures
    // are not served (another renderer, a scale out of reach).
    static bool pixelGrid (juce::Graphics& g, const juce::Component& component, float& scale,
                           juce::Point<float>& offset);

    // The most pixels a picture of the whole case is given: a case zoomed
    // far beyond the screen is drawn directly rather than held in pictures
    // of hundreds of megabytes.
    static constexpr double largestPicture = 4096.0 * 4096.0;

    // Pixels drawn anew into the picture since it was made, for counting.
    juce::int64 pixelsDrawn = 0;

    // How often the component's own paint ran to draw a part of the
    // picture anew, for counting: a child drawn alone never needs it once
    // what lies beneath it is kept.
    juce::int64 ownerPaints = 0;

private:
    struct Placement
    {
        float scale = 0.0f;
        juce::Point<float> offset; // where the component's corner falls in the picture
        juce::uint64 look = 0;
        juce::Component* under = nullptr; // the opaque ancestor painted beneath
        juce::Point<int> position;        // the component's corner in it

        bool matches (const Placement& other) const;
    };

    // A child drawn alone, with the picture's pixels beneath it (its bounds
    // in picture pixels), drawn without it and without the others.
    struct Alone
    {
        juce::Component::SafePointer<juce::Component> child;
        DrawnAlone* drawn = nullptr; // the child, while it lives
        juce::Rectangle<int> bounds; // in the component (a child's child in its child's place)
        juce::Rectangle<int> area;   // in the picture, with a pixel of room around
        juce::Rectangle<int> reach;  // the picture pixels it paints
        juce::Image beneath;
        bool kept = false;

        bool sameAs (const Alone& other) const;
    };

    Placement placementFor (juce::Graphics& g) const;
    // With g's origin at the opaque ancestor's corner: the siblings drawn
    // before the component that share an edge pixel with it.
    void paintNeighboursBefore (juce::Graphics& g, juce::Component* under) const;
    // Clips g, drawing on the picture, to the region and to the pixels the
    // component covers; gives the component's transform onto the picture.
    juce::AffineTransform clipToOwner (juce::Graphics& pg, const juce::RectangleList<int>& region) const;
    juce::Rectangle<int> inPicture (juce::Rectangle<int> area) const;
    // What the component's paint draws, in order: each visible child, and
    // where a child holds children drawn alone its own paint, then theirs.
    struct Painted
    {
        juce::Component* component;
        juce::Rectangle<int> bounds; // in the component
        bool mayBeAlone;
    };
    void listPainted (juce::Component& parent, juce::Point<int> origin, bool within,
                      std::vector<Painted>& painted) const;
    bool isShownIn (juce::Component& child) const;
    void findDrawnAlone();
    void drawAnew (const juce::RectangleList<int>& region);
    void drawAloneOnes (const juce::RectangleList<int>& region);
    // Without a picture (not served): the component's own paint, on what
    // lies beneath it where it is opaque.
    void paintUnserved (juce::Graphics& g, const Placement& place);
    // A new placement or size starts the picture afresh.
    void fitPictureTo (const Placement& place);
    // Draws the stale pixels of the part shown, keeping what lies beneath
    // the children drawn alone.
    void redrawMissing (juce::RectangleList<int> missing);

    juce::Component& owner;
    const LookIdentity lookIdentity;
    juce::Image picture;
    Placement placed;
    juce::RectangleList<int> stale; // picture pixels that may not show the component as it is
    std::vector<Alone> alone;       // in the order the children are painted
    bool aloneFound = false;        // `alone` holds the children as they are
    mutable bool served = false;    // the last paint could use the picture

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PixelCache)
};

// Set on a component that holds pictures (PixelCache) among its
// descendants: when the whole component is asked to repaint, as after a
// change of finish, every picture under it is drawn anew. A repaint of a part
// of it, which is also how a child's repaint passes through, leaves them.
class RepaintReachesPictures : public juce::CachedComponentImage
{
public:
    explicit RepaintReachesPictures (juce::Component& owner);
    ~RepaintReachesPictures() override;

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepaintReachesPictures)
};

} // namespace velunk
