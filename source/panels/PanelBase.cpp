/*
 * Paints the shared metal plate under every panel and turns presses on it into editor requests.
 * paint() stacks a vertical gradient, a surface texture kept per finish generation and size, a
 * corner vignette, the edge, the top light, four screws and the header. It then calls the
 * subclass's paintPanel() and last the ANIM mark when selected. Whether a preset menu callback is
 * set decides whether the chip exists, and so where the header text must stop. The mouse handlers
 * keep the hover and drag flags and forward to the onDrag, onPresetMenu and onContextMenu
 * callbacks.
 */
#include "panels/PanelBase.h"

#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "paint/PixelCache.h"

#include <cmath>

namespace velunk
{

namespace
{
void drawHexMesh (juce::Graphics& g, int w, int h)
{
    // Pointy-topped hexagons of circumradius 15: halfWidth is 15·√3/2, step is twice that
    // (neighbours in a row), and rows stand 22.5 apart (1.5 × radius) so alternate rows nest.
    constexpr float radius = 15.0f;
    constexpr float halfWidth = 12.99f;
    constexpr float step = 25.98f;

    juce::Path mesh;
    // Starts one row above the top (y −22.5) and stops once a row's centre is a radius below the
    // bottom, so both edges are covered.
    for (int i = -1;; ++i)
    {
        const float y = 22.5f * (float) i;
        if (! (y < (float) h + radius))
            break;

        // Even rows start at −step and odd rows half a hexagon over; in C++ −1 % 2 is −1, so row
        // −1 counts as odd. Running from left of zero to w + step covers both side edges.
        for (float x = (i % 2 == 0) ? -step : -halfWidth; x < (float) w + step; x += step)
        {
            juce::Path hex;
            // Six vertices from the lower right: the ±7.5 offsets are half the radius, and the
            // flat sides stand at x ± halfWidth.
            hex.startNewSubPath (x + halfWidth, y + 7.5f);
            hex.lineTo (x, y + radius);
            hex.lineTo (x - halfWidth, y + 7.5f);
            hex.lineTo (x - halfWidth, y - 7.5f);
            hex.lineTo (x, y - radius);
            hex.lineTo (x + halfWidth, y - 7.5f);
            hex.closeSubPath();
            mesh.addPath (hex);
        }
    }

    // A wide dark stroke under a thin light one, so each line reads as a groove with a highlight.
    g.setColour (juce::Colours::black.withAlpha (0.13f));
    g.strokePath (mesh, juce::PathStrokeType (1.6f));
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.strokePath (mesh, juce::PathStrokeType (0.7f));
}

void drawHueSweep (juce::Graphics& g, int w, int h)
{
    const float fw = (float) w, fh = (float) h;
    // Accumulated in single precision on purpose: 51 bands, the last at the edge.
    for (float t = 0.0f; t < 1.0f; t += 0.02f)
    {
        // Hue starts at 0.52 and wraps past 1: at t = 0.9 it would be 1.015, drawn as 0.015.
        const float hue = std::fmod (0.52f + 0.55f * t, 1.0f);
        g.setColour (juce::Colour::fromHSV (hue, 0.55f, 1.0f, 0.1f));
        // Each band is 0.03w + 1 wide but starts only 0.02w after the last, so the bands overlap
        // with no gaps; at w = 300 they are 10 px wide and 6 px apart.
        g.fillRect (t * fw, 0.0f, 0.03f * fw + 1.0f, fh);
    }
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // A diagonal highlight from 14% of the width at the top to 34% at the bottom.
    g.drawLine (0.14f * fw, 0.0f, 0.34f * fw, fh, 2.4f);
}

void drawTraces (juce::Graphics& g, int w, int h)
{
    // A fixed seed: every panel of one size shows the same pattern, every time.
    juce::Random random (12513041);
    // Matches the first pass of both loops, so it returns only when not one cell would be visited.
    if (! (h - 18 > 26 && w - 14 > 16))
        return;

    g.setColour (colours::accent.withAlpha (0.14f));
    for (int y = 26; y < h - 18; y += 34)
    {
        for (int x = 16; x < w - 14; x += 22)
        {
            // Every cell takes one nextFloat and each drawn cell one nextInt, in row order, so
            // about 55% of cells draw. Changing the grid's spacing or size shifts the sequence for
            // all cells after the change.
            if (random.nextFloat() > 0.55f)
                continue;

            const float fx = (float) x, fy = (float) y;
            // Four glyphs: a dash, a vertical bar, a ring and a caret.
            switch (random.nextInt (4))
            {
                case 0:
                    g.drawLine (fx, fy, fx + 9.0f, fy, 1.4f);
                    break;
                case 1:
                    g.drawLine (fx + 4.0f, fy - 6.0f, fx + 4.0f, fy + 6.0f, 1.4f);
                    break;
                case 2:
                    g.drawEllipse (fx, fy - 5.0f, 10.0f, 10.0f, 1.2f);
                    break;
                default:
                    g.drawLine (fx, fy + 5.0f, fx + 5.0f, fy - 5.0f, 1.3f);
                    g.drawLine (fx + 5.0f, fy - 5.0f, fx + 10.0f, fy + 5.0f, 1.3f);
                    break;
            }
        }
    }
}

void drawGrid (juce::Graphics& g, int w, int h)
{
    const auto c = colours::accent;
    const float fw = (float) w, fh = (float) h;

    // Horizontal rules every 96 px from y 58, each a faint 4 px glow with a brighter 1 px line in
    // it; vertical rules every 120 px from x 40 are built the same way but fainter. All are inset
    // 4 px from the edges.
    for (int y = 58; y < h - 20; y += 96)
    {
        g.setColour (c.withAlpha (0.1f));
        g.fillRect (4.0f, (float) y - 1.5f, fw - 8.0f, 4.0f);
        g.setColour (c.withAlpha (0.55f));
        g.fillRect (4.0f, (float) y, fw - 8.0f, 1.0f);
    }
    for (int x = 40; x < w - 20; x += 120)
    {
        g.setColour (c.withAlpha (0.07f));
        g.fillRect ((float) x - 1.5f, 4.0f, 4.0f, fh - 8.0f);
        g.setColour (c.withAlpha (0.3f));
        g.fillRect ((float) x, 4.0f, 1.0f, fh - 8.0f);
    }
}

void drawBrushed (juce::Graphics& g, int w, int h)
{
    const float top = 2.0f, bottom = (float) h - 2.0f;
    // A panel 4 px tall or less gets no brushing.
    if (bottom <= top)
        return;

    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // Light lines on every even x from 6 and dark ones on every fourth x from 7, so the two sets
    // never share a column.
    for (int x = 6; x < w; x += 2)
        g.drawVerticalLine (x, top, bottom);
    g.setColour (juce::Colours::black.withAlpha (0.05f));
    for (int x = 7; x < w; x += 4)
        g.drawVerticalLine (x, top, bottom);
}
} // namespace

PanelBase::PanelBase (juce::String titleText, juce::String subtitleText, juce::String tagText)
    : title (std::move (titleText)),
      subtitle (std::move (subtitleText)),
      tag (std::move (tagText))
{
    // The plate and its widgets change only where something asks to
    // repaint: the rest of every paint is a copy.
    setCachedComponentImage (new PixelCache (*this, paletteIdentity));
}

PanelBase::~PanelBase() = default;

void PanelBase::paintPanel (juce::Graphics&) {}

juce::Font PanelBase::headerFont()
{
    return uiFont (9.5f, juce::Font::bold, 0.09f);
}

int PanelBase::chipWidthFor (int w)
{
    // Under 174 px the chip is a fixed 58; from 174 up it is a third of the width, capped at 104.
    // The two rules meet at 174, where a third is exactly 58; a 300 px panel gets 100.
    return w < 174 ? 58 : juce::jmin (w / 3, 104);
}

juce::Rectangle<int> PanelBase::chipBounds() const
{
    if (! onPresetMenu)
        return {};
    const int w = getWidth();
    const int cw = chipWidthFor (w);
    // 22 px in from the right edge, top at 10, 16 tall; on a 300 px panel the chip spans x 178 to
    // 278.
    return { w - 22 - cw, 10, cw, 16 };
}

int PanelBase::headerRightLimit() const
{
    // With the chip, the text stops 8 px before it (170 on a 300 px panel); without it, 22 px from
    // the right. The floor of 46 leaves at least 24 px of text, since the text starts at x 22.
    const int limit = onPresetMenu ? chipBounds().getX() - 8 : getWidth() - 22;
    return juce::jmax (limit, 46);
}

juce::String PanelBase::fittedHeaderText (const juce::String& titleText, const juce::String& subtitleText,
                                          const juce::String& tagText, const juce::Font& font, int available)
{
    const juce::String tagPart = tagText.isEmpty() ? juce::String() : "  " + tagText;
    // Four spaces between title and subtitle, and two before a non-empty tag.
    const juce::String full = titleText + "    " + subtitleText + tagPart;
    // getStringWidth is already rounded up to a whole pixel.
    if (font.getStringWidth (full) > available)
        return titleText + tagPart;
    return full;
}

juce::Colour PanelBase::plateColourAt (juce::Point<float> p) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // A zero-sized panel has no gradient to sample, so the flat panel colour is returned.
    if (w <= 0.0f || h <= 0.0f)
        return colours::panel;
    const auto centre = juce::Point<float> (w, h) / 2.0f;
    // Distance from the centre over the half diagonal, the radius the vignette in paint() uses: 0
    // at the centre, 1 at a corner. On a 200 × 100 panel, (0, 0) is √(100² + 50²) ≈ 111.8 from the
    // centre, the full half diagonal, so 1.
    const float towardsCorner = juce::jlimit (0.0f, 1.0f, p.getDistanceFrom (centre) / centre.getDistanceFromOrigin());
    // Top to bottom from panelHi to panelLo like paint's plate gradient, then black at up to
    // shadeAtCorners (0.2) alpha at the corners, as the vignette draws it.
    return colours::panelHi.interpolatedWith (colours::panelLo, juce::jlimit (0.0f, 1.0f, p.y / h))
        .overlaidWith (juce::Colours::black.withAlpha (shadeAtCorners * towardsCorner));
}

void PanelBase::drawScrew (juce::Graphics& g, float cx, float cy)
{
    g.setColour (juce::Colour (0xFFC3C2BD));
    // An 8 px head with a darker rim and a slot tilted slightly off horizontal through its centre.
    g.fillEllipse (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
    g.setColour (juce::Colour (0xFF6F6F6A));
    g.drawEllipse (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f, 1.0f);
    g.setColour (juce::Colour (0xFF55555A));
    g.drawLine (cx - 2.6f, cy - 1.2f, cx + 2.6f, cy + 1.2f, 1.2f);
}

void PanelBase::sectionBox (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label)
{
    g.setColour (colours::boxLine);
    g.drawRoundedRectangle (r.toFloat(), 4.0f, 1.2f);

    if (label.isEmpty())
        return;

    // Width is estimated at 5 px per character plus 12, with no font measuring, so "LOOP" gets 32
    // px. The box straddles the top edge 5 px each way and is filled with the panel colour to hide
    // the frame line behind the label.
    const juce::Rectangle<int> labelBox (r.getX() + 10, r.getY() - 5, 5 * label.length() + 12, 10);
    g.setColour (colours::panel);
    g.fillRect (labelBox);
    g.setColour (colours::text);
    g.setFont (uiFont (8.0f, juce::Font::bold));
    g.drawText (label, labelBox, juce::Justification::centred, true);
}

void PanelBase::drawSurface (juce::Graphics& g, int style, int w, int h)
{
    switch (style)
    {
        case surfaceHexMesh:
            drawHexMesh (g, w, h);
            break;
        case surfaceHueSweep:
            drawHueSweep (g, w, h);
            break;
        case surfaceTraces:
            drawTraces (g, w, h);
            break;
        case surfaceGrid:
            drawGrid (g, w, h);
            break;
        default:
            drawBrushed (g, w, h);
            break;
    }
}

juce::Image& PanelBase::surfaceTexture()
{
    const int w = getWidth(), h = getHeight();
    // Rebuilt when there is no image yet, the theme generation has moved on or the size differs.
    const bool valid = surfaceCache.isValid() && surfaceGen == gThemeGen && surfaceCache.getWidth() == w
                    && surfaceCache.getHeight() == h;
    if (valid)
        return surfaceCache;

    surfaceGen = gThemeGen;
    // juce::Image needs positive dimensions, hence at least 1 × 1; the style still draws at the
    // true w and h. The last argument clears the image to transparent, so the plate gradient shows
    // between the pattern's translucent strokes.
    surfaceCache = juce::Image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
    juce::Graphics g (surfaceCache);
    drawSurface (g, gSurface, w, h);
    return surfaceCache;
}

void PanelBase::paintPresetChip (juce::Graphics& g)
{
    const auto chip = chipBounds();
    const float cx = (float) chip.getX();
    const int cw = chip.getWidth();

    g.setColour (colours::boxLine.withAlpha (chipHover ? 0.2f : 0.1f));
    g.fillRoundedRectangle (chip.toFloat(), 2.5f);
    g.setColour (colours::boxLine.withAlpha (chipHover ? 0.85f : 0.55f));
    // Inset half a pixel so the 0.8 px outline lies on the fill; the width cw − 1 is clamped at
    // zero.
    g.drawRoundedRectangle (cx + 0.5f, 10.5f, (float) juce::jmax (0, cw - 1), 15.0f, 2.5f, 0.8f);

    // Bold and in the text colour for "Custom" too: thinner or dimmer,
    // the small name did not stand out from the chip in every finish.
    g.setColour (colours::text);
    g.setFont (uiFont (7.2f, juce::Font::bold, 0.05f));
    // The name starts 6 px in and stops 19 px short of the chip's right end, leaving room for the
    // menu mark at cw − 7; jmax keeps the width from going negative on narrow chips.
    g.drawText (presetName.toUpperCase(), chip.getX() + 6, 10, juce::jmax (cw, 19) - 19, 16,
                juce::Justification::centredLeft, true);

    const float tx = cx + (float) cw - 7.0f;
    juce::Path mark;
    // A small downward-pointing triangle, its apex at y 20.2.
    mark.addTriangle (tx - 3.0f, 16.5f, tx + 3.0f, 16.5f, tx, 20.2f);
    g.setColour (colours::textDim);
    g.fillPath (mark);
}

void PanelBase::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float fw = (float) w, fh = (float) h;
    const auto b = getLocalBounds().toFloat();

    // Plate, surface, vignette, edge, top light.
    g.setGradientFill (juce::ColourGradient (colours::panelHi, 0.0f, 0.0f, colours::panelLo, 0.0f, fh, false));
    g.fillRoundedRectangle (b, 3.0f);

    // Drawn after the plate gradient and before the vignette, so the vignette darkens the texture
    // too.
    g.drawImageAt (surfaceTexture(), 0, 0);

    // Radial from clear at the centre to shadeAtCorners black at (0, h), a corner, so its radius
    // is the half diagonal that plateColourAt also uses.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, fw / 2.0f, fh / 2.0f,
                                             juce::Colours::black.withAlpha (shadeAtCorners), 0.0f, fh, true));
    g.fillRoundedRectangle (b, 3.0f);

    g.setColour (colours::panelEdge);
    // Inset half a pixel so the 1 px edge falls on whole pixels; jmax keeps the sizes non-negative
    // on tiny panels.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, fw - 1.0f), juce::jmax (0.0f, fh - 1.0f), 3.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine (3.0f, 1.5f, fw - 3.0f, 1.5f, 1.0f);

    // Screws stand 11 px in from each corner.
    drawScrew (g, 11.0f, 11.0f);
    drawScrew (g, fw - 11.0f, 11.0f);
    drawScrew (g, 11.0f, fh - 11.0f);
    drawScrew (g, fw - 11.0f, fh - 11.0f);

    // Without a title the whole header is skipped, chip and brand line included.
    if (title.isNotEmpty())
    {
        const int rightLimit = headerRightLimit();
        const auto font = headerFont();
        g.setColour (colours::text);
        g.setFont (font);
        // The text runs from x 22 to rightLimit and is fitted to that same width, so the full line
        // appears only when it ends before the chip.
        g.drawText (fittedHeaderText (title, subtitle, tag, font, rightLimit - 22), 22, 12, rightLimit - 22, 12,
                    juce::Justification::centredLeft, true);

        if (onPresetMenu)
            paintPresetChip (g);

        if (showBrand)
        {
            g.setColour (colours::textDim);
            g.setFont (uiFont (6.5f, juce::Font::plain, 0.12f));
            g.drawText ("TRAMSEL", 0, h - 13, w, 8, juce::Justification::centred, true);
        }
    }

    // Subclass drawing comes after the header so it lies over the plate, and before the ANIM mark
    // so the mark stays on top.
    paintPanel (g);

    if (animSelected)
    {
        const auto mark = colours::accent.withAlpha (0.95f);
        g.setColour (mark);
        g.drawRoundedRectangle (3.0f, 3.0f, juce::jmax (0.0f, fw - 6.0f), juce::jmax (0.0f, fh - 6.0f), 5.0f, 2.0f);
        // The ANIM badge sits 66 px from the right edge at y 30, just below the header.
        g.fillRoundedRectangle (fw - 66.0f, 30.0f, 54.0f, 14.0f, 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.78f));
        g.setFont (uiFont (8.0f, juce::Font::bold));
        g.drawText ("ANIM", w - 66, 30, 54, 14, juce::Justification::centred, true);
    }
}

void PanelBase::mouseMove (const juce::MouseEvent& e)
{
    // The chip is empty without a preset menu, so hover never turns on then.
    const bool over = chipBounds().contains (e.getPosition());
    if (over != chipHover)
    {
        chipHover = over;
        // Repaints only when the hover state flips, not on every move.
        repaint();
    }
}

void PanelBase::mouseExit (const juce::MouseEvent&)
{
    if (chipHover)
    {
        chipHover = false;
        repaint();
    }
}

void PanelBase::mouseDown (const juce::MouseEvent& e)
{
    const bool popup = isPopupPress (e);
    // Stored before any branch so whichever menu this press opens can appear at the press point.
    pressScreenPosition = e.getScreenPosition();

    // headerHeight is 38, so presses at y 38 and below count as body.
    if (e.position.y >= (float) headerHeight)
    {
        // Body: child widgets take their own presses.
        if (popup && onContextMenu)
            onContextMenu (this);
        return;
    }

    // A popup press anywhere in the header, or any press on the chip, goes to the preset menu;
    // with no menu installed the press is swallowed and starts no drag.
    if (popup || chipBounds().contains (e.getPosition()))
    {
        if (onPresetMenu)
            onPresetMenu (this);
        return;
    }

    // Only a plain press in the header off the chip starts a drag, and only when a drag handler is
    // set.
    if (onDrag)
    {
        dragging = true;
        onDrag (this, DragPhase::press, e.getScreenPosition());
    }
}

void PanelBase::mouseDrag (const juce::MouseEvent& e)
{
    // dragging stays false for presses that went to a menu or the body, so those never send moves.
    if (dragging && onDrag)
        onDrag (this, DragPhase::move, e.getScreenPosition());
}

void PanelBase::mouseUp (const juce::MouseEvent& e)
{
    if (dragging && onDrag)
    {
        // Cleared before the call, so each press that started a drag sends exactly one release.
        dragging = false;
        onDrag (this, DragPhase::release, e.getScreenPosition());
    }
}

} // namespace velunk
