/*
 * Paints a component once through a graphics context that drives two software renderers, one given
 * every glyph and one given none, and turns the glyphs into a list of texts with their ink boxes,
 * colours, the mean colour beneath them and the contrast between the two. TextReader keeps its own
 * stack of states (transform, fill, layer opacity) in step with the renderers' saves and restores,
 * because it needs the transform to map each glyph to pixels. Consecutive glyphs join one text
 * while they share a colour and baseline, move rightwards and have nothing else drawn between
 * them. textsDrawn sets component effects aside around the paint, then clears the clipped mark of
 * texts that a viewport only scrolls out of sight.
 */
#include "gui/TextsDrawn.h"

#include "gui/WithoutPictures.h"

#include <look/Contrast.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace velunk::rig
{
namespace
{
// Paints on two pictures at once, one with the texts and one without, and
// reads each glyph's ground off the second as it stands when the glyph is
// drawn: what lies under the text, not its own ink or a neighbour's. It is no
// software renderer to anyone who asks, so components that keep pictures for
// that renderer draw themselves here afresh.
class TextReader : public juce::LowLevelGraphicsContext
{
public:
    // ground is a juce::Image copy of withoutTexts, so it shares its pixels, and reading it shows
    // what bare has painted so far.
    TextReader (const juce::Image& withTexts, const juce::Image& withoutTexts)
        : shown (withTexts),
          bare (withoutTexts),
          ground (withoutTexts)
    {
    }

    // One entry per run of glyphs, in the order they were drawn; textsDrawn moves them out at the
    // end.
    std::vector<DrawnText> texts;

    bool isVectorDevice() const override { return false; }
    // The origin is folded in as a translation applied before the tracked transform, so
    // top().transform keeps mapping paint coordinates to pixels just as the renderers do.
    void setOrigin (juce::Point<int> o) override
    {
        both ([&] (auto& r) { r.setOrigin (o); });
        top().transform = juce::AffineTransform::translation (o).followedBy (top().transform);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        both ([&] (auto& r) { r.addTransform (t); });
        top().transform = t.followedBy (top().transform);
    }
    float getPhysicalPixelScaleFactor() override { return shown.getPhysicalPixelScaleFactor(); }
    // Both renderers take the same clip so they stay in step, and shown's answer tells Graphics
    // whether anything is left to draw.
    bool clipToRectangle (const juce::Rectangle<int>& r) override
    {
        bare.clipToRectangle (r);
        return shown.clipToRectangle (r);
    }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override
    {
        bare.clipToRectangleList (r);
        return shown.clipToRectangleList (r);
    }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override
    {
        both ([&] (auto& c) { c.excludeClipRectangle (r); });
    }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        both ([&] (auto& r) { r.clipToPath (p, t); });
    }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        both ([&] (auto& r) { r.clipToImageAlpha (i, t); });
    }
    // Clip queries are answered from shown alone, since every clip call reaches both renderers.
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return shown.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return shown.getClipBounds(); }
    bool isClipEmpty() const override { return shown.isClipEmpty(); }
    // A copy of the current state is pushed so restoreState can drop back to it.
    void saveState() override
    {
        both ([] (auto& r) { r.saveState(); });
        states.push_back (top());
    }
    void restoreState() override
    {
        both ([] (auto& r) { r.restoreState(); });
        // The bottom state is never popped, so top() has a state even after an unmatched restore.
        if (states.size() > 1)
            states.pop_back();
    }
    // Layer opacities multiply: a 0.5 layer inside another 0.5 layer gives 0.25, which textColour
    // applies to the glyph's colour.
    void beginTransparencyLayer (float opacity) override
    {
        both ([&] (auto& r) { r.beginTransparencyLayer (opacity); });
        states.push_back (top());
        top().layerOpacity *= opacity;
    }
    void endTransparencyLayer() override
    {
        both ([] (auto& r) { r.endTransparencyLayer(); });
        if (states.size() > 1)
            states.pop_back();
    }
    // The fill is also kept in the state, as the colour each glyph is read in.
    void setFill (const juce::FillType& f) override
    {
        both ([&] (auto& r) { r.setFill (f); });
        top().fill = f;
    }
    void setOpacity (float o) override
    {
        both ([&] (auto& r) { r.setOpacity (o); });
        top().fill.setOpacity (o);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        both ([&] (auto& r) { r.setInterpolationQuality (q); });
    }
    // Fills, images and lines go through drawn, so each of them ends any open text.
    void fillAll() override
    {
        drawn ([] (auto& r) { r.fillAll(); });
    }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        drawn ([&] (auto& c) { c.fillRect (r, replace); });
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        drawn ([&] (auto& c) { c.fillRect (r); });
    }
    void fillRectList (const juce::RectangleList<float>& r) override
    {
        drawn ([&] (auto& c) { c.fillRectList (r); });
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        drawn ([&] (auto& r) { r.fillPath (p, t); });
    }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        drawn ([&] (auto& r) { r.drawImage (i, t); });
    }
    void drawLine (const juce::Line<float>& l) override
    {
        drawn ([&] (auto& r) { r.drawLine (l); });
    }
    void setFont (const juce::Font& f) override
    {
        both ([&] (auto& r) { r.setFont (f); });
    }
    const juce::Font& getFont() override { return shown.getFont(); }

    // The glyph is read before shown draws it and is never given to bare, so ground holds only
    // what lies under the text.
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        read (glyph, t);
        shown.drawGlyph (glyph, t);
    }

private:
    struct State
    {
        juce::AffineTransform transform; // from the paint's coordinates to the picture's pixels
        juce::FillType fill;
        float layerOpacity = 1.0f;
    };

    // shown receives everything, bare everything but glyphs.
    juce::LowLevelGraphicsSoftwareRenderer shown, bare;
    juce::Image ground;
    std::vector<State> states { State() };
    // runOpen says whether the next glyph may join the last text; runBaseline and runRight hold
    // the y and x translation of the last glyph read.
    bool runOpen = false;
    std::array<double, 4> groundSum {}; // red, green, blue and pixels under the open text
    float runBaseline = 0.0f, runRight = 0.0f;

    State& top() { return states.back(); }

    template <typename Action>
    void both (Action action)
    {
        action (shown);
        action (bare);
    }

    // Anything drawn between two glyphs ends the text they belong to.
    template <typename Action>
    void drawn (Action action)
    {
        runOpen = false;
        both (action);
    }

    // For example, a solid colour at alpha 0.5 inside a 0.5 layer comes out at alpha 0.25; a
    // gradient is taken at its midpoint and scaled by the fill's opacity.
    juce::Colour textColour() const
    {
        const auto& state = states.back();
        const auto& fill = state.fill;
        // A colour's opacity is its alpha; a gradient's is apart from it.
        const auto colour = fill.isColour() ? fill.colour
                          : fill.isGradient()
                              ? fill.gradient->getColourAtPosition (0.5).withMultipliedAlpha (fill.getOpacity())
                              : juce::Colours::transparentBlack;
        return colour.withMultipliedAlpha (state.layerOpacity);
    }

    // The character a glyph stands for, as far as printable ASCII goes.
    static juce::juce_wchar characterOf (const juce::Font& font, int glyph)
    {
        static std::map<juce::String, std::map<int, juce::juce_wchar>> known;
        auto& map = known[font.getTypefaceName() + "/" + font.getTypefaceStyle()];
        if (map.empty())
            for (juce::juce_wchar c = 33; c < 127; ++c)
            {
                juce::Array<int> glyphs;
                juce::Array<float> offsets;
                font.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
                if (glyphs.size() == 1)
                    map.emplace (glyphs[0], c);
            }
        const auto found = map.find (glyph);
        return found != map.end() ? found->second : (juce::juce_wchar) '?';
    }

    // Glyphs without an outline, such as spaces, return here without being recorded and leave the
    // open text as it is.
    void read (int glyph, const juce::AffineTransform& t)
    {
        const auto& font = shown.getFont();
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyph, outline);
        if (outline.isEmpty())
            return;

        // Outlines are in units of the font height, so they are scaled by height and horizontal
        // scale, then by the glyph's own transform, then by the state's transform to reach pixels.
        const auto toUser = juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(),
                                                          font.getHeight())
                                .followedBy (t);
        const auto toPixels = toUser.followedBy (top().transform);
        const auto ink = outline.getBoundsTransformed (toPixels);
        // The clip bounds are in paint coordinates, and are mapped to pixels cheaply when the
        // transform is only a translation.
        const auto area = top().transform.isOnlyTranslation()
                            ? shown.getClipBounds().toFloat().translated (top().transform.getTranslationX(),
                                                                          top().transform.getTranslationY())
                            : shown.getClipBounds().toFloat().transformedBy (top().transform);

        // Antialiasing and the clip's rounding to whole pixels allow a pixel.
        const bool cut = ! area.expanded (1.0f).contains (ink);
        // Only pixels that lie under the ink, inside the clip and inside the picture are averaged.
        const auto under = ink.getIntersection (area).getSmallestIntegerContainer().getIntersection (
            ground.getBounds());

        // The ground's mean colour under the text's glyphs: the plate's
        // texture averages out, as the eye takes it in.
        std::array<double, 4> sum {};
        {
            const juce::Image::BitmapData pixels (ground, juce::Image::BitmapData::readOnly);
            for (int y = under.getY(); y < under.getBottom(); ++y)
                for (int x = under.getX(); x < under.getRight(); ++x)
                {
                    const auto p = pixels.getPixelColour (x, y);
                    sum[0] += p.getRed();
                    sum[1] += p.getGreen();
                    sum[2] += p.getBlue();
                    sum[3] += 1.0;
                }
        }
        // A glyph wholly outside the clip or the picture is not recorded, and it ends the open
        // text.
        if (sum[3] == 0.0)
        {
            runOpen = false;
            return;
        }

        const auto colour = textColour();
        const float baseline = t.getTranslationY();
        // runRight is the previous glyph's origin, not its right edge, so a glyph joins when its x
        // is no more than half a pixel left of that origin and its baseline differs by under 0.01.
        const bool sameRun = runOpen && ! texts.empty() && texts.back().colour == colour
                          && std::abs (baseline - runBaseline) < 0.01f && t.getTranslationX() >= runRight - 0.5f;
        if (! sameRun)
        {
            texts.emplace_back();
            texts.back().colour = colour;
            texts.back().box = ink;
            // The font's height through everything the text is drawn with.
            texts.back().height = std::hypot (toPixels.mat01, toPixels.mat11);
            groundSum = {};
        }
        auto& text = texts.back();
        // The ground sums accumulate over the whole run, so the mean is weighted by pixel count
        // and the contrast is recomputed after each glyph.
        text.text << juce::String::charToString (characterOf (font, glyph));
        text.box = text.box.getUnion (ink);
        text.clipped = text.clipped || cut;
        text.ellipsis = text.text.endsWith ("...");
        for (size_t i = 0; i < sum.size(); ++i)
            groundSum[i] += sum[i];
        const auto mean = [this] (size_t i) { return (juce::uint8) std::lround (groundSum[i] / groundSum[3]); };
        text.ground = juce::Colour::fromRGB (mean (0), mean (1), mean (2));
        // The text colour is composited over the ground before being compared with it, so a
        // translucent text gets a lower ratio.
        text.contrast = contrastRatio (text.ground.overlaidWith (colour), text.ground);

        runOpen = true;
        runBaseline = baseline;
        runRight = t.getTranslationX();
    }
};
} // namespace

// Gives, for example, the text in quotes, its box, its colour and ground, the ratio to two
// decimals, then ", cut short" and ", clipped" where they apply.
juce::String DrawnText::describe() const
{
    return "\"" + text + "\" at " + box.toNearestInt().toString() + " in " + colour.toDisplayString (true) + " on "
         + ground.toDisplayString (false) + ": " + juce::String (contrast, 2) + " : 1" + (ellipsis ? ", cut short" : "")
         + (clipped ? ", clipped" : "");
}

std::vector<DrawnText> textsDrawn (juce::Component& component, float scale, juce::Rectangle<int> area)
{
    // The pictures are the component's size times scale, and at least 1 by 1 even for an empty
    // component.
    const int w = juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale));
    const juce::Image withTexts (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    const juce::Image withoutTexts (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

    // A component with an effect (a bubble's shadow) is drawn into a picture
    // of its own and then onto the paint, its texts out of the reader's
    // sight: the effects are set aside while it reads.
    std::vector<std::pair<juce::Component*, juce::ImageEffectFilter*>> effects;
    std::function<void (juce::Component&)> setAside = [&] (juce::Component& c)
    {
        if (auto* effect = c.getComponentEffect())
        {
            effects.emplace_back (&c, effect);
            c.setComponentEffect (nullptr);
        }
        for (auto* child : c.getChildren())
            setAside (*child);
    };
    setAside (component);

    TextReader reader (withTexts, withoutTexts);
    {
        juce::Graphics g (reader);
        g.addTransform (juce::AffineTransform::scale (scale));
        // An empty area paints the whole component; otherwise nothing is painted when the area
        // leaves no clip.
        if (area.isEmpty() || g.reduceClipRegion (area))
            paintWithoutPictures (component, g);
    }

    // Effects are restored only after the Graphics has gone out of scope and painting is finished.
    for (const auto& [c, effect] : effects)
        c->setComponentEffect (effect);

    // A text a viewport shows only part of is scrolled, not cut.
    std::vector<juce::Rectangle<float>> shownAreas;
    // Each visible viewport's content holder is mapped into the component's coordinates and times
    // scale, to match the pixel boxes of the texts.
    std::function<void (juce::Component&)> findViewports = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                if (auto* viewed = viewport->getViewedComponent(); viewed != nullptr)
                    if (auto* holder = viewed->getParentComponent())
                        shownAreas.push_back (component.getLocalArea (holder, holder->getLocalBounds().toFloat())
                                              * scale);
            findViewports (*child);
        }
    };
    findViewports (component);
    // A text that crosses a shown area without lying inside it loses its clipped mark, whatever
    // else may have cut it.
    for (auto& text : reader.texts)
        for (const auto& shown : shownAreas)
            if (text.box.intersects (shown) && ! shown.contains (text.box))
                text.clipped = false;

    return std::move (reader.texts);
}

} // namespace velunk::rig
