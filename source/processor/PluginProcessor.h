#pragma once

#include "frame/ModuleFrame.h"
#include "frame/ModuleKinds.h"
#include "frame/PatchGraph.h"
#include "frame/KnobSets.h"
#include "frame/PatchHistory.h"
#include "processor/MessageThreadHold.h"

#include "modules/Bridge.h"
#include "modules/Bulkhead.h"
#include "modules/Conflux.h"
#include "modules/ContactPlate.h"
#include "modules/Doppler.h"
#include "modules/FlightComputer.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/MemoryCore.h"
#include "modules/Orbit.h"
#include "modules/Prism.h"
#include "modules/Pulsar.h"
#include "modules/Spectra.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/Translator.h"
#include "modules/UncertaintyDrive.h"
#include "modules/VectorField.h"
#include "modules/VoidChamber.h"
#include "modules/WarpCore.h"
#include "modules/WaveformReactor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The plug-in processor: owns the parameter tree and the patch graph with its
// fixed pool of 386 modules (every instance of every kind, created once), maps
// module keys to graph indices, and renders the patch block by block.
//
// The pool never changes after construction, so placing a module, patching a
// cable or loading a patch never creates or deletes a module and the audio
// thread never sees the pool change. The per-kind index tables and module
// lists below are public: the editor, the patch generator and the morpher read
// them (the editor's display timer takes lamp levels and step positions from
// the module objects). It holds its own knob sets, which the editor hands to its
// knobs and pop-ups and the generators reach through their PatchHost.
class VelunkProcessor : public juce::AudioProcessor, private juce::AsyncUpdater
{
public:
    class Morpher;
    class Animator;

    static constexpr int numModules = velunk::kinds::poolSize();

    VelunkProcessor();
    ~VelunkProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // The processor createPluginFilter() made last on the calling thread, once:
    // the LV2 entry takes the one the framework's LV2 instance has just made.
    static VelunkProcessor* takeLastCreated() noexcept;

    //==========================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // The host's interface (processor/HostInterface.cpp): the factory patch
    // table as its programs, and the state it saves and restores.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The framework's listeners (the plug-in wrappers among them), kept also
    // in a list of our own that a block reads without waiting.
    void addListener (juce::AudioProcessorListener* listener) override;
    void removeListener (juce::AudioProcessorListener* listener) override;

    //==========================================================================
    // Program slots 0 … 7 of the first Flight Computer: each holds a reference
    // in the state ("prgSlot" + slot): "f:" and a factory index, "l:" and a
    // library file's full path, or "" (the morpher picks on the next visit).
    void setSlotRef (int slot, const juce::String& ref);
    juce::String slotRef (int slot) const;

    //==========================================================================
    // Module keys. Lookups answer what they cannot resolve with -1 or "".
    int indexForKey (const juce::String& key) const;
    juce::String keyForIndex (int index) const;
    // The longest module key that is a proper prefix of the parameter ID.
    juce::String ownerKeyForParam (const juce::String& paramId) const;

    // Key of instance n (from 0) of a kind; n is not checked.
    static juce::String shfPrefix (int n);
    static juce::String rotPrefix (int n);
    static juce::String spcPrefix (int n);
    static juce::String mixPrefix (int n);
    static juce::String penPrefix (int n);
    static juce::String fltPrefix (int n);
    static juce::String dlyPrefix (int n);
    static juce::String revPrefix (int n);
    static juce::String souPrefix (int n);
    static juce::String rtrPrefix (int n);
    static juce::String twsPrefix (int n);
    static juce::String loopPrefix (int n);
    static juce::String seqPrefix (int n);
    static juce::String kbdPrefix (int n);

    //==========================================================================
    // Patch state: the cables of the graph mirrored into the state tree.
    void writeCablesToState();
    void installDefaultPatch();
    // Makes list the graph's cables, as taking all the old ones out and
    // adding these one by one would, with two commits rather than one per cable.
    void replaceCables (std::vector<velunk::Cable> list);

    //==========================================================================
    // Case: which modules are placed, and where.
    void ensureCabinetDefaults();
    int getCaseSize();
    static int moduleWidth (const juce::String& key);
    std::vector<std::pair<juce::String, int>> getPlacements();
    juce::StringArray getPlacedModules();
    void refreshPlacedHints();
    void setCaseSize (int size);
    void writePlacements (const std::vector<std::pair<juce::String, int>>& placements);
    void placeModuleAt (const juce::String& key, int slot);
    void removeFromCase (const juce::String& key);
    void clearSystem();

    //==========================================================================
    // Patch state: taking and loading the whole patch, module settings.
    std::unique_ptr<juce::XmlElement> createPatchXml();
    void loadStateFromXml (const juce::XmlElement& xml);
    // A library patch file's state loaded: as above, but the state keeps its
    // "opened" mark whether or not the file carries one.
    void loadPatchFile (const juce::XmlElement& xml);
    void rebuildCablesFromState();
    void writeLoopsToState();
    void readLoopsFromState();

    using ValueList = std::vector<std::pair<juce::String, float>>;
    ValueList captureModule (const juce::String& key) const;
    void applyModule (const juce::String& key, const ValueList& values);
    void resetModule (const juce::String& key);

    // A two-word name drawn from rng; the quick save saves the patch under one
    // as a new file in root's "My Patches" (the new file, or an empty file).
    static juce::String generatePatchName (juce::Random& rng);
    juce::File quickSavePatch (juce::Random& rng, const juce::File& libraryRoot);

    // Sets a parameter from data (a patch, a preset, the clipboard): through its
    // range, so the value is clamped and snapped. Unknown IDs and non-finite
    // values are refused.
    bool applyParameterValue (const juce::String& id, float plainValue);
    // Applies a list of whole IDs in order; a later entry for an ID wins.
    void applyParameterValues (const ValueList& values);
    void resetAllParameters();

    //==========================================================================
    // Patch history and change notifications. The edits below are message
    // thread only; the notifications may come from any thread.
    void performPatchChange (const std::function<void()>& change);
    bool stepPatchHistory (int delta);
    void stopPatchMorph();
    // Runs load (a patch loaded whole, a recorded change) with the morph
    // stopped before and after it.
    void loadWithMorphStopped (const std::function<void()>& load);
    void notifyPatchChanged();
    void notifyCabinetChanged();

    void addCableAndPersist (const velunk::Cable& c);
    bool moveCableAndPersist (const velunk::Cable& from, const velunk::Cable& to);
    void removeCableAndPersist (const velunk::Cable& c);
    void removeLastCableAtAndPersist (int module, int port, bool isInput);

    //==========================================================================
    // Knob animation and re-knobbing.
    void setAnimating (bool on);
    void applyAnimSpeed();
    void rebuildAnimation();
    void reanchorAnimation();
    void syncAnimationSelection();

    void perturbKnobs (juce::Random& random, const juce::StringArray& keys, float amount, bool musical,
                       const velunk::KnobLocks& locks);
    void reknobPatch (int32_t seed);

    //==========================================================================
    // A factory patch applied whole: its knobs, cables and case.
    void applyPreset (int index);
    void installPresetCables (int layout);
    void setCabinetForLayout (int layout);

    //==========================================================================
    // Patch generation (source/generation): rolls a random patch, or with
    // repatch wires the modules in the case anew; returns the patch name it
    // wrote.
    juce::String randomizePatch (int seed, bool repatch);

    //==========================================================================
private:
    // Held while the processor is built and while it is deleted, from before
    // the parameter tree starts its timer until after it has stopped it (so
    // declared before every other member), when a host does either off the
    // message thread (see processor/MessageThreadHold.h).
    std::optional<velunk::MessageThreadHold> lifetimeHold;

public:
    std::function<void()> onPatchChanged;

    juce::AudioProcessorValueTreeState parameters;
    velunk::KnobSets knobSets;
    velunk::PatchGraph graph;

    int32_t midiIndex = 0;
    int32_t outIndex = 0;
    std::array<int32_t, velunk::kinds::instanceCount ("seq")> seqIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("kbd")> kbdIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("mix")> mixIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("rtr")> rtrIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("loop")> loopIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("tws")> twsIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("shf")> shfIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("osc")> oscIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("env")> envIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("lpg")> lpgIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("flt")> fltIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("dly")> dlyIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("rev")> revIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("sou")> souIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("rot")> rotIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("spc")> spcIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("pen")> penIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("mm")> mmIndex {};
    std::array<int32_t, velunk::kinds::instanceCount ("prg")> prgIndex {};

    velunk::Translator* translator = nullptr;
    velunk::Bridge* bridge = nullptr;

    std::array<velunk::FlightPath*, velunk::kinds::instanceCount ("seq")> seqModules {};
    std::array<velunk::ContactPlate*, velunk::kinds::instanceCount ("kbd")> kbdModules {};
    std::array<velunk::Conflux*, velunk::kinds::instanceCount ("mix")> mixModules {};
    std::array<velunk::VectorField*, velunk::kinds::instanceCount ("rtr")> rtrModules {};
    std::array<velunk::MemoryCore*, velunk::kinds::instanceCount ("loop")> loopModules {};
    std::array<velunk::WarpCore*, velunk::kinds::instanceCount ("tws")> twsModules {};
    std::array<velunk::Doppler*, velunk::kinds::instanceCount ("shf")> shfModules {};
    std::array<velunk::Prism*, velunk::kinds::instanceCount ("flt")> fltModules {};
    std::array<velunk::TimeRift*, velunk::kinds::instanceCount ("dly")> dlyModules {};
    std::array<velunk::VoidChamber*, velunk::kinds::instanceCount ("rev")> revModules {};
    std::array<velunk::UncertaintyDrive*, velunk::kinds::instanceCount ("sou")> souModules {};
    std::array<velunk::Orbit*, velunk::kinds::instanceCount ("rot")> rotModules {};
    std::array<velunk::Spectra*, velunk::kinds::instanceCount ("spc")> spcModules {};
    std::array<velunk::Pulsar*, velunk::kinds::instanceCount ("pen")> penModules {};
    std::array<velunk::Bulkhead*, velunk::kinds::instanceCount ("mm")> mmModules {};
    std::array<velunk::FlightComputer*, velunk::kinds::instanceCount ("prg")> prgModules {};

    std::unique_ptr<Morpher> morpher;
    std::unique_ptr<Animator> animator;

    std::function<void()> onCabinetChanged;

    std::array<velunk::WaveformReactor*, velunk::kinds::instanceCount ("osc")> oscModules {};
    std::array<velunk::ThrusterArray*, velunk::kinds::instanceCount ("env")> envModules {};
    std::array<velunk::IrisGate*, velunk::kinds::instanceCount ("lpg")> lpgModules {};

    std::vector<juce::String> keys;
    std::map<juce::String, int32_t> keyMap;

    std::atomic<int32_t> preparedBlockSize { 0 };
    std::atomic<double> preparedSampleRate { 0.0 };
    int32_t currentProgram = 0;
    velunk::PatchHistory history;

    // Set by the editor when it is first built on this processor. Until then
    // a program a host chooses, or a state it restores, is the user's patch:
    // it is marked as opened, so that the first open does not roll over it.
    // (In the stand-alone app every state restored is; see markHostPatchOpened.)
    std::atomic<bool> editorHasOpened { false };

private:
    void buildKeyMap();
    void handleAsyncUpdate() override;

    // A host's own thread applied a program, so the plug-in wrapper holds
    // those values (wrapperHeld, by parameter index) to report to the host
    // with a later block; a state the host restores after it then has the
    // values that differ from them reported by the next block (see
    // setStateInformation). The list is written off the audio thread and read
    // by it, handed over through restoredReport (an idle, writing, ready or
    // reading state); the block tells the processor's listeners, as the
    // framework would, from a copy of their list (processorListeners) that it
    // only tries to lock.
    std::atomic<bool> hostThreadProgram { false };
    std::vector<float> wrapperHeld;
    std::vector<int> restoredDifferences;
    size_t restoredDifferenceCount = 0;
    enum class Report
    {
        idle,
        writing,
        ready,
        reading
    };
    std::atomic<Report> restoredReport { Report::idle };
    juce::SpinLock processorListenersLock;
    std::vector<juce::AudioProcessorListener*> processorListeners;
    void holdWrapperValues();
    void listRestoredDifferences();
    void reportRestoredDifferences() noexcept;
    void markHostPatchOpened();

    // Every module prepared again with the last prepareToPlay's rate and
    // size (when there was one) and, with restart, restarted, as a new
    // processor's would be with this patch. The blocks go on meanwhile and
    // wait only for the short step in which the running modules take the
    // memory made ready for them (PatchGraph::renewModules). The host's
    // state restore ends with a restart, so that what the blocks before it
    // played (the patch it replaced, a host's idle blocks) is not heard
    // after it.
    void renewModules (bool restart);

    // Creates every instance of one kind and adds it to the graph.
    void addKind (const velunk::ModuleKind& kind);

    void applyMidi (const juce::uint8* data, int numBytes) noexcept;
    double hostTempo() const;
    void copyBridgeToOutput (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunkProcessor)
};
