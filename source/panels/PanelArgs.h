#pragma once

#include "panels/PanelHost.h"
#include "panels/PanelBase.h"
#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velunk
{

// What the editor hands every panel it makes: the parameter tree the knobs
// bind to, the host its widgets reach outside the panel through (the jacks
// report their gestures to it, the knobs take the instance's knob sets from
// it), and which module instance the panel shows. Panels that hold their
// module (the Thruster Array, the Memory Core, the Contact Plate and the
// Flight Computer) take it from `module`.
struct PanelArgs
{
    juce::AudioProcessorValueTreeState& parameters;
    PanelHost& host;
    juce::String kindCode;
    int graphIndex;
    juce::String key; // module key, the prefix of every parameter ID the panel binds
    juce::String tag; // instance mark shown in the header; may be empty
    Module& module;
};

using PanelFactory = std::unique_ptr<PanelBase> (*) (const PanelArgs&);

// Carries a module's published display values (lamp levels, steps, bands,
// transport, positions) into the panel that shows it, through the panel's
// lamps and live setters. The editor's display timer calls it for every shown
// panel; it lives beside the panel it feeds, so the panel itself never reads
// its module. Null for kinds that publish nothing.
using LiveFeed = void (*) (PanelBase& panel, const Module& module);

} // namespace velunk
