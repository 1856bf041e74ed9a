#include "editor/PluginEditor.h"

// The theme, system, program slot and module preset menus: not built yet.

void VelunkEditor::showSystemMenu() {}

void VelunkEditor::showThemeMenu() {}

void VelunkEditor::showSlotMenu (int) {}

void VelunkEditor::showModulePresetMenu (const juce::String&, const juce::String&, velunk::PanelBase*) {}

juce::String VelunkEditor::currentPresetName (const juce::String&, const juce::String&)
{
    return "Custom";
}

void VelunkEditor::saveModulePreset (const juce::String&, const juce::String&) {}

void VelunkEditor::refreshPresetLabels() {}
