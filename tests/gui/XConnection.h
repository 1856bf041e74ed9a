#pragma once

// The framework's own X connection and a second client beside it, for tests
// of how the framework's loop reads the connection. In a file of its own: the
// X headers these need define macros (Bool, None, Status) that clash with the
// test framework's and the engine's names.

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk::rig::xconnection
{

// The framework's own connection (an Xlib Display), null before it has one.
void* frameworkConnection();

// A round trip on the framework's connection: Xlib reads everything the
// server has sent the process so far into its queue, and nothing dispatches
// it. Afterwards the socket holds nothing the server sent before.
void roundTrip();

// Bytes wait on the framework's socket: its loop's poll() would wake.
bool socketReadable();

// Paints what the window has waiting, runs a round trip and hands what it
// read to the framework, with whatever that posts, until a round trip reads
// nothing, at most maxRounds times. The window system's answers to what the
// process asked for (the completions of its paints among them) are then all
// handled, and the window sends the server nothing more of its own accord.
// True when it settled.
bool settle (juce::ComponentPeer& peer, int maxRounds = 100);

// Another client moves the component's window to x, y of the screen and
// waits until the server has done it; the framework's connection gets a
// ConfigureNotify for it.
void moveWindowFromAnotherClient (juce::ComponentPeer& peer, int x, int y);

// Another client minimises the component's window as a window manager does
// (its WM_STATE iconic, then the window unmapped), or brings it back (normal
// state, mapped), and waits until the server has done it.
void minimiseFromAnotherClient (juce::ComponentPeer& peer);
void restoreFromAnotherClient (juce::ComponentPeer& peer);

} // namespace velunk::rig::xconnection
