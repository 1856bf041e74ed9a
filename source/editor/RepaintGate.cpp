/*
 * Opening the gate repaints the kept area once and empties it; setting the same state again does
 * nothing.
 */
#include "editor/RepaintGate.h"

#include <utility>

namespace velunk
{

void RepaintGate::setOpen (bool shouldBeOpen)
{
    if (open == shouldBeOpen)
        return;
    open = shouldBeOpen;
    if (open && ! kept.isEmpty())
        component.repaint (std::exchange (kept, {}));
}

} // namespace velunk
