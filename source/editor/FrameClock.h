#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velunk
{

// Calls `tick` at a steady rate on the message thread. While the component's
// window shows frames, the calls ride them: the framework's frame callback
// wakes the process anyway, so a tick made there costs no wake-up of its own,
// and what it repaints goes out in that same frame. Each tick falls on the
// frame nearest its time, so the rate holds on average. With no frames coming
// (no window yet, or one gone without telling), its own timer keeps the rate,
// as a plain timer would; while frames come, that timer only looks, twice a
// second, whether they stopped.
class FrameClock : private juce::Timer
{
public:
    FrameClock (juce::Component& component, int ticksPerSecond, std::function<void()> tick);
    ~FrameClock() override;

    void start();
    void stop();

    // Whether the ticks ride the window's frames now (rather than the timer),
    // and a call after each change of it.
    bool ridesFrames() const noexcept { return onFrames; }
    std::function<void()> onRidingChanged;

    // Frames gone this long hand the rate back to the timer.
    static constexpr double framesLostMs = 250.0;
    static constexpr int lookForFramesMs = 500;

private:
    void timerCallback() override;
    void frame();
    void ride (bool shouldRide);

    std::function<void()> tick;
    const int ticksPerSecond;
    const double periodMs;
    double nextMs = 0.0;
    double lastFrameMs = 0.0;
    double frameGapMs = 0.0;
    bool running = false;
    bool onFrames = false;
    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE (FrameClock)
};

} // namespace velunk
