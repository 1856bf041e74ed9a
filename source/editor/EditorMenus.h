#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelunkEditor;

namespace velunk
{
class PanelBase;
}

// The editor's pop-up menus, each built anew at every opening by a function
// that only builds it: the items carry their actions, which hold the editor
// through a safe pointer and do nothing once it is gone. The editor's show…
// operations (EditorMenus.cpp) build and show them asynchronously.
namespace velunk::menus
{

// Item identifiers of the program slot menu: the menu reports them.
constexpr int slotRollFresh = 1;
constexpr int slotFactoryBase = 100;   // + factory index
constexpr int slotLibraryBase = 10000; // + place among the library files offered

juce::PopupMenu themeMenu (VelunkEditor& editor);
juce::PopupMenu systemMenu (VelunkEditor& editor);
juce::PopupMenu slotMenu (VelunkEditor& editor, int slot);
juce::PopupMenu modulePresetMenu (VelunkEditor& editor, const juce::String& key, const juce::String& type);

// Where a panel's preset menu opens, on the screen: the chip of a panel that
// shows one, else the top 30 pixels of the panel; at any zoom.
juce::Rectangle<int> presetMenuArea (const PanelBase& panel);

} // namespace velunk::menus
