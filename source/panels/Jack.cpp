/*
 * Implements the jack's mouse gestures and its drawing. A press, drag or release is passed
 * straight to the cable host, either with the jack itself or with a screen position. Audio ports
 * are drawn as a hexagonal nut around a dark socket, and outputs get a light ring. Other kinds are
 * drawn as a coloured ring, orange for pulse and blue otherwise: filled dark for inputs, shaded
 * for outputs. Every socket shape is centred on (cx, 13), the same point plugPoint reports, and
 * the legend sits along the bottom.
 */
#include "panels/Jack.h"

#include "look/KnobLook.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"

#include <cmath>

namespace velunk
{

Jack::Jack (CableHost& h, int moduleIndex, int portIndex, Dir direction, Port::Kind portKind,
            const juce::String& legend)
    : host (h),
      module (moduleIndex),
      port (portIndex),
      dir (direction),
      kind (portKind),
      label (legend)
{
    setSize (standardWidth, standardHeight);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Jack::~Jack() = default;

juce::Font Jack::legendFont()
{
    return uiFont (9.0f);
}

void Jack::mouseDown (const juce::MouseEvent& e)
{
    // A popup press goes to the host's right-click handler and starts no drag; any other press
    // starts a cable drag from this jack.
    if (isPopupPress (e))
        host.jackRightClicked (this);
    else
        host.jackDragStart (this);
}

void Jack::mouseDrag (const juce::MouseEvent& e)
{
    // Screen coordinates let the host follow the drag beyond the jack's own bounds.
    host.jackDragMove (e.getScreenPosition());
}

void Jack::mouseUp (const juce::MouseEvent& e)
{
    // The release of a right-click belongs to the right-click: no drag ran.
    if (! isPopupPress (e))
        host.jackDragEnd (e.getScreenPosition());
}

void Jack::paint (juce::Graphics& g)
{
    const float cx = (float) getWidth() * 0.5f;
    // The socket's centre is 5.8 + 7.2 = 13, the y of plugPoint.
    const juce::Rectangle<float> socket (cx - 7.2f, 5.8f, 14.4f, 14.4f);

    if (kind == Port::audio)
    {
        // A hexagonal nut.
        juce::Path nut;
        // Radius 11 around the plug point.
        nut.addPolygon ({ cx, 13.0f }, 6, 11.0f, juce::MathConstants<float>::pi / 6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF9FA1A8), cx - 10.0f, 3.0f, juce::Colour (0xFF54565C),
                                                 cx + 10.0f, 23.0f, false));
        g.fillPath (nut);
        g.setColour (juce::Colour (0xFF3C3C42));
        g.strokePath (nut, juce::PathStrokeType (1.0f));

        g.setColour (juce::Colour (0xFF0B0B0D));
        g.fillEllipse (socket);
        // Only outputs get the light ring around the socket, so the two directions of an audio
        // port can be told apart.
        if (dir == output)
        {
            g.setColour (juce::Colour (0xFFB9BBC2));
            g.drawEllipse (socket, 1.2f);
        }
        g.setColour (juce::Colours::black);
        g.fillEllipse (cx - 3.2f, 9.8f, 6.4f, 6.4f);
    }
    else
    {
        // Any kind other than pulse (and audio, handled above) takes the blue.
        const auto c = kind == Port::pulse ? colours::jackOrange : colours::capBlue;
        const juce::Rectangle<float> ring (cx - 10.0f, 3.0f, 20.0f, 20.0f);

        if (dir == input)
        {
            g.setColour (juce::Colour (0xFF2A2A2E));
            g.fillEllipse (ring);
            g.setColour (c);
            g.drawEllipse (ring, 2.6f);
        }
        else
        {
            g.setGradientFill (
                juce::ColourGradient (c.brighter (0.35f), cx - 5.0f, 7.0f, c.darker (0.3f), cx + 5.0f, 21.0f, true));
            g.fillEllipse (ring);
            g.setColour (c.darker (0.55f));
            g.drawEllipse (ring, 1.4f);
        }
        g.setColour (juce::Colours::black);
        // The 8.4 px hole is centred at 8.8 + 4.2 = 13, on the plug point.
        g.fillEllipse (cx - 4.2f, 8.8f, 8.4f, 8.4f);
    }

    const int h = getHeight();
    // The legend takes at most the bottom 13 px: at standardHeight 40 that is y 27 to 40; a jack
    // shorter than 13 px gives the legend its whole height.
    const int legendHeight = juce::jmin (13, h);
    // A legend wider than the jack ("1.2V/OCT") is drawn narrower, as far as
    // the editor's texts may be, before it would be cut.
    g.setColour (colours::textDim);
    g.setFont (legendFont());
    g.drawFittedText (label, 0, h - legendHeight, getWidth(), legendHeight, juce::Justification::centred, 1,
                      VelunkLookAndFeel::narrowestText);
}

} // namespace velunk
