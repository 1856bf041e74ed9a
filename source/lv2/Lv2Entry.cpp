// The LV2 plug-in's entry points: the framework's LV2 plug-in and UI,
// wrapped so that the host always learns every parameter's value.
//
// The framework's LV2 instance tells the host about a parameter only when one
// of its listeners hears that parameter change. So nothing answers a host's
// patch:Get, the host is told nothing after instantiation, and after a state
// restore or a preset only of the values that differ from before; and when a
// whole patch changes, every parameter's message is written into the block's
// output at once, however little room the host gave it (on a partly written
// message the framework's atom forge writes through a null frame).
//
// Here the framework writes its output into a buffer of our own that holds a
// message for every parameter. What it wrote is passed on to the host, except
// that each parameter it reported, and each one a patch:Get asks for (every one
// after instantiation and after every state restore), is marked as owed to the
// host. Owed values are written after the rest, in parameter order, in the
// room the host's buffer has left; what does not fit goes out in the next
// blocks. A value is read when it is written, so the host gets the latest one,
// and read as the parameter holds it, in its own units.
// Nothing here allocates or locks in run(). A block's code is also kept from
// being cancelled midway (see runBlock).
//
// The framework's entry points are compiled under other names (see
// CMakeLists.txt); only these are exported as lv2_descriptor and
// lv2ui_descriptor.

#include "processor/PluginProcessor.h"

// The LV2 headers' iteration macros declare their variables in parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <pthread.h>
#endif
#include <cstring>
#include <new>
#include <vector>

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juce_lv2ui_descriptor (uint32_t index);

namespace
{
// The framework's own extension, through which its bundle writer asks the
// library for the bundle's files; it takes no instance.
constexpr const char* turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

// One patch:Set of a parameter's value, laid out as it lies in a sequence.
struct SetMessage
{
    LV2_Atom_Event event;
    LV2_Atom_Object_Body object;
    LV2_Atom_Property_Body property;
    LV2_URID propertyBody;
    uint32_t propertyPad;
    LV2_Atom_Property_Body value;
    float valueBody;
    uint32_t valuePad;
};
static_assert (sizeof (SetMessage) == 72, "a patch:Set event is 72 bytes");

// Room for the framework to report every parameter at once, as the bundle
// asks its host to give (rsz:minimumSize), beside its other messages.
size_t scratchBytesFor (size_t parameters)
{
    return sizeof (LV2_Atom_Sequence) + parameters * sizeof (SetMessage) + 8192;
}

// A parameter's name in the bundle, as the framework writes it: its escaped
// ID with every character a Turtle name may not hold (here, after escaping,
// all are ASCII) written as '_'.
juce::String turtleName (const juce::String& escaped)
{
    auto name = escaped;
    for (int i = 0; i < name.length(); ++i)
    {
        const auto c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool allowed = letter || (i > 0 && (c == '-' || (c >= '0' && c <= '9')));
        if (! allowed)
            name = name.replaceSection (i, 1, "_");
    }
    return name;
}

const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    if (features != nullptr)
        for (auto f = features; *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return *f;
    return nullptr;
}

const LV2_Descriptor& frameworkPlugin()
{
    static const LV2_Descriptor& d = *juce_lv2_descriptor (0);
    return d;
}

const LV2_State_Interface* frameworkState()
{
    static const auto* s = static_cast<const LV2_State_Interface*> (
        frameworkPlugin().extension_data (LV2_STATE__interface));
    return s;
}

class Instance
{
public:
    Instance (LV2_Handle frameworkHandle, juce::AudioProcessor& processor, const LV2_URID_Map& map)
        : inner (frameworkHandle),
          owner (processor)
    {
        const auto mapUri = [&map] (const char* uri) { return map.map (map.handle, uri); };
        urids.sequence = mapUri (LV2_ATOM__Sequence);
        urids.object = mapUri (LV2_ATOM__Object);
        urids.blank = mapUri (LV2_ATOM__Blank);
        urids.urid = mapUri (LV2_ATOM__URID);
        urids.floatType = mapUri (LV2_ATOM__Float);
        urids.chunk = mapUri (LV2_ATOM__Chunk);
        urids.get = mapUri (LV2_PATCH__Get);
        urids.set = mapUri (LV2_PATCH__Set);
        urids.subject = mapUri (LV2_PATCH__subject);
        urids.property = mapUri (LV2_PATCH__property);
        urids.value = mapUri (LV2_PATCH__value);
        urids.plugin = mapUri (JucePlugin_LV2URI);

        // The framework numbers its ports audio inputs, audio outputs, then
        // the atom input and output.
        inputPort = (uint32_t) (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels());
        outputPort = inputPort + 1;

        // Each parameter's URI as the framework writes it into the bundle.
        for (auto* p : processor.getParameters())
        {
            juce::String id;
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                id = withId->getParameterID();
            else
                id = juce::String (p->getParameterIndex());
            const auto uri = juce::String (JucePlugin_LV2URI) + ":" + turtleName (juce::URL::addEscapeChars (id, true));
            parameters.push_back (
                { p, dynamic_cast<juce::RangedAudioParameter*> (p), dynamic_cast<juce::AudioParameterFloat*> (p),
                  dynamic_cast<juce::AudioParameterInt*> (p), dynamic_cast<juce::AudioParameterBool*> (p),
                  dynamic_cast<juce::AudioParameterChoice*> (p), mapUri (uri.toRawUTF8()) });
        }

        for (size_t i = 0; i < parameters.size(); ++i)
            byUrid.emplace_back (parameters[i].urid, (uint32_t) i);
        std::sort (byUrid.begin(), byUrid.end());

        owed.assign (parameters.size(), 0);
        scratch.assign ((scratchBytesFor (parameters.size()) + 7) / 8, 0);

        // The framework writes to its output in every block: it is never left
        // without one, whatever the host connects.
        frameworkPlugin().connect_port (inner, outputPort, scratch.data());
    }

    LV2_Handle frameworkHandle() const noexcept { return inner; }

    void connect (uint32_t port, void* data)
    {
        if (port == inputPort)
            input = static_cast<const LV2_Atom_Sequence*> (data);

        if (port == outputPort)
        {
            output = static_cast<LV2_Atom_Sequence*> (data);
            frameworkPlugin().connect_port (inner, port, scratch.data());
            return;
        }

        frameworkPlugin().connect_port (inner, port, data);
    }

    void run (uint32_t frames) noexcept
    {
        if (announceAll.exchange (false))
            oweAll();
        readRequests();

        // The host sets its output's size to the room it gives, before each block.
        const uint32_t room = output != nullptr ? output->atom.size : 0;

        auto* theirs = reinterpret_cast<LV2_Atom_Sequence*> (scratch.data());
        theirs->atom.type = urids.chunk;
        theirs->atom.size = (uint32_t) (scratch.size() * sizeof (uint64_t));

        frameworkPlugin().run (inner, frames);

        if (output != nullptr)
            writeOutput (*theirs, room);
    }

    void announceEverything() noexcept { announceAll = true; }

    // LV2 asks an activated instance to forget the history of its blocks, as
    // after instantiation; the framework's activation does nothing. A host
    // activates again (deactivate, activate) to start a bounce afresh.
    void activate()
    {
        frameworkPlugin().activate (inner);
        owner.prepareToPlay (owner.getSampleRate(), owner.getBlockSize());
    }

private:
    struct Parameter
    {
        juce::AudioProcessorParameter* parameter;
        juce::RangedAudioParameter* ranged;
        juce::AudioParameterFloat* floatParameter;
        juce::AudioParameterInt* intParameter;
        juce::AudioParameterBool* boolParameter;
        juce::AudioParameterChoice* choiceParameter;
        LV2_URID urid;

        // The value the parameter holds, in its own units: not passed through
        // its normalised form, which would move a value such as 261.63 to
        // 261.62994.
        float plainValue() const noexcept
        {
            if (floatParameter != nullptr)
                return floatParameter->get();
            if (intParameter != nullptr)
                return (float) intParameter->get();
            if (boolParameter != nullptr)
                return boolParameter->get() ? 1.0f : 0.0f;
            if (choiceParameter != nullptr)
                return (float) choiceParameter->getIndex();
            if (ranged != nullptr)
                return ranged->convertFrom0to1 (ranged->getValue());
            return parameter->getValue();
        }
    };

    int indexOf (LV2_URID urid) const noexcept
    {
        const auto it = std::lower_bound (byUrid.begin(), byUrid.end(), std::make_pair (urid, (uint32_t) 0));
        return it != byUrid.end() && it->first == urid ? (int) it->second : -1;
    }

    void owe (size_t index) noexcept
    {
        if (owed[index] == 0)
        {
            owed[index] = 1;
            ++owedCount;
        }
    }

    void oweAll() noexcept
    {
        for (size_t i = 0; i < owed.size(); ++i)
            owe (i);
    }

    bool isObject (const LV2_Atom& atom) const noexcept
    {
        return (atom.type == urids.object || atom.type == urids.blank) && atom.size >= sizeof (LV2_Atom_Object_Body);
    }

    template <typename Fn>
    static void forEachProperty (const LV2_Atom_Object& object, Fn&& fn) noexcept
    {
        for (auto* p = lv2_atom_object_begin (&object.body);
             ! lv2_atom_object_is_end (&object.body, object.atom.size, p); p = lv2_atom_object_next (p))
            fn (*p);
    }

    // Every event of a sequence whose body lies inside it; the host's and
    // the framework's sequences are read alike.
    template <typename Fn>
    static void forEachEvent (const LV2_Atom_Sequence& sequence, uint32_t bytes, Fn&& fn) noexcept
    {
        if (bytes < sizeof (LV2_Atom_Sequence) || sequence.atom.size > bytes - sizeof (LV2_Atom))
            return;

        const auto* begin = reinterpret_cast<const uint8_t*> (&sequence.body);
        const auto* end = begin + sequence.atom.size;
        const auto* at = begin + sizeof (LV2_Atom_Sequence_Body);

        while (at + sizeof (LV2_Atom_Event) <= end)
        {
            const auto* event = reinterpret_cast<const LV2_Atom_Event*> (at);
            const auto total = sizeof (LV2_Atom_Event) + (size_t) event->body.size;
            if (total > (size_t) (end - at))
                return;
            fn (*event, total);
            at += lv2_atom_pad_size ((uint32_t) total);
        }
    }

    // A patch:Get with no subject, or the plug-in as subject: for one
    // parameter, or (with no property) for all.
    void readRequests() noexcept
    {
        if (input == nullptr || input->atom.type != urids.sequence)
            return;

        forEachEvent (*input, (uint32_t) sizeof (LV2_Atom) + input->atom.size,
                      [this] (const LV2_Atom_Event& event, size_t)
                      {
                          if (! isObject (event.body))
                              return;
                          const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);
                          if (object->body.otype != urids.get)
                              return;

                          const LV2_Atom* subject = nullptr;
                          const LV2_Atom* property = nullptr;
                          forEachProperty (*object,
                                           [&] (const LV2_Atom_Property_Body& p)
                                           {
                                               if (p.key == urids.subject)
                                                   subject = &p.value;
                                               else if (p.key == urids.property)
                                                   property = &p.value;
                                           });

                          if (subject != nullptr
                              && (subject->type != urids.urid
                                  || reinterpret_cast<const LV2_Atom_URID*> (subject)->body != urids.plugin))
                              return;

                          if (property == nullptr)
                              oweAll();
                          else if (property->type == urids.urid)
                              if (const auto index = indexOf (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
                                  index >= 0)
                                  owe ((size_t) index);
                      });
    }

    // The parameter a framework message reports, or -1.
    int reportedParameter (const LV2_Atom_Event& event) const noexcept
    {
        if (! isObject (event.body))
            return -1;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);
        if (object->body.otype != urids.set)
            return -1;

        int index = -1;
        forEachProperty (*object,
                         [&] (const LV2_Atom_Property_Body& p)
                         {
                             if (p.key == urids.property && p.value.type == urids.urid)
                                 index = indexOf (reinterpret_cast<const LV2_Atom_URID*> (&p.value)->body);
                         });
        return index;
    }

    void writeOutput (const LV2_Atom_Sequence& theirs, uint32_t room) noexcept
    {
        auto* bytes = reinterpret_cast<uint8_t*> (output);
        uint32_t used = (uint32_t) sizeof (LV2_Atom_Sequence);

        if (room < used)
        {
            // No room for even an empty sequence: what is owed waits.
            forEachEvent (theirs, (uint32_t) (scratch.size() * sizeof (uint64_t)),
                          [this] (const LV2_Atom_Event& event, size_t)
                          {
                              if (const auto index = reportedParameter (event); index >= 0)
                                  owe ((size_t) index);
                          });
            return;
        }

        output->atom.type = urids.sequence;
        output->body.unit = 0;
        output->body.pad = 0;
        int64_t lastFrame = 0;

        if (theirs.atom.type == urids.sequence)
        {
            forEachEvent (theirs, (uint32_t) (scratch.size() * sizeof (uint64_t)),
                          [&] (const LV2_Atom_Event& event, size_t total)
                          {
                              if (const auto index = reportedParameter (event); index >= 0)
                              {
                                  owe ((size_t) index);
                                  return;
                              }

                              const auto padded = lv2_atom_pad_size ((uint32_t) total);
                              if (padded > room - used)
                                  return;
                              std::memcpy (bytes + used, &event, total);
                              used += padded;
                              lastFrame = event.time.frames;
                          });
        }

        if (owedCount > 0)
        {
            for (size_t i = 0; i < owed.size() && room - used >= sizeof (SetMessage); ++i)
            {
                if (owed[i] == 0)
                    continue;

                const auto& p = parameters[i];

                SetMessage m {};
                m.event.time.frames = lastFrame;
                m.event.body.size = (uint32_t) (sizeof (SetMessage) - sizeof (LV2_Atom_Event));
                m.event.body.type = urids.object;
                m.object.id = 0;
                m.object.otype = urids.set;
                m.property.key = urids.property;
                m.property.value.size = sizeof (LV2_URID);
                m.property.value.type = urids.urid;
                m.propertyBody = p.urid;
                m.value.key = urids.value;
                m.value.value.size = sizeof (float);
                m.value.value.type = urids.floatType;
                m.valueBody = p.plainValue();
                std::memcpy (bytes + used, &m, sizeof (m));
                used += (uint32_t) sizeof (m);

                owed[i] = 0;
                --owedCount;
            }
        }

        output->atom.size = used - (uint32_t) sizeof (LV2_Atom);
    }

    struct Urids
    {
        LV2_URID sequence = 0, object = 0, blank = 0, urid = 0, floatType = 0, chunk = 0;
        LV2_URID get = 0, set = 0, subject = 0, property = 0, value = 0, plugin = 0;
    };

    LV2_Handle inner;
    juce::AudioProcessor& owner;
    Urids urids;
    uint32_t inputPort = 0, outputPort = 0;
    const LV2_Atom_Sequence* input = nullptr;
    LV2_Atom_Sequence* output = nullptr;

    std::vector<Parameter> parameters;
    std::vector<std::pair<LV2_URID, uint32_t>> byUrid;
    std::vector<uint8_t> owed;
    size_t owedCount = 0;
    std::vector<uint64_t> scratch;

    // Set off the audio thread (instantiation, a state restore), taken in run().
    std::atomic<bool> announceAll { true };
};

Instance& instanceOf (LV2_Handle handle)
{
    return *static_cast<Instance*> (handle);
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const auto* mapFeature = findFeature (features, LV2_URID__map);
    if (mapFeature == nullptr || mapFeature->data == nullptr)
        return nullptr;

    auto& framework = frameworkPlugin();
    auto* inner = framework.instantiate (&framework, rate, bundle, features);
    if (inner == nullptr)
        return nullptr;

    auto* processor = VelunkProcessor::takeLastCreated();
    if (processor == nullptr)
    {
        framework.cleanup (inner);
        return nullptr;
    }

    try
    {
        return new Instance (inner, *processor, *static_cast<const LV2_URID_Map*> (mapFeature->data));
    }
    catch (...)
    {
        framework.cleanup (inner);
        return nullptr;
    }
}

void cleanup (LV2_Handle handle)
{
    auto* self = static_cast<Instance*> (handle);
    frameworkPlugin().cleanup (self->frameworkHandle());
    delete self;
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags,
                            const LV2_Feature* const* features)
{
    return frameworkState()->save (instanceOf (handle).frameworkHandle(), store, state, flags, features);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                               uint32_t flags, const LV2_Feature* const* features)
{
    auto& self = instanceOf (handle);
    const auto status = frameworkState()->restore (self.frameworkHandle(), retrieve, state, flags, features);
    self.announceEverything();
    return status;
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { saveState, restoreState };

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return frameworkState() != nullptr ? &state : nullptr;
    if (std::strcmp (uri, turtleRecallUri) == 0)
        return frameworkPlugin().extension_data (uri);
    return nullptr;
}

// JACK stops a client's process thread by cancelling it asynchronously
// (jack_deactivate, as jalv does when it ends), so the cancel may land anywhere
// in the block's code. Unwinding from there into the framework's or the
// engine's frames ends the process (a noexcept function is reached: "terminate
// called without an active exception") or crashes. So a cancel waits while a
// block runs and acts when this function lets it, where nothing is left to
// unwind but this frame. This function must not be noexcept.
void runBlock (LV2_Handle handle, uint32_t frames)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous);
    instanceOf (handle).run (frames);
    pthread_setcancelstate (previous, nullptr);
#else
    instanceOf (handle).run (frames);
#endif
}

// The framework's UI reaches its plug-in through instance-access: it is
// handed the framework's instance, not the wrapper.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> copies;
    std::vector<const LV2_Feature*> list;
    if (features != nullptr)
        for (auto f = features; *f != nullptr; ++f)
            copies.push_back (**f);

    for (auto& f : copies)
    {
        if (std::strcmp (f.URI, LV2_INSTANCE_ACCESS_URI) == 0 && f.data != nullptr)
            f.data = instanceOf (f.data).frameworkHandle();
        list.push_back (&f);
    }
    list.push_back (nullptr);

    const auto& framework = *juce_lv2ui_descriptor (0);
    return framework.instantiate (&framework, pluginUri, bundlePath, write, controller, widget, list.data());
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor { frameworkPlugin().URI,
                                             instantiate,
                                             [] (LV2_Handle h, uint32_t port, void* data)
                                             { instanceOf (h).connect (port, data); },
                                             [] (LV2_Handle h) { instanceOf (h).activate(); },
                                             runBlock,
                                             [] (LV2_Handle h)
                                             { frameworkPlugin().deactivate (instanceOf (h).frameworkHandle()); },
                                             cleanup,
                                             extensionData };
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* framework = juce_lv2ui_descriptor (index);
    if (framework == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor { framework->URI, instantiateUi, framework->cleanup, framework->port_event,
                                               framework->extension_data };
    return &descriptor;
}
