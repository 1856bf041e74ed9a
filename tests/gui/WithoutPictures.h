#pragma once

#include <look/Palette.h>
#include <paint/PixelCache.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velunk::rig
{

// Draws onto an image through the framework's software renderer, but is not
// that renderer to anyone who asks: components that keep pictures for the
// software renderer (PixelCache) draw themselves directly here, as they would
// in any other context. What an editor painted through this looks like is
// what it looks like without any picture, for comparing the two.
class PlainContext : public juce::LowLevelGraphicsContext
{
public:
    explicit PlainContext (const juce::Image& image) : inner (image) {}

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override { inner.setOrigin (o); }
    void addTransform (const juce::AffineTransform& t) override { inner.addTransform (t); }
    float getPhysicalPixelScaleFactor() override { return inner.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return inner.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return inner.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { inner.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        inner.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return inner.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return inner.getClipBounds(); }
    bool isClipEmpty() const override { return inner.isClipEmpty(); }
    void saveState() override { inner.saveState(); }
    void restoreState() override { inner.restoreState(); }
    void beginTransparencyLayer (float opacity) override { inner.beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override { inner.endTransparencyLayer(); }
    void setFill (const juce::FillType& f) override { inner.setFill (f); }
    void setOpacity (float o) override { inner.setOpacity (o); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { inner.setInterpolationQuality (q); }
    void fillAll() override { inner.fillAll(); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { inner.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { inner.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { inner.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { inner.drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override { inner.drawLine (l); }
    void setFont (const juce::Font& f) override { inner.setFont (f); }
    const juce::Font& getFont() override { return inner.getFont(); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override { inner.drawGlyph (glyph, t); }
    bool drawTextLayout (const juce::AttributedString& s, const juce::Rectangle<float>& r) override
    {
        return inner.drawTextLayout (s, r);
    }

private:
    juce::LowLevelGraphicsSoftwareRenderer inner;
};

// Paints `top` whole onto g, as it was painted before any component kept
// a picture: every picture taken away, and neither the components that held
// one nor the surface that holds them claiming to cover their bounds, so each
// is painted over what lies beneath as before; then all put back as they
// were. The reference the pictures' copies must equal.
inline void paintWithoutPictures (juce::Component& top, juce::Graphics& g)
{
    struct Held
    {
        juce::Component* component;
        bool picture, opaque;
    };
    std::vector<Held> held;
    std::function<void (juce::Component&)> strip = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            auto* cached = child->getCachedComponentImage();
            const bool picture = dynamic_cast<velunk::PixelCache*> (cached) != nullptr;
            if (picture || dynamic_cast<velunk::RepaintReachesPictures*> (cached) != nullptr)
            {
                held.push_back ({ child, picture, child->isOpaque() });
                if (picture)
                    child->setCachedComponentImage (nullptr);
                child->setOpaque (false);
            }
            strip (*child);
        }
    };
    strip (top);
    top.paintEntireComponent (g, true);
    for (const auto& h : held)
    {
        if (h.picture)
            h.component->setCachedComponentImage (new velunk::PixelCache (*h.component, velunk::paletteIdentity));
        h.component->setOpaque (h.opaque);
    }
}

} // namespace velunk::rig
