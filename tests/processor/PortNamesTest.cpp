// The port names that the layouts, the generator and the router join jacks
// by: each names the port of the module that carries that name, and every
// module builds exactly its kind's port lists.

#include <frame/ModuleKinds.h>
#include <frame/Ports.h>
#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

namespace
{
using velunk::Port;

// One processor is shared by the whole suite; the tests only read its graph.
class PortNames : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { processor = new VelunkProcessor(); }
    static void TearDownTestSuite()
    {
        delete processor;
        processor = nullptr;
    }

    static const velunk::Module& firstOf (const char* code)
    {
        // Looks up the kind by its code and takes the graph module at that kind's first instance
        // index.
        return *processor->graph.modules[(size_t) velunk::kinds::firstIndex (velunk::kinds::get (code))];
    }

    static void expectPort (const char* code, bool input, int index, const char* name)
    {
        const auto& module = firstOf (code);
        const auto& list = input ? module.inputs : module.outputs;
        // ASSERT returns from the helper before an out-of-range index could be read.
        ASSERT_LT (index, (int) list.size()) << code << " " << name;
        EXPECT_EQ (list[(size_t) index].name, juce::String (name)) << code << (input ? " input " : " output ") << index;
    }

    static VelunkProcessor* processor;
};

VelunkProcessor* PortNames::processor = nullptr;

// The index called `name` in ports::kind::dir must be the port the module calls "name".
#define EXPECT_INPUT(kind, name) expectPort (#kind, true, velunk::ports::kind::in::name, #name)
// EXPECT_INPUT(osc, pitch) expands to a check that velunk::ports::osc::in::pitch indexes the first
// osc's input named "pitch"; EXPECT_OUTPUT does the same for outputs, stringising both arguments.
#define EXPECT_OUTPUT(kind, name) expectPort (#kind, false, velunk::ports::kind::out::name, #name)
} // namespace

TEST_F (PortNames, EveryModuleBuildsItsKindsPortLists)
{
    // Visits every instance of every kind and hands over its key and graph index, so instances
    // after the first are checked too.
    velunk::kinds::forEachInstance (
        [] (const velunk::ModuleKind& kind, int, const juce::String& key, int index)
        {
            const auto& module = *processor->graph.modules[(size_t) index];
            const auto lists = velunk::ports::portsOf (kind.code);
            SCOPED_TRACE (key);

            // Compares count first; ASSERT leaves the lambda before built could be indexed past
            // its end. Then it checks names and port kinds pair by pair in list order.
            const auto expectSame = [] (const std::vector<Port>& built, const velunk::ports::PortList& listed)
            {
                ASSERT_EQ ((int) built.size(), listed.size);
                size_t i = 0;
                for (const auto& port : listed)
                {
                    EXPECT_EQ (built[i].name, juce::String (port.name));
                    EXPECT_EQ (built[i].kind, port.kind);
                    ++i;
                }
            };
            expectSame (module.inputs, lists.inputs);
            expectSame (module.outputs, lists.outputs);
        });
}

// Only the first instance of each kind is checked here; the test above shows every other instance
// builds the same lists.
TEST_F (PortNames, EveryIndexNamesThePortOfItsName)
{
    EXPECT_OUTPUT (midi, pitch);
    EXPECT_OUTPUT (midi, pulse);
    EXPECT_OUTPUT (midi, vel);

    EXPECT_INPUT (osc, pitch);
    EXPECT_INPUT (osc, timbre);
    EXPECT_OUTPUT (osc, final);
    EXPECT_OUTPUT (osc, sine);
    EXPECT_OUTPUT (osc, modosc);

    EXPECT_INPUT (env, trig1);
    EXPECT_INPUT (env, trig2);
    EXPECT_INPUT (env, trig3);
    EXPECT_INPUT (env, trig4);
    EXPECT_OUTPUT (env, env1);
    EXPECT_OUTPUT (env, env2);
    EXPECT_OUTPUT (env, env3);
    EXPECT_OUTPUT (env, env4);

    EXPECT_INPUT (lpg, in1);
    EXPECT_INPUT (lpg, in2);
    EXPECT_INPUT (lpg, in3);
    EXPECT_INPUT (lpg, in4);
    EXPECT_INPUT (lpg, cv1);
    EXPECT_INPUT (lpg, cv2);
    EXPECT_INPUT (lpg, cv3);
    EXPECT_INPUT (lpg, cv4);
    EXPECT_OUTPUT (lpg, out1);
    EXPECT_OUTPUT (lpg, out2);
    EXPECT_OUTPUT (lpg, out3);
    EXPECT_OUTPUT (lpg, out4);

    EXPECT_INPUT (dly, inA);
    EXPECT_INPUT (dly, inB);
    EXPECT_INPUT (dly, tcvA);
    EXPECT_INPUT (dly, tcvB);
    EXPECT_OUTPUT (dly, outA);
    EXPECT_OUTPUT (dly, outB);

    EXPECT_INPUT (rev, inL);
    EXPECT_INPUT (rev, inR);
    EXPECT_OUTPUT (rev, outL);
    EXPECT_OUTPUT (rev, outR);

    EXPECT_INPUT (sou, rateCv1);
    EXPECT_INPUT (sou, rateCv2);
    EXPECT_INPUT (sou, qrvPulse);
    EXPECT_INPUT (sou, srvPulse1);
    EXPECT_INPUT (sou, srvPulse2);
    EXPECT_OUTPUT (sou, white);
    EXPECT_OUTPUT (sou, pink);
    EXPECT_OUTPUT (sou, red);
    EXPECT_OUTPUT (sou, fluct1);
    EXPECT_OUTPUT (sou, fluct2);
    EXPECT_OUTPUT (sou, qrv);
    EXPECT_OUTPUT (sou, srv1);
    EXPECT_OUTPUT (sou, srv2);

    EXPECT_INPUT (seq, clkA);
    EXPECT_INPUT (seq, clkB);
    EXPECT_OUTPUT (seq, cvA);
    EXPECT_OUTPUT (seq, pulseA);
    EXPECT_OUTPUT (seq, cvB);
    EXPECT_OUTPUT (seq, pulseB);

    EXPECT_OUTPUT (kbd, pitch);
    EXPECT_OUTPUT (kbd, pulse);
    EXPECT_OUTPUT (kbd, press);

    EXPECT_INPUT (mix, in1);
    EXPECT_INPUT (mix, in2);
    EXPECT_INPUT (mix, in3);
    EXPECT_INPUT (mix, in4);
    EXPECT_INPUT (mix, in5);
    EXPECT_INPUT (mix, in6);
    EXPECT_INPUT (mix, panCv1);
    EXPECT_INPUT (mix, panCv2);
    EXPECT_OUTPUT (mix, outL);
    EXPECT_OUTPUT (mix, outR);
    EXPECT_OUTPUT (mix, env);

    EXPECT_INPUT (rtr, in1);
    EXPECT_INPUT (rtr, in2);
    EXPECT_INPUT (rtr, in3);
    EXPECT_INPUT (rtr, in4);
    EXPECT_INPUT (rtr, xcv1);
    EXPECT_INPUT (rtr, xcv2);
    EXPECT_INPUT (rtr, xcv3);
    EXPECT_INPUT (rtr, xcv4);
    EXPECT_INPUT (rtr, ycv1);
    EXPECT_INPUT (rtr, ycv2);
    EXPECT_INPUT (rtr, ycv3);
    EXPECT_INPUT (rtr, ycv4);
    EXPECT_OUTPUT (rtr, frontL);
    EXPECT_OUTPUT (rtr, frontR);
    EXPECT_OUTPUT (rtr, rearL);
    EXPECT_OUTPUT (rtr, rearR);

    // Each kind's inputs are listed before its outputs.
    EXPECT_INPUT (loop, pitchIn);
    EXPECT_INPUT (loop, gateIn);
    EXPECT_INPUT (loop, clkIn);
    EXPECT_OUTPUT (loop, pitch);
    EXPECT_OUTPUT (loop, gate);
    EXPECT_OUTPUT (loop, bar);

    EXPECT_INPUT (tws, pitch);
    EXPECT_INPUT (tws, twist);
    EXPECT_OUTPUT (tws, final);
    EXPECT_OUTPUT (tws, modosc);

    EXPECT_INPUT (shf, in);
    EXPECT_INPUT (shf, cv);
    EXPECT_OUTPUT (shf, up);
    EXPECT_OUTPUT (shf, down);
    EXPECT_OUTPUT (shf, ring);

    EXPECT_INPUT (flt, in1);
    EXPECT_INPUT (flt, in2);
    EXPECT_INPUT (flt, in3);
    EXPECT_INPUT (flt, cv1);
    EXPECT_INPUT (flt, cv2);
    EXPECT_INPUT (flt, cv3);
    EXPECT_OUTPUT (flt, out1);
    EXPECT_OUTPUT (flt, out2);
    EXPECT_OUTPUT (flt, out3);

    EXPECT_INPUT (pen, clkIn);
    EXPECT_INPUT (pen, ratIn);
    EXPECT_OUTPUT (pen, tick);
    EXPECT_OUTPUT (pen, divA);
    EXPECT_OUTPUT (pen, divB);
    EXPECT_OUTPUT (pen, ratchet);
    EXPECT_OUTPUT (pen, tock);

    EXPECT_INPUT (mm, in1);
    EXPECT_INPUT (mm, mod1);
    EXPECT_INPUT (mm, in2);
    EXPECT_INPUT (mm, mod2);
    EXPECT_INPUT (mm, in3);
    EXPECT_INPUT (mm, mod3);
    EXPECT_INPUT (mm, in4);
    EXPECT_INPUT (mm, mod4);
    EXPECT_OUTPUT (mm, out1);
    EXPECT_OUTPUT (mm, out2);
    EXPECT_OUTPUT (mm, out3);
    EXPECT_OUTPUT (mm, out4);

    // Kinds with a single input or output are still checked, so a renamed constant fails here.
    EXPECT_INPUT (prg, advIn);
    EXPECT_OUTPUT (prg, chg);

    EXPECT_INPUT (rot, clk);
    EXPECT_OUTPUT (rot, cv);
    EXPECT_OUTPUT (rot, pulse);

    EXPECT_INPUT (spc, in);
    EXPECT_INPUT (spc, mod);
    EXPECT_INPUT (spc, tiltCv);
    EXPECT_OUTPUT (spc, odd);
    EXPECT_OUTPUT (spc, even);
    EXPECT_OUTPUT (spc, all);

    // out is checked for inputs only.
    EXPECT_INPUT (out, in1);
    EXPECT_INPUT (out, in2);
    EXPECT_INPUT (out, in3);
    EXPECT_INPUT (out, in4);
}
