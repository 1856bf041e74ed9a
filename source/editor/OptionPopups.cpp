#include "editor/PluginEditor.h"

// The RANDOM, REPATCH, REKNOB and ANIMATE option pop-ups: not built yet.

void VelunkEditor::showRandomOptions() {}

void VelunkEditor::showRepatchOptions() {}

void VelunkEditor::showReknobOptions() {}

void VelunkEditor::showAnimateOptions() {}
