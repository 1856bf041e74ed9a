// Block processing: MIDI into the Translator and the first Flight Computer,
// host tempo into the delays and loopers, and The Bridge into the output bus.

#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

namespace
{
// Every prepared processor uses this size. The chunked-output checks read bus sample `i %
// blockSize`, so a 1300-sample host block maps its sample 1299 to bus index 275.
constexpr int blockSize = 512;

// A play head that returns whatever position a test stored. An empty Optional stands for a host
// that reports no position at all.
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

class ProcessBlock : public ::testing::Test
{
protected:
    // Each test gets a fresh processor prepared at 48 kHz and blockSize, so every port starts at
    // 512 samples. Tests that need a mono layout or an unprepared processor replace `processor`
    // themselves before use.
    void SetUp() override
    {
        processor = std::make_unique<VelunkProcessor>();
        processor->prepareToPlay (48000.0, blockSize);
    }

    // Renders one block into a throwaway buffer and ignores the audio. The MIDI buffer is taken by
    // reference so that a caller can check afterwards that processBlock emptied it.
    void run (juce::MidiBuffer& midi, int numSamples = blockSize, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        processor->processBlock (buffer, midi);
    }

    // Each message gets its own sample position, 0, 1, 2, …, so the list order is the order within
    // the block. For example, { on (64), off (64) } puts the press at 0 and the release at 1.
    void run (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& m : messages)
            midi.addEvent (m, position++);
        run (midi);
    }

    // The Bridge is taken out of the run so that its buses keep what a test
    // writes into them; no commit happens before the block.
    void freezeBridge (float leftStart, float leftStep, float rightStart, float rightStep)
    {
        auto& p = *processor;
        {
            const juce::SpinLock::ScopedLockType live (p.graph.liveLock);
            // The active flag is cleared while holding liveLock, the same lock the key tests take
            // to read `active`.
            p.graph.active[(size_t) p.outIndex] = 0;
        }
        // Writes a ramp so every bus sample is distinct. With (0.25, 0.001), left[i] runs 0.25,
        // 0.251, … up to 0.761 at i = 511, so a shifted or repeated chunk would fail the exact
        // comparison.
        for (size_t i = 0; i < p.bridge->left.size(); ++i)
        {
            p.bridge->left[i] = leftStart + leftStep * (float) i;
            p.bridge->right[i] = rightStart + rightStep * (float) i;
        }
    }

    // Copies heldNotes under the translator's lock and returns the copy, so the comparison runs
    // after the lock is released.
    std::vector<int> held()
    {
        const juce::SpinLock::ScopedLockType sl (processor->translator->lock);
        return processor->translator->heldNotes;
    }

    std::unique_ptr<VelunkProcessor> processor;
};

// Presses go out on channel 1 and releases on channel 5. The release tests therefore show that the
// channel does not have to match.
juce::MidiMessage on (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (5, note);
}
} // namespace

TEST_F (ProcessBlock, NotesEnterAndLeaveTheHeldList)
{
    auto& t = *processor->translator;

    run ({ on (60), on (64, 127) });
    EXPECT_EQ (held(), (std::vector<int> { 60, 64 }));
    EXPECT_EQ (t.note, 64);
    EXPECT_TRUE (t.gate);
    // Velocity 127 is expected to give exactly 10 volts.
    EXPECT_FLOAT_EQ (t.velocityVolts, 10.0f);

    // Releasing the newest key returns to the one still held, without a new velocity.
    run ({ off (64) });
    EXPECT_EQ (held(), (std::vector<int> { 60 }));
    EXPECT_EQ (t.note, 60);
    EXPECT_TRUE (t.gate);
    EXPECT_FLOAT_EQ (t.velocityVolts, 10.0f);

    // A note-on of velocity 0 is a release; the pitch stays on the released key.
    run ({ on (60, 0) });
    EXPECT_TRUE (held().empty());
    EXPECT_FALSE (t.gate);
    EXPECT_EQ (t.note, 60);

    // Pressed and released within one block, on any channel.
    run ({ on (64), off (64) });
    EXPECT_TRUE (held().empty());
    EXPECT_FALSE (t.gate);
    EXPECT_EQ (t.note, 64);

    // Releasing a key that is not held still sets the note to the newest held key.
    run ({ on (50), on (55) });
    // Note 70 is not in the list, so the list stays { 50, 55 } and the note stays on 55.
    run ({ off (70) });
    EXPECT_EQ (held(), (std::vector<int> { 50, 55 }));
    EXPECT_EQ (t.note, 55);
}

TEST_F (ProcessBlock, OtherMessagesAreIgnoredAndTheMidiBufferIsEmptied)
{
    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a };
    // Controller, pitch wheel, sysex, aftertouch and clock messages: none of them is a note or a
    // program change.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 1);
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 2);
    midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 90), 3);
    midi.addEvent (juce::MidiMessage::midiClock(), 4);
    midi.addEvent (on (67), 5000); // beyond the block: its position is ignored

    run (midi);

    // processBlock empties the buffer it was given, including the event placed past the block's
    // end.
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (held(), (std::vector<int> { 67 }));
    // No program change was sent, so the first Flight Computer's change count must stay at zero.
    EXPECT_EQ (processor->prgModules[0]->changeCount.load(), 0);
}

TEST_F (ProcessBlock, ProgramChangesPickASlotOfTheFirstFlightComputer)
{
    struct Case
    {
        float slots;
        int program;
        int slot;
    };
    // ".slots" is rounded half away from zero and clamped to 2..8.
    const Case cases[] = {
        { 4.0f, 5, 3 }, { 4.0f, 2, 2 }, { 8.0f, 5, 5 },   { 8.0f, 127, 7 }, { 8.0f, 0, 0 },
        { 1.0f, 7, 1 }, { 2.5f, 7, 2 }, { 9.0f, 100, 7 }, { 3.49f, 6, 2 },
    };

    auto& computer = *processor->prgModules[0];
    auto* slotsValue = processor->parameters.getRawParameterValue ("prgA.slots");
    ASSERT_NE (slotsValue, nullptr);

    int count = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.slots) + " slots, program " + juce::String (c.program));
        // The raw value is written directly so that values outside the knob's range reach the clamp.
        slotsValue->store (c.slots);
        // Resets the change pulse so that each case starts without one pending from the case
        // before.
        computer.pulseLeft = 0;

        // Sent on channel 3: the channel does not restrict which program changes are taken.
        run ({ juce::MidiMessage::programChange (3, c.program) });

        EXPECT_EQ (computer.slot.load(), c.slot);
        // The step follows the chosen slot as well as `slot` does.
        EXPECT_EQ (computer.step, c.slot);
        // Each program change adds exactly one to changeCount, and `count` keeps the running
        // total.
        EXPECT_EQ (computer.changeCount.load(), ++count);
    }

    // Two program changes in one block both count; the second one's slot stands.
    slotsValue->store (8.0f);
    run ({ juce::MidiMessage::programChange (1, 6), juce::MidiMessage::programChange (1, 1) });
    EXPECT_EQ (computer.changeCount.load(), count + 2);
    EXPECT_EQ (computer.slot.load(), 1);

    // Only the first Flight Computer listens.
    for (size_t i = 1; i < processor->prgModules.size(); ++i)
        EXPECT_EQ (processor->prgModules[i]->changeCount.load(), 0) << i;
}

TEST_F (ProcessBlock, ProgramChangeArmsTheChangePulse)
{
    auto& computer = *processor->prgModules[0];
    computer.pulseLeft = 0;
    computer.pulseLength = 123;

    // Without the block, only the MIDI step runs: pulseLeft is still the full length.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 1), 0);
    // A zero-sample buffer lets processBlock handle the MIDI without rendering any samples.
    juce::AudioBuffer<float> buffer (2, 0);
    processor->processBlock (buffer, midi);
    EXPECT_EQ (computer.pulseLeft, 123);
}

TEST_F (ProcessBlock, HostTempoReachesEveryDelayAndLooper)
{
    FixedPlayHead head;
    // Checks every delay and every looper, so a module left out of the tempo update fails by name.
    const auto expectTempo = [this] (double bpm)
    {
        for (auto* rift : processor->dlyModules)
            EXPECT_EQ (rift->hostBpm.load(), bpm);
        for (auto* core : processor->loopModules)
            EXPECT_EQ (core->hostBpm.load(), bpm);
    };

    juce::AudioPlayHead::PositionInfo withTempo;
    withTempo.setBpm (140.0);
    head.position = withTempo;
    processor->setPlayHead (&head);
    juce::MidiBuffer midi;
    run (midi);
    expectTempo (140.0);

    // A position that carries no bpm resets the tempo to 0 rather than keeping the earlier 140.
    head.position = juce::AudioPlayHead::PositionInfo {}; // a position without a tempo
    run (midi);
    expectTempo (0.0);

    head.position = withTempo;
    run (midi);
    head.position = {}; // no position at all
    run (midi);
    expectTempo (0.0);

    // Reattaching the head and then detaching it with nullptr must also leave the tempo at 0.
    processor->setPlayHead (&head);
    head.position = withTempo;
    run (midi);
    processor->setPlayHead (nullptr);
    run (midi);
    expectTempo (0.0);
}

// A host block longer than the prepared size is rendered in prepared-size
// chunks: with The Bridge frozen, every chunk carries its buses again.
TEST_F (ProcessBlock, StereoOutputCarriesTheBridgeInEveryChunk)
{
    struct Case
    {
        int hostSamples;
        int channels;
    };
    // Covers one exact block, two blocks, a partial third chunk (512 + 512 + 276), a short block,
    // and buffers with one channel or with three.
    const Case cases[] = { { 512, 2 }, { 1024, 2 }, { 1300, 2 }, { 100, 2 }, { 512, 1 }, { 512, 3 } };

    freezeBridge (0.25f, 0.001f, -0.5f, 0.0005f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hostSamples) + " samples, " + juce::String (c.channels) + " channels");
        // Each buffer is pre-filled with 7, so any sample the processor fails to write can never
        // match a bus value.
        juce::AudioBuffer<float> buffer (c.channels, c.hostSamples);
        for (int ch = 0; ch < c.channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 7.0f, c.hostSamples);

        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto* out = buffer.getReadPointer (ch);
            for (int i = 0; i < c.hostSamples; ++i)
            {
                // A channel past the second must come out as silence; the 3-channel case checks
                // this.
                float expected = 0.0f;
                if (ch == 0)
                    expected = processor->bridge->left[(size_t) (i % blockSize)];
                else if (ch == 1)
                    expected = processor->bridge->right[(size_t) (i % blockSize)];
                ASSERT_EQ (out[i], expected) << "channel " << ch << " sample " << i;
            }
        }
    }
}

TEST_F (ProcessBlock, MonoOutputCarriesTheAverageOfBothBuses)
{
    // The layout has to be set on a fresh processor before prepareToPlay, so the fixture's stereo
    // processor is replaced.
    processor = std::make_unique<VelunkProcessor>();
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (processor->setBusesLayout (mono));
    ASSERT_EQ (processor->getTotalNumOutputChannels(), 1);
    processor->prepareToPlay (44100.0, blockSize);

    // Left is a constant 1.0 and right is 0.002 × i. Sample 100 is expected to be (1 + 0.2) × 0.5
    // = 0.6, and sample 600 wraps to bus index 88, giving 0.588.
    freezeBridge (1.0f, 0.0f, 0.0f, 0.002f);

    juce::AudioBuffer<float> buffer (1, 600);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 7.0f, 600);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    const auto* out = buffer.getReadPointer (0);
    EXPECT_EQ (out[0], 0.5f);
    for (int i = 0; i < 600; ++i)
        ASSERT_FLOAT_EQ (out[i], (1.0f + 0.002f * (float) (i % blockSize)) * 0.5f) << i;
}

// A host may send more samples than it prepared for: such a block sounds
// exactly like the prepared-size blocks it spans, its MIDI arriving with the
// first of them.
TEST (ProcessorOversizedBlocks, SoundLikeTheBlocksTheySpan)
{
    struct Case
    {
        const char* what;
        int program;
        int hostSamples;
    };
    const Case cases[] = {
        { "three prepared blocks, a keyboard program", 0, 3 * blockSize },
        { "three prepared blocks, a sequenced program", 17, 3 * blockSize },
        { "two and a half prepared blocks", 0, 5 * blockSize / 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Two processors receive the same program and the same MIDI: one gets the oversized block
        // whole, the other gets it in prepared-size chunks.
        VelunkProcessor whole, chunked;
        for (auto* p : { &whole, &chunked })
        {
            p->prepareToPlay (48000.0, blockSize);
            p->setCurrentProgram (c.program);
        }

        // A note-on comes every eight host blocks, at note 48 + hostBlock. Five blocks later, 43 +
        // hostBlock releases that same note: block 0 presses 48 and block 5 releases 48.
        auto midiFor = [] (int hostBlock)
        {
            juce::MidiBuffer midi;
            if (hostBlock % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + hostBlock, (juce::uint8) 100), 0);
            if (hostBlock % 8 == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, 43 + hostBlock), 0);
            return midi;
        };

        float peak = 0.0f;
        juce::AudioBuffer<float> big (2, c.hostSamples), small (2, blockSize);
        for (int hostBlock = 0; hostBlock < 24; ++hostBlock)
        {
            auto midi = midiFor (hostBlock);
            whole.processBlock (big, midi);

            for (int start = 0; start < c.hostSamples; start += blockSize)
            {
                const int n = std::min (blockSize, c.hostSamples - start);
                // Wraps `small`'s channel pointers with n samples. For 1280 host samples the
                // chunks are 512, 512 and 256.
                juce::AudioBuffer<float> part (small.getArrayOfWritePointers(), 2, n);
                auto partMidi = start == 0 ? midiFor (hostBlock) : juce::MidiBuffer();
                chunked.processBlock (part, partMidi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (big.getSample (ch, start + i), part.getSample (ch, i))
                            << "host block " << hostBlock << ", channel " << ch << ", sample " << start + i;
            }
            peak = std::max (peak, big.getMagnitude (0, c.hostSamples));
        }
        // A silent render would make the sample comparison meaningless, so the peak across all 24
        // host blocks must exceed 0.001.
        EXPECT_GT (peak, 0.001f) << "the render is silent, so the comparison proves nothing";
    }
}

TEST_F (ProcessBlock, UnpreparedProcessorIsSilentButTakesMidi)
{
    processor = std::make_unique<VelunkProcessor>();

    juce::AudioBuffer<float> buffer (2, 256);
    // Pre-filled with 3.0, so a zero magnitude afterwards shows that the unprepared processor
    // cleared the output rather than leaving it untouched.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 3.0f, 256);

    juce::MidiBuffer midi;
    midi.addEvent (on (72), 0);
    processor->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (held(), (std::vector<int> { 72 }));
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (ProcessBlock, PrepareSizesEveryPortAndRecordsRateAndBlock)
{
    // Preparing again at another rate and size must resize every port and the bridge's buses, not
    // only record the new values.
    processor->prepareToPlay (96000.0, 128);
    EXPECT_EQ (processor->preparedSampleRate.load(), 96000.0);
    EXPECT_EQ (processor->preparedBlockSize.load(), 128);

    for (const auto& module : processor->graph.modules)
    {
        EXPECT_EQ (module->sampleRate, 96000.0);
        for (const auto* ports : { &module->inputs, &module->outputs })
            for (const auto& port : *ports)
                ASSERT_EQ (port.buffer.size(), 128u) << module->id << " " << port.name;
    }
    EXPECT_EQ (processor->bridge->left.size(), 128u);
}

TEST (ProcessorBuses, StereoAndMonoOutputsAreTheOnlyLayouts)
{
    VelunkProcessor p;
    const auto layoutWith = [] (juce::AudioChannelSet set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };

    // Only a single stereo or mono output bus is accepted. Disabled, multichannel and empty
    // layouts are refused.
    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::disabled())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::quadraphonic())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE (p.isBusesLayoutSupported (juce::AudioProcessor::BusesLayout {}));
}
