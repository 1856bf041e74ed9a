/*
 * Checks the module frame through a probe module with two inputs and two outputs of mixed kinds.
 * It covers the defaults before prepare, buffer sizing and zeroing by prepare, the rule for which
 * port kinds may be cabled, and cable equality.
 */
#include <frame/ModuleFrame.h>

#include <gtest/gtest.h>

namespace
{
// Ports are added in declaration order, so inputs[1] is cv and outputs[1] is the pulse gate.
// process does nothing, since only the frame is under test.
struct ProbeModule : velunk::Module
{
    ProbeModule() : Module ("probe")
    {
        addInput ("in", velunk::Port::audio);
        addInput ("cv", velunk::Port::cv);
        addOutput ("out", velunk::Port::audio);
        addOutput ("gate", velunk::Port::pulse);
    }
    void process (int) override {}
};
} // namespace

TEST (ModuleFrame, FreshModuleHasDefaultRateAndEmptyBuffers)
{
    ProbeModule m;
    EXPECT_EQ (m.sampleRate, 44100.0);
    for (auto* ports : { &m.inputs, &m.outputs })
        for (auto& p : *ports)
            EXPECT_TRUE (p.buffer.empty());
    EXPECT_EQ (m.inputs[1].name, "cv");
    EXPECT_EQ (m.outputs[1].kind, velunk::Port::pulse);
}

TEST (ModuleFrame, PrepareSizesAndZeroesEveryBuffer)
{
    ProbeModule m;
    m.prepare (48000.0, 256);
    EXPECT_EQ (m.sampleRate, 48000.0);
    for (auto* ports : { &m.inputs, &m.outputs })
        for (auto& p : *ports)
        {
            ASSERT_EQ (p.buffer.size(), 256u);
            // Filling every buffer with 3 before the second prepare shows that shrinking to 128
            // also clears the old samples rather than only truncating.
            std::fill (p.buffer.begin(), p.buffer.end(), 3.0f);
        }

    m.prepare (48000.0, 128);
    for (auto* ports : { &m.inputs, &m.outputs })
        for (auto& p : *ports)
        {
            ASSERT_EQ (p.buffer.size(), 128u);
            for (float s : p.buffer)
                EXPECT_EQ (s, 0.0f);
        }
}

TEST (ModuleFrame, KindRuleKeepsAudioApartFromControl)
{
    using K = velunk::Port;
    struct Row
    {
        K::Kind src, dst;
        bool ok;
    };
    // Audio connects only to audio. cv and pulse connect to each other and to themselves, in both
    // directions.
    const Row rows[] = {
        { K::audio, K::audio, true }, { K::audio, K::cv, false },    { K::audio, K::pulse, false },
        { K::cv, K::audio, false },   { K::pulse, K::audio, false }, { K::pulse, K::cv, true },
        { K::cv, K::pulse, true },    { K::cv, K::cv, true },        { K::pulse, K::pulse, true },
    };
    for (auto& r : rows)
        EXPECT_EQ (velunk::portKindsCompatible (r.src, r.dst), r.ok) << r.src << "->" << r.dst;
}

TEST (ModuleFrame, CablesCompareByAllFourFields)
{
    velunk::Cable a { 1, 0, 2, 0 }, b { 1, 0, 2, 1 }, c { 1, 0, 2, 0 };
    EXPECT_NE (a, b);
    EXPECT_EQ (a, c);
    // A cable from a module to itself is a plain value; nothing in Cable rejects it.
    velunk::Cable self { 3, 0, 3, 0 };
    EXPECT_EQ (self.srcModule, self.dstModule);
}
