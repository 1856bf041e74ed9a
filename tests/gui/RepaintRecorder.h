#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velunk::rig
{

// Records every area a component is asked to repaint, in its own coordinates,
// its children's requests included (they travel up to it). Installed as the
// component's cached image, which the component then owns; painting goes on
// as before. Needs no window: a component that is visible collects the
// requests whether or not it is on the desktop.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    static RepaintRecorder& install (juce::Component& component)
    {
        auto* recorder = new RepaintRecorder (component);
        component.setCachedComponentImage (recorder);
        recorder->areas.clear(); // the installation's own repaint
        return *recorder;
    }

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        areas.push_back (component.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }

    void releaseResources() override {}

    // The union of everything recorded; empty when nothing was.
    juce::Rectangle<int> covered() const
    {
        juce::Rectangle<int> all;
        for (const auto& a : areas)
            all = all.isEmpty() ? a : all.getUnion (a);
        return all;
    }

    std::vector<juce::Rectangle<int>> areas;

private:
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    juce::Component& component;
};

} // namespace velunk::rig
