#pragma once

#include "panels/CableHost.h"

namespace velunk
{

struct KnobSets;

// What the widgets a panel builds reach outside the panel through: its jacks
// report their mouse gestures (CableHost), its knobs take the knob sets of the
// instance the panels show. The editor implements it; a panel only hands it
// on to the widgets it builds, so panels never see the editor.
class PanelHost : public CableHost
{
public:
    // The opt-out and touch sets every knob a panel builds marks and reads;
    // they outlive the panels.
    virtual KnobSets& knobSets() = 0;
};

} // namespace velunk
