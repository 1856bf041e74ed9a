#pragma once

// A test suite of one module instance whose tests share one parameter host:
// building the full layout is the slow part. Each test starts from the
// instance's default knobs.

#include "../frame/ParameterHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace velunk::test
{

class SharedHostTest : public ::testing::Test
{
protected:
    explicit SharedHostTest (const char* key) : moduleKey (key) {}

    static void SetUpTestSuite() { host = std::make_unique<ParameterHost>(); }
    static void TearDownTestSuite() { host.reset(); }

    void SetUp() override { host->resetToDefaults (moduleKey + "."); }

    // Sets one of the instance's knobs, named by its suffix (".glide"), to a
    // plain value through its range.
    void set (const juce::String& suffix, float value) const
    {
        auto* p = host->params.getParameter (moduleKey + suffix);
        ASSERT_NE (p, nullptr) << suffix;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    static inline std::unique_ptr<ParameterHost> host;
    const juce::String moduleKey;
};

} // namespace velunk::test
