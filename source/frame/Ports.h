#pragma once

#include "ModuleFrame.h"

#include <string_view>

// The jacks of every module kind, by kind code. For each kind, `in` and `out`
// name the port indices (ports::lpg::in::cv1 is input 4 of an Iris Gate) and
// `inputs` and `outputs` list each port's name and kind in index order. A
// module creates its ports from these lists, and everything that joins jacks
// (the factory layouts, the default patch, the generator, the re-patch
// router, the editor) names them through the indices.
//
// Stored cables hold port indices, so the order of every list is part of the
// patch format and never changes.
namespace velunk::ports
{

// Laid out by hand in rows and columns, which the formatter would re-pack.
// clang-format off

// Translator
namespace midi
{
    namespace out { enum Index : int32_t { pitch, pulse, vel }; }
    inline constexpr PortDef outputs[] = { { "pitch", Port::cv }, { "pulse", Port::pulse }, { "vel", Port::cv } };
} // namespace midi

// Waveform Reactor
namespace osc
{
    namespace in { enum Index : int32_t { pitch, timbre }; }
    namespace out { enum Index : int32_t { final, sine, modosc }; }
    inline constexpr PortDef inputs[] = { { "pitch", Port::cv }, { "timbre", Port::cv } };
    inline constexpr PortDef outputs[] = { { "final", Port::audio }, { "sine", Port::audio },
                                            { "modosc", Port::audio } };
} // namespace osc

// Thruster Array
namespace env
{
    namespace in { enum Index : int32_t { trig1, trig2, trig3, trig4 }; }
    namespace out { enum Index : int32_t { env1, env2, env3, env4 }; }
    inline constexpr PortDef inputs[] = { { "trig1", Port::pulse }, { "trig2", Port::pulse },
                                           { "trig3", Port::pulse }, { "trig4", Port::pulse } };
    inline constexpr PortDef outputs[] = { { "env1", Port::cv }, { "env2", Port::cv }, { "env3", Port::cv },
                                            { "env4", Port::cv } };
} // namespace env

// Iris Gate
namespace lpg
{
    namespace in { enum Index : int32_t { in1, in2, in3, in4, cv1, cv2, cv3, cv4 }; }
    namespace out { enum Index : int32_t { out1, out2, out3, out4 }; }
    inline constexpr PortDef inputs[] = { { "in1", Port::audio }, { "in2", Port::audio }, { "in3", Port::audio },
                                           { "in4", Port::audio }, { "cv1", Port::cv }, { "cv2", Port::cv },
                                           { "cv3", Port::cv }, { "cv4", Port::cv } };
    inline constexpr PortDef outputs[] = { { "out1", Port::audio }, { "out2", Port::audio }, { "out3", Port::audio },
                                            { "out4", Port::audio } };
} // namespace lpg

// Time Rift
namespace dly
{
    namespace in { enum Index : int32_t { inA, inB, tcvA, tcvB }; }
    namespace out { enum Index : int32_t { outA, outB }; }
    inline constexpr PortDef inputs[] = { { "inA", Port::audio }, { "inB", Port::audio }, { "tcvA", Port::cv },
                                           { "tcvB", Port::cv } };
    inline constexpr PortDef outputs[] = { { "outA", Port::audio }, { "outB", Port::audio } };
} // namespace dly

// Void Chamber
namespace rev
{
    namespace in { enum Index : int32_t { inL, inR }; }
    namespace out { enum Index : int32_t { outL, outR }; }
    inline constexpr PortDef inputs[] = { { "inL", Port::audio }, { "inR", Port::audio } };
    inline constexpr PortDef outputs[] = { { "outL", Port::audio }, { "outR", Port::audio } };
} // namespace rev

// Uncertainty Drive
namespace sou
{
    namespace in { enum Index : int32_t { rateCv1, rateCv2, qrvPulse, srvPulse1, srvPulse2 }; }
    namespace out { enum Index : int32_t { white, pink, red, fluct1, fluct2, qrv, srv1, srv2 }; }
    inline constexpr PortDef inputs[] = { { "rateCv1", Port::cv }, { "rateCv2", Port::cv },
                                           { "qrvPulse", Port::pulse }, { "srvPulse1", Port::pulse },
                                           { "srvPulse2", Port::pulse } };
    inline constexpr PortDef outputs[] = { { "white", Port::audio }, { "pink", Port::audio }, { "red", Port::audio },
                                            { "fluct1", Port::cv }, { "fluct2", Port::cv }, { "qrv", Port::cv },
                                            { "srv1", Port::cv }, { "srv2", Port::cv } };
} // namespace sou

// Flight Path
namespace seq
{
    namespace in { enum Index : int32_t { clkA, clkB }; }
    namespace out { enum Index : int32_t { cvA, pulseA, cvB, pulseB }; }
    inline constexpr PortDef inputs[] = { { "clkA", Port::pulse }, { "clkB", Port::pulse } };
    inline constexpr PortDef outputs[] = { { "cvA", Port::cv }, { "pulseA", Port::pulse }, { "cvB", Port::cv },
                                            { "pulseB", Port::pulse } };
} // namespace seq

// Contact Plate
namespace kbd
{
    namespace out { enum Index : int32_t { pitch, pulse, press }; }
    inline constexpr PortDef outputs[] = { { "pitch", Port::cv }, { "pulse", Port::pulse }, { "press", Port::cv } };
} // namespace kbd

// Conflux
namespace mix
{
    namespace in { enum Index : int32_t { in1, in2, in3, in4, in5, in6, panCv1, panCv2 }; }
    namespace out { enum Index : int32_t { outL, outR, env }; }
    inline constexpr PortDef inputs[] = { { "in1", Port::audio }, { "in2", Port::audio }, { "in3", Port::audio },
                                           { "in4", Port::audio }, { "in5", Port::audio }, { "in6", Port::audio },
                                           { "panCv1", Port::cv }, { "panCv2", Port::cv } };
    inline constexpr PortDef outputs[] = { { "outL", Port::audio }, { "outR", Port::audio }, { "env", Port::cv } };
} // namespace mix

// Vector Field
namespace rtr
{
    namespace in { enum Index : int32_t { in1, in2, in3, in4, xcv1, xcv2, xcv3, xcv4, ycv1, ycv2, ycv3, ycv4 }; }
    namespace out { enum Index : int32_t { frontL, frontR, rearL, rearR }; }
    inline constexpr PortDef inputs[] = { { "in1", Port::audio }, { "in2", Port::audio }, { "in3", Port::audio },
                                           { "in4", Port::audio }, { "xcv1", Port::cv }, { "xcv2", Port::cv },
                                           { "xcv3", Port::cv }, { "xcv4", Port::cv }, { "ycv1", Port::cv },
                                           { "ycv2", Port::cv }, { "ycv3", Port::cv }, { "ycv4", Port::cv } };
    inline constexpr PortDef outputs[] = { { "frontL", Port::audio }, { "frontR", Port::audio },
                                            { "rearL", Port::audio }, { "rearR", Port::audio } };
} // namespace rtr

// Memory Core
namespace loop
{
    namespace in { enum Index : int32_t { pitchIn, gateIn, clkIn }; }
    namespace out { enum Index : int32_t { pitch, gate, bar }; }
    inline constexpr PortDef inputs[] = { { "pitchIn", Port::cv }, { "gateIn", Port::pulse },
                                           { "clkIn", Port::pulse } };
    inline constexpr PortDef outputs[] = { { "pitch", Port::cv }, { "gate", Port::pulse }, { "bar", Port::pulse } };
} // namespace loop

// Warp Core
namespace tws
{
    namespace in { enum Index : int32_t { pitch, twist }; }
    namespace out { enum Index : int32_t { final, modosc }; }
    inline constexpr PortDef inputs[] = { { "pitch", Port::cv }, { "twist", Port::cv } };
    inline constexpr PortDef outputs[] = { { "final", Port::audio }, { "modosc", Port::audio } };
} // namespace tws

// Doppler
namespace shf
{
    namespace in { enum Index : int32_t { in, cv }; }
    namespace out { enum Index : int32_t { up, down, ring }; }
    inline constexpr PortDef inputs[] = { { "in", Port::audio }, { "cv", Port::cv } };
    inline constexpr PortDef outputs[] = { { "up", Port::audio }, { "down", Port::audio }, { "ring", Port::audio } };
} // namespace shf

// Prism
namespace flt
{
    namespace in { enum Index : int32_t { in1, in2, in3, cv1, cv2, cv3 }; }
    namespace out { enum Index : int32_t { out1, out2, out3 }; }
    inline constexpr PortDef inputs[] = { { "in1", Port::audio }, { "in2", Port::audio }, { "in3", Port::audio },
                                           { "cv1", Port::cv }, { "cv2", Port::cv }, { "cv3", Port::cv } };
    inline constexpr PortDef outputs[] = { { "out1", Port::audio }, { "out2", Port::audio }, { "out3", Port::audio } };
} // namespace flt

// Pulsar
namespace pen
{
    namespace in { enum Index : int32_t { clkIn, ratIn }; }
    namespace out { enum Index : int32_t { tick, divA, divB, ratchet, tock }; }
    inline constexpr PortDef inputs[] = { { "clkIn", Port::pulse }, { "ratIn", Port::pulse } };
    inline constexpr PortDef outputs[] = { { "tick", Port::pulse }, { "divA", Port::pulse }, { "divB", Port::pulse },
                                            { "ratchet", Port::pulse }, { "tock", Port::pulse } };
} // namespace pen

// Utility Bay: bays 1 and 2 carry control voltages, 3 and 4 audio
namespace mm
{
    namespace in { enum Index : int32_t { in1, mod1, in2, mod2, in3, mod3, in4, mod4 }; }
    namespace out { enum Index : int32_t { out1, out2, out3, out4 }; }
    inline constexpr PortDef inputs[] = { { "in1", Port::cv }, { "mod1", Port::cv }, { "in2", Port::cv },
                                           { "mod2", Port::cv }, { "in3", Port::audio }, { "mod3", Port::cv },
                                           { "in4", Port::audio }, { "mod4", Port::cv } };
    inline constexpr PortDef outputs[] = { { "out1", Port::cv }, { "out2", Port::cv }, { "out3", Port::audio },
                                            { "out4", Port::audio } };
} // namespace mm

// Flight Computer
namespace prg
{
    namespace in { enum Index : int32_t { advIn }; }
    namespace out { enum Index : int32_t { chg }; }
    inline constexpr PortDef inputs[] = { { "advIn", Port::pulse } };
    inline constexpr PortDef outputs[] = { { "chg", Port::pulse } };
} // namespace prg

// Orbit
namespace rot
{
    namespace in { enum Index : int32_t { clk }; }
    namespace out { enum Index : int32_t { cv, pulse }; }
    inline constexpr PortDef inputs[] = { { "clk", Port::pulse } };
    inline constexpr PortDef outputs[] = { { "cv", Port::cv }, { "pulse", Port::pulse } };
} // namespace rot

// Spectra
namespace spc
{
    namespace in { enum Index : int32_t { in, mod, tiltCv }; }
    namespace out { enum Index : int32_t { odd, even, all }; }
    inline constexpr PortDef inputs[] = { { "in", Port::audio }, { "mod", Port::audio }, { "tiltCv", Port::cv } };
    inline constexpr PortDef outputs[] = { { "odd", Port::audio }, { "even", Port::audio }, { "all", Port::audio } };
} // namespace spc

// The Bridge
namespace out
{
    namespace in { enum Index : int32_t { in1, in2, in3, in4 }; }
    inline constexpr PortDef inputs[] = { { "in1", Port::audio }, { "in2", Port::audio }, { "in3", Port::audio },
                                           { "in4", Port::audio } };
} // namespace out

// clang-format on

// One of a kind's port lists, for range-for.
struct PortList
{
    const PortDef* first = nullptr;
    int size = 0;

    const PortDef* begin() const noexcept { return first; }
    const PortDef* end() const noexcept { return first + size; }
    const PortDef& operator[] (int index) const noexcept { return first[index]; }
};

// The two lists of a kind by its code (empty lists for a code without ports).
struct KindPorts
{
    PortList inputs;
    PortList outputs;
};

KindPorts portsOf (std::string_view code) noexcept;

} // namespace velunk::ports
