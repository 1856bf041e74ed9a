#include "processor/PluginProcessor.h"

#include "frame/SafeXml.h"

// Recorded changes, steps through the patch history, and the host's loads of
// a whole patch (a state restored, a program chosen). Each stops the morph
// around it: a glide under way would go on writing the knobs of the patch it
// left over the ones just loaded, and a slot changed meanwhile starts none.

void VelunkProcessor::performPatchChange (const std::function<void()>& change)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! change)
        return;

    juce::MemoryBlock before;
    getStateInformation (before);
    history.beginChange (before);

    stopPatchMorph();
    change();
    stopPatchMorph();

    juce::MemoryBlock after;
    getStateInformation (after);
    history.endChange (after);
}

bool VelunkProcessor::stepPatchHistory (int delta)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! history.canMove (delta))
        return false;

    juce::MemoryBlock current;
    getStateInformation (current);

    const auto target = history.move (delta, current);
    if (target.isEmpty())
        return false;

    // A snapshot that no longer parses must not move the cursor or touch the
    // patch: step back to where we were and report failure.
    auto xml = velunk::safeXml::parseStateBlock (target.getData(),
                                                 (int) juce::jmin<size_t> (target.getSize(),
                                                                           (size_t) std::numeric_limits<int>::max()));
    if (xml == nullptr)
    {
        history.cursor -= delta;
        return false;
    }

    stopPatchMorph();
    loadStateFromXml (*xml);
    stopPatchMorph();
    return true;
}

// The host may call from a thread of its own while the morpher's timer runs
// on the message thread. Held, the message thread is between two of its
// messages, so is the timer: the stops cannot fall in the middle of a tick.
void VelunkProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = velunk::safeXml::parseStateBlock (data, sizeInBytes))
    {
        const velunk::MessageThreadHold hold;
        stopPatchMorph();
        loadStateFromXml (*xml);
        stopPatchMorph();
        // A host restores a session's state into an instance that may have
        // played for a while (its default patch, then idle blocks): the
        // session must sound the same however long that was.
        renewModules (true);

        markOpenedBeforeEditor();

        // A host may set its program, then the values it saved, then restore
        // the state (as a session reopens). The wrapper would then report the
        // program's values, held since, with the next block, and the host
        // would set them back over the restored ones: so the next block
        // reports the restored values where they differ from those. The
        // wrapper takes no report while a state is being restored, and only
        // one made off the message thread replaces what it holds; the next
        // block is the one such place that always comes before the wrapper
        // passes its values on (at the end of that same block).
        if (hostThreadProgram.exchange (false))
            listRestoredDifferences();
    }
}

void VelunkProcessor::setCurrentProgram (int index)
{
    // Hosts re-send the current program freely; that must not undo the
    // user's edits made since. Before the first editor, though, it is the
    // host's choice all the same (a fresh instance holds program 0).
    if (index == currentProgram)
    {
        markOpenedBeforeEditor();
        return;
    }
    const velunk::MessageThreadHold hold;
    stopPatchMorph();
    applyPreset (index);
    stopPatchMorph();
    markOpenedBeforeEditor();

    // Off the message thread the wrapper keeps the values just set, to tell
    // the host with a later block; a state restored before then must not be
    // undone by that report.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        holdWrapperValues();
        hostThreadProgram.store (true);
    }
}
