#pragma once

namespace velunk
{

// Where a module move is: the press that starts it, a move of the pointer,
// the release that ends it.
enum class DragPhase
{
    press,
    move,
    release
};

} // namespace velunk
