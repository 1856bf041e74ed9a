/*
 * Looks a module kind up by its code and returns views of that kind's input and output port
 * tables; codes are compared exactly, one after another, and an unknown code gets two empty lists.
 */
#include "Ports.h"

namespace velunk::ports
{
namespace
{
// The array extent is deduced as a template argument, so each list's size always matches its table
// and needs no separate count.
template <size_t NI, size_t NO>
constexpr KindPorts both (const PortDef (&inputs)[NI], const PortDef (&outputs)[NO])
{
    return { { inputs, (int) NI }, { outputs, (int) NO } };
}

template <size_t NO>
constexpr KindPorts outputsOnly (const PortDef (&outputs)[NO])
{
    // The default input list is null with size zero, so a range-for over it runs no times.
    return { {}, { outputs, (int) NO } };
}

template <size_t NI>
constexpr KindPorts inputsOnly (const PortDef (&inputs)[NI])
{
    return { { inputs, (int) NI }, {} };
}
} // namespace

KindPorts portsOf (std::string_view code) noexcept
{
    // midi and kbd have only outputs, and out only inputs.
    if (code == "midi")
        return outputsOnly (midi::outputs);
    if (code == "osc")
        return both (osc::inputs, osc::outputs);
    if (code == "env")
        return both (env::inputs, env::outputs);
    if (code == "lpg")
        return both (lpg::inputs, lpg::outputs);
    if (code == "dly")
        return both (dly::inputs, dly::outputs);
    if (code == "rev")
        return both (rev::inputs, rev::outputs);
    if (code == "sou")
        return both (sou::inputs, sou::outputs);
    if (code == "seq")
        return both (seq::inputs, seq::outputs);
    if (code == "kbd")
        return outputsOnly (kbd::outputs);
    if (code == "mix")
        return both (mix::inputs, mix::outputs);
    if (code == "rtr")
        return both (rtr::inputs, rtr::outputs);
    if (code == "loop")
        return both (loop::inputs, loop::outputs);
    if (code == "tws")
        return both (tws::inputs, tws::outputs);
    if (code == "shf")
        return both (shf::inputs, shf::outputs);
    if (code == "flt")
        return both (flt::inputs, flt::outputs);
    if (code == "pen")
        return both (pen::inputs, pen::outputs);
    if (code == "mm")
        return both (mm::inputs, mm::outputs);
    if (code == "prg")
        return both (prg::inputs, prg::outputs);
    if (code == "rot")
        return both (rot::inputs, rot::outputs);
    if (code == "spc")
        return both (spc::inputs, spc::outputs);
    if (code == "out")
        return inputsOnly (out::inputs);
    // An empty or unrecognised code, including one that differs only in letter case, returns both
    // lists empty rather than failing.
    return {};
}

} // namespace velunk::ports
