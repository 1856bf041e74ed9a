#include "frame/ModuleKinds.h"
#include "panels/Jack.h"
#include "panels/PanelRegistry.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

using namespace velunk;

namespace
{

struct NullHost : CableHost
{
    void jackDragStart (Jack*) override {}
    void jackDragMove (juce::Point<int>) override {}
    void jackDragEnd (juce::Point<int>) override {}
    void jackRightClicked (Jack*) override {}
};

std::vector<Jack*> jacksOf (juce::Component& panel)
{
    std::vector<Jack*> out;
    for (auto* child : panel.getChildren())
        if (auto* jack = dynamic_cast<Jack*> (child))
            out.push_back (jack);
    return out;
}

// Every kind has a panel; each panel's jacks are exactly the ports of the
// module it shows: inputs in order, then outputs.
TEST (PanelRegistry, EveryKindHasAPanelWhoseJacksAreItsModulesPorts)
{
    VelunkProcessor processor;
    NullHost host;

    for (const auto& kind : kinds::table)
    {
        const juce::String code (kind.code);
        SCOPED_TRACE (code);
        const auto key = kinds::moduleKey (kind, 0);
        const int index = processor.indexForKey (key);
        ASSERT_GE (index, 0);
        auto& module = *processor.graph.modules[(size_t) index];
        PanelArgs args { processor.parameters, host, code, index, key, "A", module };
        auto panel = createPanel (args);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->title, kind.title);
        panel->setSize (kind.width * 300, 432);

        const auto jacks = jacksOf (*panel);
        ASSERT_EQ (jacks.size(), module.inputs.size() + module.outputs.size());
        size_t n = 0;
        for (auto [ports, dir] : { std::pair { &module.inputs, Jack::input }, { &module.outputs, Jack::output } })
        {
            for (size_t i = 0; i < ports->size(); ++i, ++n)
            {
                const auto* jack = jacks[n];
                EXPECT_EQ (&jack->host, &host);
                EXPECT_EQ (jack->module, index);
                EXPECT_EQ (jack->port, (int) i);
                EXPECT_EQ (jack->dir, dir);
                EXPECT_EQ (jack->kind, (*ports)[i].kind);
                EXPECT_EQ (jack->label, (*ports)[i].name.toUpperCase());
                // Laid out on the plate, below the header, not on top of each other.
                EXPECT_TRUE (panel->getLocalBounds().contains (jack->getBounds())) << jack->label;
                EXPECT_GE (jack->getY(), 38);
                for (size_t k = 0; k < n; ++k)
                    EXPECT_FALSE (jacks[k]->getBounds().intersects (jack->getBounds()));
            }
        }
    }

    PanelArgs unknown { processor.parameters, host, "nope", 0, "nope", "A", *processor.graph.modules[0] };
    EXPECT_EQ (createPanel (unknown), nullptr);
}

} // namespace
