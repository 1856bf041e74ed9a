#include "processor/Morpher.h"
#include "frame/KnobWrites.h"

#include "frame/ModuleKinds.h"
#include "frame/StateKeys.h"
#include "presets/PatchLibrary.h"
#include "presets/Presets.h"
#include "frame/SafeXml.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr int numSlots = 8;

// Below this a knob's glide step is not worth a host notification.
constexpr float writeThreshold = 0.0005f;

// Shorter morph times switch at once.
constexpr double shortestMorph = 0.02;

bool isFlightComputerParam (const juce::AudioProcessorParameter& p)
{
    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&p))
        return withId->getParameterID().startsWith ("prg");
    return false;
}

// A slot reference may come from a patch file, so its path is outside input:
// it is followed only to a regular ".qzp" file inside the patch library, read
// capped through the safe XML reader. Anything else reads as nothing.
std::unique_ptr<juce::XmlElement> readLibraryReference (const juce::String& path)
{
#if JUCE_WINDOWS
    if (! juce::File::isAbsolutePath (path))
        return {};
#else
    // The framework also takes "~" as absolute; a reference must name the file.
    if (! path.startsWithChar ('/'))
        return {};
#endif
    return qorv::PatchLibrary::load (juce::File (path));
}
} // namespace

//==============================================================================
void VelunkProcessor::setSlotRef (int slot, const juce::String& ref)
{
    parameters.state.setProperty (velunk::stateKeys::programSlot (slot), ref, nullptr);
}

juce::String VelunkProcessor::slotRef (int slot) const
{
    return parameters.state.getProperty (velunk::stateKeys::programSlot (slot)).toString();
}

void VelunkProcessor::stopPatchMorph()
{
    if (morpher == nullptr)
        return;

    morpher->running = false;
    morpher->retellIn = 0;
    morpher->from.clear();
    morpher->to.clear();
    if (prgModules[0] != nullptr)
        morpher->lastSeen = prgModules[0]->changeCount.load();
}

// A glide under way would go on writing the knobs of the patch it left over
// the ones just loaded, and a slot changed during the load starts none.
void VelunkProcessor::loadWithMorphStopped (const std::function<void()>& load)
{
    stopPatchMorph();
    load();
    stopPatchMorph();
}

//==============================================================================
VelunkProcessor::Morpher::Morpher (VelunkProcessor& owner) : processor (&owner) {}

// The timer stops before the lists go, and no knob is moved.
VelunkProcessor::Morpher::~Morpher()
{
    stopTimer();
}

int VelunkProcessor::Morpher::factoryIndexOf (const juce::String& ref, int numFactory)
{
    return (int) juce::jlimit<int64_t> (0, juce::jmax (0, numFactory - 1),
                                        velunk::safeXml::readInteger (ref.substring (2)));
}

void VelunkProcessor::Morpher::timerCallback()
{
    if (auto* computer = processor->prgModules[0])
    {
        const int count = computer->changeCount.load();
        if (count != lastSeen)
        {
            // The slot is stored before the counter moves, so this is the
            // latest slot; several changes since the last tick give one morph.
            lastSeen = count;
            const int slot = computer->slot.load();
            computer->currentSlot.exchange (slot);
            begin (slot);
            return;
        }
    }

    if (! running)
    {
        if (retellIn > 0 && --retellIn == 0)
            retellMovedKnobs();
        return;
    }

    elapsed += tickSeconds;
    const auto t = juce::jlimit (0.0, 1.0, elapsed / juce::jmax (duration, 0.001));
    const bool last = t >= 1.0;
    const auto s = (float) (t * t * (3.0 - 2.0 * t));
    const auto n = juce::jmin (from.size(), to.size());

    for (size_t i = 0; i < n; ++i)
    {
        auto* param = from[i].first;
        const auto a = from[i].second;
        const auto b = to[i].second;
        const auto current = param->getValue();

        if (last)
        {
            // The final step is the target itself, however small the rest:
            // every knob that moved ends on it, and the host is told so.
            if (current != b)
                velunk::setNotifyingHost (*param, b);
            continue;
        }

        const auto v = a + (b - a) * s;
        if (std::abs (current - v) > writeThreshold)
            velunk::setNotifyingHost (*param, v);
    }

    if (last)
    {
        running = false;
        retellIn = retellTicks;
    }
}

// A glide tells the host of thousands of knobs thirty times a second, and a
// host that falls behind drops what no longer fits its queue: the end of each
// burst, so the last knobs in order, final step included. Once the glide has
// been over for a while, every knob it moved is told again as it stands.
void VelunkProcessor::Morpher::retellMovedKnobs()
{
    const auto n = juce::jmin (from.size(), to.size());
    for (size_t i = 0; i < n; ++i)
        if (from[i].second != to[i].second)
            from[i].first->sendValueChangedMessageToListeners (from[i].first->getValue());
}

juce::String VelunkProcessor::Morpher::pickReference (int slot, int numFactory)
{
    juce::Array<juce::File> files;
    for (const auto& category : qorv::PatchLibrary::categories())
        files.addArray (qorv::PatchLibrary::patches (category));

    ++pickCounter;
    // The seed is made in 32 bits, as the pick sequence of a run depends on it.
    const auto seed = (int32_t) ((uint32_t) 977u * (uint32_t) slot + (uint32_t) 40503u * (uint32_t) pickCounter);
    juce::Random random ((juce::int64) seed);

    const auto k = random.nextInt (numFactory + files.size());
    if (k < numFactory)
        return "f:" + juce::String (k);
    return "l:" + files.getReference (k - numFactory).getFullPathName();
}

bool VelunkProcessor::Morpher::loadReference (int clamped, const juce::String& ref, int numFactory)
{
    if (! ref.startsWith ("l:"))
    {
        processor->applyPreset (factoryIndexOf (ref, numFactory));
        return true;
    }

    const auto xml = readLibraryReference (ref.substring (2));
    if (xml == nullptr)
    {
        processor->setSlotRef (clamped, {});
        return false;
    }

    processor->loadPatchFile (*xml);

    // The file brings its own slot references; the one just followed stays,
    // so the slot finds the same patch on its next visit.
    processor->setSlotRef (clamped, ref);
    return true;
}

double VelunkProcessor::Morpher::morphSeconds() const
{
    // The first Flight Computer's morph time.
    const auto firstComputer = velunk::kinds::moduleKey (velunk::kinds::get ("prg"), 0);
    auto* morph = processor->parameters.getParameter (firstComputer + ".morph");
    return morph != nullptr ? (double) morph->convertFrom0to1 (morph->getValue()) : 0.0;
}

void VelunkProcessor::Morpher::begin (int slot)
{
    // A morph under way ends here; a new one starts from the knobs as they are.
    running = false;
    retellIn = 0;
    from.clear();
    to.clear();

    const auto numFactory = (int) presets::factory().size();
    if (numFactory == 0)
        return;

    const auto clamped = juce::jlimit (0, numSlots - 1, slot);
    auto ref = processor->slotRef (clamped);

    if (ref.isEmpty())
    {
        ref = pickReference (slot, numFactory);
        processor->setSlotRef (clamped, ref);
    }

    // Gathered locally: loading a state may stop the morph, which empties the
    // member lists.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> before;
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> keep;

    for (auto* p : processor->getParameters())
    {
        if (isFlightComputerParam (*p))
            keep.emplace_back (p, p->getValue());
        else if (auto* knob = dynamic_cast<juce::AudioParameterFloat*> (p))
            before.emplace_back (knob, p->getValue());
    }

    if (! loadReference (clamped, ref, numFactory))
        return;

    for (const auto& [param, value] : keep)
        if (param->getValue() != value)
            velunk::setNotifyingHost (*param, value);

    std::vector<std::pair<juce::RangedAudioParameter*, float>> after;
    after.reserve (before.size());
    for (const auto& entry : before)
        after.emplace_back (entry.first, entry.first->getValue());

    from = std::move (before);
    to = std::move (after);

    const auto seconds = morphSeconds();
    if (seconds > shortestMorph)
    {
        for (const auto& [param, value] : from)
            if (param->getValue() != value)
                velunk::setNotifyingHost (*param, value);

        elapsed = 0.0;
        duration = seconds;
        running = true;
    }
}
