#include "editor/FrameClock.h"

namespace velunk
{

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

FrameClock::FrameClock (juce::Component& component, int rate, std::function<void()> t)
    : tick (std::move (t)),
      ticksPerSecond (rate),
      periodMs (1000.0 / rate),
      frames (&component, [this] { frame(); })
{
}

FrameClock::~FrameClock()
{
    stopTimer();
}

void FrameClock::start()
{
    if (running)
        return;
    running = true;
    nextMs = nowMs() + periodMs;
    startTimerHz (ticksPerSecond);
    ride (false);
}

void FrameClock::stop()
{
    running = false;
    stopTimer();
    ride (false);
}

void FrameClock::ride (bool shouldRide)
{
    if (onFrames == shouldRide)
        return;
    onFrames = shouldRide;
    if (onRidingChanged)
        onRidingChanged();
}

void FrameClock::frame()
{
    const auto now = nowMs();
    if (lastFrameMs > 0.0)
        frameGapMs = juce::jlimit (0.0, periodMs, now - lastFrameMs);
    lastFrameMs = now;

    if (! running)
        return;
    if (! onFrames)
    {
        startTimer (lookForFramesMs);
        ride (true);
    }

    // The frame nearest the tick's time takes it: one less than half a frame
    // early rather than almost a whole frame late.
    if (now + frameGapMs / 2.0 < nextMs)
        return;
    nextMs += periodMs;
    if (nextMs <= now)
        nextMs = now + periodMs; // after a stall, no burst of ticks to catch up
    tick();
}

void FrameClock::timerCallback()
{
    const auto now = nowMs();
    if (onFrames)
    {
        if (now - lastFrameMs < framesLostMs)
            return;
        startTimerHz (ticksPerSecond);
        ride (false);
    }
    nextMs = now + periodMs;
    tick();
}

} // namespace velunk
