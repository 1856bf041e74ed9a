#pragma once

#include "panels/CableHost.h"
#include "frame/ModuleFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// The socket of one port of one module. It draws the port's kind and
// direction and hands every gesture to its cable host; it never learns what
// came of it. Panels place it by its top-left corner.
class Jack : public juce::Component
{
public:
    enum Dir : int32_t
    {
        input = 0,
        output = 1
    };

    static constexpr int standardWidth = 34;
    static constexpr int standardHeight = 40;

    Jack (CableHost& host, int module, int port, Dir dir, Port::Kind kind, const juce::String& label);
    ~Jack() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The legend's type, below the socket.
    static juce::Font legendFont();

    // The centre of the socket in the jack's own coordinates: where cables plug in.
    juce::Point<float> plugPoint() const { return { (float) getWidth() * 0.5f, 13.0f }; }

    CableHost& host;
    const int module; // graph index of the module
    const int port;   // index among the module's inputs or outputs, by dir
    const Dir dir;
    const Port::Kind kind;
    const juce::String label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Jack)
};

} // namespace velunk
