// Every kind, fed NaN or an infinity on any input for one block, must be back
// to finite output within two blocks: a stray value from a feedback patch may
// not freeze a module for good.

#include "ModuleFixture.h"

#include <modules/Bridge.h>
#include <modules/Bulkhead.h>
#include <modules/Conflux.h>
#include <modules/ContactPlate.h>
#include <modules/Doppler.h>
#include <modules/FlightComputer.h>
#include <modules/FlightPath.h>
#include <modules/IrisGate.h>
#include <modules/MemoryCore.h>
#include <modules/Orbit.h>
#include <modules/Prism.h>
#include <modules/Pulsar.h>
#include <modules/Spectra.h>
#include <modules/ThrusterArray.h>
#include <modules/TimeRift.h>
#include <modules/Translator.h>
#include <modules/UncertaintyDrive.h>
#include <modules/VectorField.h>
#include <modules/VoidChamber.h>
#include <modules/WarpCore.h>
#include <modules/WaveformReactor.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
using velunk::Module;
using Tree = juce::AudioProcessorValueTreeState;

// Every block in these tests is exactly this long, so "two blocks" below means 512 samples at 48
// kHz.
constexpr double rate = 48000.0;
constexpr int block = 256;

// One row of the parameterised suite: the name printed in test names, the key prefix the module's
// parameters live under, and a factory that builds the kind.
struct KindCase
{
    const char* name;
    const char* key;
    std::unique_ptr<Module> (*make) (Tree&, const juce::String&);
};

// Uses the same constructor dispatch as the fixture's makeModule. It returns the base Module
// pointer so that every kind fits the one factory signature in KindCase.
template <typename M>
std::unique_ptr<Module> make (Tree& params, const juce::String& key)
{
    if constexpr (std::is_constructible_v<M, Tree&, const juce::String&>)
        return std::make_unique<M> (params, key);
    else if constexpr (std::is_constructible_v<M, Tree&>)
        return std::make_unique<M> (params);
    else
        return std::make_unique<M>();
}

// Lets gtest print a case by its kind name in failure messages instead of dumping its bytes. gtest
// finds it by argument lookup, so nothing here calls it directly.
[[maybe_unused]] void PrintTo (const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every sample the module hands on: its outputs, or The Bridge's buses.
bool outputFinite (Module& m, std::string& where)
{
    // Scans any indexable sample container and stops at the first non-finite sample. It records
    // that sample as name[index] in `where` for the failure message.
    auto check = [&] (const auto& x, const juce::String& name)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (! std::isfinite (x[i]))
            {
                where = name.toStdString() + "[" + std::to_string (i) + "]";
                return false;
            }
        return true;
    };

    // The Bridge is judged by its left and right buses rather than its output ports, since those
    // buses carry what it hands on.
    if (auto* bridge = dynamic_cast<velunk::Bridge*> (&m))
        return check (bridge->left, "left") && check (bridge->right, "right");

    for (const auto& port : m.outputs)
        if (! check (port.buffer, port.name))
            return false;
    return true;
}

// Zeroes every input the way an unpatched one reads. This way the blocks after the bad one receive
// no further non-finite samples, and only the module's own state can keep the fault alive.
void clearInputs (Module& m)
{
    for (auto& port : m.inputs)
        std::fill (port.buffer.begin(), port.buffer.end(), 0.0f);
}

class NonFiniteInput : public ::testing::TestWithParam<KindCase>
{
};

TEST_P (NonFiniteInput, RecoversWithinTwoBlocks)
{
    const auto kind = GetParam();
    // One parameter tree per test. Every module built for this kind sits on it under the same key.
    velunk::test::ParameterHost host;

    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };

    // A throwaway module, used only to count inputs. Each input and bad value below gets its own
    // freshly built and prepared module, so one trial's state cannot leak into the next.
    const auto inputCount = kind.make (host.params, kind.key)->inputs.size();

    for (size_t input = 0; input < inputCount; ++input)
    {
        for (const float bad : badValues)
        {
            auto module = kind.make (host.params, kind.key);
            module->prepare (rate, block);
            SCOPED_TRACE (module->inputs[input].name.toStdString() + " fed " + std::to_string (bad));

            // A clean block first, so the bad value arrives at a module that has already run, not
            // one straight out of prepare.
            module->process (block);
            // Only this one input carries the bad value, for one whole block; the other inputs are
            // left untouched.
            std::fill (module->inputs[input].buffer.begin(), module->inputs[input].buffer.end(), bad);
            module->process (block);

            // The block right after may still carry it out; from the second one on all must be finite.
            for (int after = 1; after <= 4; ++after)
            {
                clearInputs (*module);
                module->process (block);
                std::string where;
                if (after >= 2)
                {
                    // ASSERT aborts the whole test at the first failure, so a kind that fails for
                    // one input and value is not tried on the remaining combinations.
                    ASSERT_TRUE (outputFinite (*module, where)) << where << " in block " << after << " after";
                }
            }
        }
    }
}

// Kinds without inputs still render finite output from the start.
TEST_P (NonFiniteInput, FreshModuleRendersFiniteSilenceOrSound)
{
    // Four blocks with no bad value at all. This separates a kind that is never finite from one
    // that fails to recover, which the recovery test alone could not tell apart.
    const auto kind = GetParam();
    velunk::test::ParameterHost host;
    auto module = kind.make (host.params, kind.key);
    module->prepare (rate, block);
    for (int b = 0; b < 4; ++b)
    {
        module->process (block);
        std::string where;
        ASSERT_TRUE (outputFinite (*module, where)) << where;
    }
}

// Runs both tests once per kind. The last argument names each instance after KindCase::name, so a
// failure reads as EveryKind/NonFiniteInput.RecoversWithinTwoBlocks/Orbit rather than a bare
// index.
INSTANTIATE_TEST_SUITE_P (EveryKind, NonFiniteInput,
                          ::testing::Values (KindCase { "Translator", "midi", make<velunk::Translator> },
                                             KindCase { "WaveformReactor", "osc1", make<velunk::WaveformReactor> },
                                             KindCase { "ThrusterArray", "envA", make<velunk::ThrusterArray> },
                                             KindCase { "IrisGate", "lpgA", make<velunk::IrisGate> },
                                             KindCase { "TimeRift", "dlyA", make<velunk::TimeRift> },
                                             KindCase { "VoidChamber", "revA", make<velunk::VoidChamber> },
                                             KindCase { "UncertaintyDrive", "souA", make<velunk::UncertaintyDrive> },
                                             KindCase { "FlightPath", "seq", make<velunk::FlightPath> },
                                             KindCase { "ContactPlate", "kbd", make<velunk::ContactPlate> },
                                             KindCase { "Conflux", "mixA", make<velunk::Conflux> },
                                             KindCase { "VectorField", "rtrA", make<velunk::VectorField> },
                                             KindCase { "MemoryCore", "loopA", make<velunk::MemoryCore> },
                                             KindCase { "WarpCore", "twsA", make<velunk::WarpCore> },
                                             KindCase { "Doppler", "shfA", make<velunk::Doppler> },
                                             KindCase { "Prism", "fltA", make<velunk::Prism> },
                                             KindCase { "Pulsar", "penA", make<velunk::Pulsar> },
                                             KindCase { "Bulkhead", "mmA", make<velunk::Bulkhead> },
                                             KindCase { "FlightComputer", "prgA", make<velunk::FlightComputer> },
                                             KindCase { "Orbit", "rotA", make<velunk::Orbit> },
                                             KindCase { "Spectra", "spcA", make<velunk::Spectra> },
                                             KindCase { "Bridge", "out", make<velunk::Bridge> }),
                          [] (const ::testing::TestParamInfo<KindCase>& kindCase)
                          { return std::string (kindCase.param.name); });
} // namespace
