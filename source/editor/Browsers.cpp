#include "editor/PluginEditor.h"

// The factory patch browser, the patch library browser and the quick save:
// not built yet.

void VelunkEditor::showPresetBrowser() {}

void VelunkEditor::showLibraryBrowser() {}

void VelunkEditor::quickSave() {}
