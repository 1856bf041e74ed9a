#include "NullPanelHost.h"
#include "PanelArgsFor.h"
#include "frame/ModuleKinds.h"
#include "panels/Controls.h"
#include "panels/Jack.h"
#include "panels/Knobs.h"
#include "panels/PanelRegistry.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

using namespace velunk;

namespace
{

using NullHost = velunk::test::NullPanelHost;

// The parameter a bound widget turns, or nothing for other components.
std::optional<juce::String> boundParameter (juce::Component& c)
{
    if (auto* knob = dynamic_cast<LabeledKnob*> (&c))
        return knob->paramId;
    if (auto* mini = dynamic_cast<MiniKnob*> (&c))
        return mini->paramId;
    if (auto* stepper = dynamic_cast<SemitoneStepper*> (&c))
        return stepper->paramId;
    if (auto* box = dynamic_cast<ModeBox*> (&c))
        return box->paramId;
    if (auto* toggle = dynamic_cast<ToggleSwitch*> (&c))
        return toggle->paramId;
    if (auto* fader = dynamic_cast<Fader*> (&c))
        return fader->paramId;
    return std::nullopt;
}

void collectBound (juce::Component& c, std::vector<juce::String>& out)
{
    for (auto* child : c.getChildren())
    {
        if (auto id = boundParameter (*child))
            out.push_back (*id);
        else
            collectBound (*child, out);
    }
}

// Every kind's panel, at its first and its last instance: each jack is a
// direct child and stands for one real port of the panel's own module (its
// graph index, port index, direction and kind), every port has exactly one
// jack, no two jacks overlap and all sit on the plate below the header; every
// knob, stepper and mode box turns a parameter that exists and that the
// panel's own module owns.
TEST (PanelRegistry, EveryPanelsJacksAndKnobsBelongToItsOwnModule)
{
    VelunkProcessor processor;
    NullHost host;

    for (const auto& kind : kinds::table)
    {
        for (const int instance : { 0, kind.instances - 1 })
        {
            const auto key = kinds::moduleKey (kind, instance);
            SCOPED_TRACE (key);
            ASSERT_GE (processor.indexForKey (key), 0);
            const auto args = test::panelArgsFor (processor, host, key);
            const int index = args.graphIndex;
            auto& module = args.module;
            auto panel = createPanel (args);
            ASSERT_NE (panel, nullptr);
            EXPECT_EQ (panel->title, kind.title);
            panel->setSize (kind.width * 300, 432);

            std::vector<Jack*> jacks;
            for (auto* child : panel->getChildren())
                if (auto* jack = dynamic_cast<Jack*> (child))
                    jacks.push_back (jack);

            std::set<std::pair<int, int>> seen;
            for (size_t n = 0; n < jacks.size(); ++n)
            {
                const auto* jack = jacks[n];
                SCOPED_TRACE (jack->label);
                EXPECT_EQ (&jack->host, &host);
                EXPECT_EQ (jack->module, index);
                const auto& ports = jack->dir == Jack::input ? module.inputs : module.outputs;
                ASSERT_GE (jack->port, 0);
                ASSERT_LT (jack->port, (int) ports.size());
                EXPECT_EQ (jack->kind, ports[(size_t) jack->port].kind);
                EXPECT_TRUE (seen.insert ({ (int) jack->dir, jack->port }).second) << "two jacks for one port";
                EXPECT_TRUE (panel->getLocalBounds().contains (jack->getBounds()));
                EXPECT_GE (jack->getY(), 38);
                for (size_t k = 0; k < n; ++k)
                    EXPECT_FALSE (jacks[k]->getBounds().intersects (jack->getBounds()))
                        << "overlaps " << jacks[k]->label;
            }
            EXPECT_EQ (seen.size(), module.inputs.size() + module.outputs.size());

            std::vector<juce::String> bound;
            collectBound (*panel, bound);
            for (const auto& id : bound)
            {
                SCOPED_TRACE (id);
                EXPECT_NE (processor.parameters.getParameter (id), nullptr);
                EXPECT_EQ (processor.ownerKeyForParam (id), key);
            }
        }
    }

    // A kind no panel is registered for.
    auto unknown = test::panelArgsFor (processor, host, kinds::keyAt (0));
    unknown.kindCode = unknown.key = "nope";
    EXPECT_EQ (createPanel (unknown), nullptr);
}

} // namespace

// Over every kind's panel, no two controls a press reaches (jacks, knobs,
// boxes, buttons, steppers) lie over each other: a press on one never lands
// on another.
TEST (PanelRegistry, NoTwoControlsOfAPanelOverlap)
{
    VelunkProcessor processor;
    NullHost host;

    for (const auto& kind : kinds::table)
    {
        const auto key = kinds::moduleKey (kind, 0);
        SCOPED_TRACE (key);
        ASSERT_GE (processor.indexForKey (key), 0);
        auto panel = createPanel (test::panelArgsFor (processor, host, key));
        ASSERT_NE (panel, nullptr);
        panel->setSize (kind.width * 300, 432);

        // Where a press reaches each control: a labelled knob's margin for
        // its scale numbers takes no press of its own, its knob and legend do.
        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> controls;
        for (auto* child : panel->getChildren())
        {
            bool takesPresses = false, childrenTake = false;
            child->getInterceptsMouseClicks (takesPresses, childrenTake);
            if (! child->isVisible() || ! (takesPresses || childrenTake) || child->getBounds().isEmpty())
                continue;
            auto area = child->getBounds();
            if (auto* knob = dynamic_cast<LabeledKnob*> (child))
                area = knob->slider.getBounds().getUnion (knob->label.getBounds()) + child->getPosition();
            controls.emplace_back (child, area);
        }
        for (size_t n = 0; n < controls.size(); ++n)
            for (size_t k = 0; k < n; ++k)
                EXPECT_FALSE (controls[k].second.intersects (controls[n].second))
                    << typeid (*controls[k].first).name() << " at " << controls[k].second.toString() << " and "
                    << typeid (*controls[n].first).name() << " at " << controls[n].second.toString();
    }
}
