// velunk_app_driver: the engine-side half of the real-app tests. It writes
// the stand-alone host's settings file with a known state before the app
// starts, and reads back what the app saved when it quit. The shell half
// (app_rig.sh) starts the app, drives it with xdotool and calls this.
//
//   velunk_app_driver settings-path
//       The host's settings file under the current HOME.
//   velunk_app_driver seed [--preset N] [--patch-name NAME] [--window-x X] [--window-y Y]
//                          [--zoom Z | --fit] [--flow on|off] [--animate on|off]
//                          [--first-open | --opened-as NAME]
//                          [--default-case] [--roll-24 [--roll-from S]] [--reference FILE]
//       Writes a fresh settings file: the window position and, as the last
//       plug-in state, factory patch N with "opened" true and a zoom of Z (1
//       unless given; with --fit no zoom, so the editor fits the screen).
//       --flow sets FLOW, --animate ANIMATE (the editor starts the knobs
//       swinging as it opens); --first-open leaves "opened" out, and
//       --opened-as writes it under another name (as damage to one letter
//       would): a state the app restores is shown all the same, as the
//       user's patch. With --default-case, the
//       patch has the default case (its list in a case of 24) and no cables.
//       With --roll-24, the patch is the random patch of the first seed whose
//       roll fills a case of 24 slots with 20 modules or more, as a first
//       start would roll it but the same on every run (for side-by-side
//       figures of two builds); --roll-from starts the search at seed S
//       instead of 1, for another such roll.
//       With --reference, also keeps that state as XML in FILE.
//   velunk_app_driver facts
//       Decodes the saved settings and prints one fact per line: the window
//       position, the state's properties, its cables and case.
//   velunk_app_driver compare REFERENCE
//       Exit 0 when the saved state holds the same patch as REFERENCE (the
//       reference's properties, cables in order, case, loops, and every knob
//       within a millionth of its travel); otherwise lists the differences
//       and exits 1.
//   velunk_app_driver close-button WIDTH HEIGHT
//       Where to click the close button of the host's window of that size,
//       relative to the window: "X Y".
//   velunk_app_driver options-button
//       Where to click the host's Options button, relative to its window.
//   velunk_app_driver editor-origin
//       Where the editor's top-left corner lies, relative to the window: "X Y".
//   velunk_app_driver mode-boxes
//       Where each mode box shown lies in the editor that opens on the saved
//       state (as seeded), relative to the editor's top-left corner: one
//       "X Y W H" a line, in case order.
//   velunk_app_driver plate-point
//       A point on the plate of the case's first slot (a module's or a blank
//       one, lit in every finish) in the editor that opens on the saved state,
//       or on a fresh one when nothing is saved, relative to the editor's
//       top-left corner: "X Y". The app has painted once that pixel is lit.
//   velunk_app_driver plug KEY PORT in|out
//       Where the plug point of that jack of module KEY lies in the editor
//       that opens on the saved state (as seeded), relative to the editor's
//       top-left corner: "X Y".
//   velunk_app_driver header KEY
//       A point in the header of module KEY's panel, left of its preset chip
//       (a right-click there opens the module preset menu), in the editor
//       that opens on the saved state (as seeded), relative to the editor's
//       top-left corner: "X Y".
//
// Exit codes: 0 done, 1 a difference or a missing/unreadable state, 2 usage.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "frame/CaseLayout.h"
#include "frame/SafeXml.h"
#include "frame/StateKeys.h"
#include "panels/Controls.h"
#include "presets/UserFiles.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsValues.h"
#include "FullCaseRoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <map>
#include <memory>

namespace
{
// The stand-alone host's settings, as the app opens them.
juce::PropertiesFile::Options hostSettingsOptions()
{
    auto options = velunk::settings::hostSettingsOptions();
    options.millisecondsBeforeSaving = -1;
    return options;
}

// Keys of the host's settings file, and of the state the driver seeds.
const juce::Identifier openedKey ("opened");
const juce::Identifier zoomKey ("zoom");
const juce::Identifier patchNameKey ("patchName");
constexpr const char* windowXKey = "windowX";
constexpr const char* windowYKey = "windowY";
constexpr const char* filterStateKey = "filterState";

// The factory patch seeded when no --preset is given: one with more than the
// default patch's cables and case, so a start without the seed shows.
constexpr int defaultSeedPreset = 5;

int usage()
{
    std::cerr << "usage: velunk_app_driver settings-path | seed [options] | facts | compare REFERENCE"
                 " | close-button WIDTH HEIGHT"
                 " | options-button | editor-origin | mode-boxes | plate-point | plug KEY PORT in|out | header KEY\n";
    return 2;
}

juce::String optionValue (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto i = args.indexOf (name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

//==============================================================================
int seed (const juce::StringArray& args)
{
    const int preset = optionValue (args, "--preset", juce::String (defaultSeedPreset)).getIntValue();
    const auto patchName = optionValue (args, "--patch-name", {});
    const int windowX = optionValue (args, "--window-x", "100").getIntValue();
    const int windowY = optionValue (args, "--window-y", "80").getIntValue();
    const double zoom = optionValue (args, "--zoom", "1").getDoubleValue();
    const auto reference = optionValue (args, "--reference", {});

    VelunkProcessor processor;
    if (preset < 0 || preset >= processor.getNumPrograms())
    {
        std::cerr << "no factory patch " << preset << "\n";
        return 2;
    }
    processor.applyPreset (preset);
    if (args.contains ("--roll-24"))
        velunk::rig::rollFullCase (processor, juce::jmax (1, optionValue (args, "--roll-from", "1").getIntValue()));

    auto& state = processor.parameters.state;
    if (const auto openedAs = optionValue (args, "--opened-as", {}); openedAs.isNotEmpty())
        state.setProperty (openedAs, true, nullptr);
    else if (! args.contains ("--first-open"))
        state.setProperty (openedKey, true, nullptr);
    if (! args.contains ("--fit"))
        state.setProperty (zoomKey, zoom, nullptr);
    if (const auto flow = optionValue (args, "--flow", {}); flow.isNotEmpty())
        state.setProperty (velunk::options::flow.key, flow == "on", nullptr);
    if (const auto animate = optionValue (args, "--animate", {}); animate.isNotEmpty())
        state.setProperty (velunk::options::animOn.key, animate == "on", nullptr);
    if (patchName.isNotEmpty())
        state.setProperty (patchNameKey, patchName, nullptr);
    if (args.contains ("--default-case"))
    {
        for (const auto& cable : processor.graph.copyCables())
            processor.removeCableAndPersist (cable);
        processor.ensureCabinetDefaults();
        auto cabinet = state.getChildWithName (velunk::stateKeys::cabinet);
        cabinet.setProperty (velunk::stateKeys::caseSize, 24, nullptr);
        cabinet.setProperty (velunk::stateKeys::caseModules, velunk::caseLayout::defaultModules(), nullptr);
        processor.refreshPlacedHints();
    }

    juce::MemoryBlock block;
    processor.getStateInformation (block);

    const auto file = hostSettingsOptions().getDefaultFile();
    file.deleteFile();
    juce::PropertiesFile settings (hostSettingsOptions());
    settings.setValue (windowXKey, windowX);
    settings.setValue (windowYKey, windowY);
    settings.setValue (filterStateKey, block.toBase64Encoding());
    if (! settings.save())
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return 1;
    }

    if (reference.isNotEmpty())
    {
        auto xml = velunk::safeXml::parseStateBlock (block.getData(), (int) block.getSize());
        if (xml == nullptr || ! xml->writeTo (juce::File (reference)))
        {
            std::cerr << "could not write the reference " << reference << "\n";
            return 1;
        }
    }
    return 0;
}

//==============================================================================
struct Saved
{
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::ValueTree state;
};

// The settings file the app left and the plug-in state in it; an invalid
// state when there is none or it does not decode.
Saved readSaved()
{
    Saved saved;
    const auto options = hostSettingsOptions();
    if (! options.getDefaultFile().existsAsFile())
    {
        std::cerr << "no settings file at " << options.getDefaultFile().getFullPathName() << "\n";
        return saved;
    }

    saved.settings = std::make_unique<juce::PropertiesFile> (options);
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (saved.settings->getValue (filterStateKey)) || block.getSize() == 0)
    {
        std::cerr << "the settings hold no plug-in state\n";
        return saved;
    }

    if (auto xml = velunk::safeXml::parseStateBlock (block.getData(), (int) block.getSize()))
        saved.state = juce::ValueTree::fromXml (*xml);
    if (! saved.state.isValid())
        std::cerr << "the saved plug-in state does not decode\n";
    return saved;
}

juce::String describeCable (const juce::ValueTree& cable)
{
    return cable["sk"].toString() + ":" + cable["sp"].toString() + ">" + cable["dk"].toString() + ":"
         + cable["dp"].toString();
}

juce::String oneLine (const juce::ValueTree& tree)
{
    if (auto xml = tree.createXml())
        return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return {};
}

int facts()
{
    const auto saved = readSaved();
    if (saved.settings == nullptr)
        return 1;

    std::cout << "windowX=" << saved.settings->getValue (windowXKey) << "\n"
              << "windowY=" << saved.settings->getValue (windowYKey) << "\n";
    if (! saved.state.isValid())
        return 1;

    const auto& state = saved.state;
    std::cout << "type=" << state.getType().toString() << "\n";
    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        const auto name = state.getPropertyName (i);
        std::cout << "property." << name.toString() << "=" << state[name].toString() << "\n";
    }

    const auto cables = state.getChildWithName ("CABLES");
    std::cout << "cables=" << cables.getNumChildren() << "\n";
    for (const auto& cable : cables)
        std::cout << "cable=" << describeCable (cable) << "\n";

    int params = 0;
    for (const auto& child : state)
        params += child.hasType ("PARAM") ? 1 : 0;
    std::cout << "params=" << params << "\n"
              << "cabinet=" << oneLine (state.getChildWithName ("CABINET")) << "\n";
    return 0;
}

//==============================================================================
std::map<juce::String, juce::var> parameterValues (const juce::ValueTree& state)
{
    std::map<juce::String, juce::var> values;
    for (const auto& child : state)
        if (child.hasType ("PARAM"))
            values[child["id"].toString()] = child["value"];
    return values;
}

// A millionth of a knob's travel: far below anything audible, far above the
// float steps of a value read back through its normalised form.
constexpr float knobTolerance = 1.0e-6f;

int compare (const juce::String& referencePath)
{
    auto referenceXml = velunk::safeXml::parseFile (
        juce::File::getCurrentWorkingDirectory().getChildFile (referencePath));
    if (referenceXml == nullptr)
    {
        std::cerr << "cannot read the reference " << referencePath << "\n";
        return 2;
    }
    const auto reference = juce::ValueTree::fromXml (*referenceXml);
    const auto saved = readSaved();
    if (! saved.state.isValid())
        return 1;

    int differences = 0;
    auto differ = [&] (const juce::String& what)
    {
        std::cout << "differs: " << what << "\n";
        ++differences;
    };

    if (saved.state.getType() != reference.getType())
        differ ("state type " + saved.state.getType().toString());

    for (int i = 0; i < reference.getNumProperties(); ++i)
    {
        const auto name = reference.getPropertyName (i);
        if (saved.state[name].toString() != reference[name].toString())
            differ ("property " + name.toString() + ": saved \"" + saved.state[name].toString() + "\", seeded \""
                    + reference[name].toString() + "\"");
    }
    for (int i = 0; i < saved.state.getNumProperties(); ++i)
        if (! reference.hasProperty (saved.state.getPropertyName (i)))
            std::cout << "note: property " << saved.state.getPropertyName (i).toString() << " was added\n";

    juce::StringArray savedCables, seededCables;
    for (const auto& cable : saved.state.getChildWithName ("CABLES"))
        savedCables.add (describeCable (cable));
    for (const auto& cable : reference.getChildWithName ("CABLES"))
        seededCables.add (describeCable (cable));
    if (savedCables != seededCables)
        differ ("cables: saved [" + savedCables.joinIntoString (" ") + "], seeded [" + seededCables.joinIntoString (" ")
                + "]");

    for (const auto* element : { "CABINET", "LOOPS" })
        if (! saved.state.getChildWithName (element).isEquivalentTo (reference.getChildWithName (element)))
            differ (juce::String (element) + ": saved " + oneLine (saved.state.getChildWithName (element)) + ", seeded "
                    + oneLine (reference.getChildWithName (element)));

    // A value read back through its parameter's normalised float may move by
    // a float step, so knobs compare by their place along their travel.
    VelunkProcessor processor;
    auto sameKnob = [&processor] (const juce::String& id, const juce::var& a, const juce::var& b)
    {
        auto* parameter = processor.parameters.getParameter (id);
        if (parameter == nullptr)
            return a.toString() == b.toString();
        return std::abs (parameter->convertTo0to1 ((float) (double) a) - parameter->convertTo0to1 ((float) (double) b))
            <= knobTolerance;
    };

    const auto savedValues = parameterValues (saved.state);
    const auto seededValues = parameterValues (reference);
    for (const auto& [id, value] : seededValues)
    {
        const auto found = savedValues.find (id);
        if (found == savedValues.end())
            differ ("parameter " + id + " is missing");
        else if (! sameKnob (id, found->second, value))
            differ ("parameter " + id + ": saved " + found->second.toString() + ", seeded " + value.toString());
    }
    for (const auto& [id, value] : savedValues)
        if (seededValues.count (id) == 0)
            differ ("parameter " + id + " was added");

    if (differences == 0)
        std::cout << "same patch\n";
    return differences == 0 ? 0 : 1;
}

//==============================================================================
// The stand-alone host's window draws its own title bar (minimise and close
// buttons, no maximise) inside the top-level window; windows laid out the
// same way say where its close button lands. The border is wider when the
// editor lets the window resize, which X does not tell, so the point given
// lies inside the close button either way.
juce::Rectangle<int> closeButtonBounds (int width, int height, bool resizable)
{
    juce::DocumentWindow window ("", juce::Colours::black,
                                 juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    window.setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    window.setResizable (resizable, false);
    window.setBounds (0, 0, width, height);

    auto* button = window.getCloseButton();
    return button != nullptr ? button->getBounds() : juce::Rectangle<int>();
}

int closeButton (int width, int height)
{
    if (width <= 0 || height <= 0)
        return usage();

    const auto both =
        closeButtonBounds (width, height, false).getIntersection (closeButtonBounds (width, height, true));
    if (both.isEmpty())
        return 1;
    std::cout << both.getCentreX() << " " << both.getCentreY() << "\n";
    return 0;
}
// The host lays its Options button into the title bar at (8, 6), 60 wide and
// 8 less than the title bar high.
int optionsButton()
{
    juce::DocumentWindow window ("", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    const juce::Rectangle<int> button (8, 6, 60, window.getTitleBarHeight() - 8);
    std::cout << button.getCentreX() << " " << button.getCentreY() << "\n";
    return 0;
}

// The editor sits at the top-left of the window's content, inside the border
// and under the title bar. The editor always lets its window resize, so the
// border is the resizable one.
int editorOrigin()
{
    juce::DocumentWindow window ("", juce::Colours::black,
                                 juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    window.setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    window.setResizable (true, false);
    window.setBounds (0, 0, 800, 600);
    const auto border = window.getContentComponentBorder();
    std::cout << border.getLeft() << " " << border.getTop() << "\n";
    return 0;
}

// The saved plug-in state, loaded into the processor; false when there is
// none. The state is the one the app will meet: the settings as the app's own
// check leaves them, found on a copy, so the app still meets the file as it
// was seeded (a hostile one included, which the framework's reader must
// never see here either).
bool loadSavedState (VelunkProcessor& processor)
{
    const auto file = hostSettingsOptions().getDefaultFile();
    if (! qorv::userFiles::isRegularFile (file) || file.getSize() > velunk::settings::maxHostSettingsBytes)
        return false;

    juce::TemporaryFile copy (".settings");
    const juce::File refusedCopy (copy.getFile().getFullPathName() + velunk::settings::refusedSuffix);
    const bool readable = file.copyFileTo (copy.getFile())
                       && velunk::settings::moveAsideUnlessReadable (copy.getFile(),
                                                                     velunk::settings::maxHostSettingsBytes);
    juce::MemoryBlock block;
    if (readable)
    {
        juce::PropertiesFile settings (copy.getFile(), hostSettingsOptions());
        block.fromBase64Encoding (settings.getValue (filterStateKey));
    }
    refusedCopy.deleteFile();
    if (block.getSize() == 0)
        return false;
    processor.setStateInformation (block.getData(), (int) block.getSize());
    return true;
}

bool shownIn (const juce::Component& editor, const juce::Component* c)
{
    for (; c != nullptr && c != &editor; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return c == &editor;
}

void collectModeBoxes (juce::Component& root, std::vector<velunk::ModeBox*>& out)
{
    for (auto* child : root.getChildren())
    {
        if (auto* box = dynamic_cast<velunk::ModeBox*> (child))
            out.push_back (box);
        collectModeBoxes (*child, out);
    }
}

int modeBoxes()
{
    VelunkProcessor processor;
    if (! loadSavedState (processor))
    {
        std::cerr << "the settings hold no plug-in state\n";
        return 1;
    }
    VelunkEditor editor (processor);
    std::vector<velunk::ModeBox*> boxes;
    collectModeBoxes (editor.content, boxes);
    for (auto* box : boxes)
        if (shownIn (editor, box))
        {
            const auto area = editor.getLocalArea (box, box->getLocalBounds());
            std::cout << area.getX() << " " << area.getY() << " " << area.getWidth() << " " << area.getHeight() << "\n";
        }
    return 0;
}

// The first slot's plate lies right of the drawer and below the top bar: at
// 210, 200 of the case surface at zoom 1, inside every row height.
int platePoint()
{
    VelunkProcessor processor;
    loadSavedState (processor);
    VelunkEditor editor (processor);
    const auto at = editor.getLocalPoint (&editor.content, juce::Point<float> (210.0f, 200.0f));
    std::cout << (int) std::lround (at.x) << " " << (int) std::lround (at.y) << "\n";
    return 0;
}

// The editor is made exactly as the app makes it on the saved state, but
// never shown: the layout alone places the panels and their jacks.
int plug (const juce::String& key, int port, const juce::String& direction)
{
    if (direction != "in" && direction != "out")
        return usage();

    VelunkProcessor processor;
    if (! loadSavedState (processor))
    {
        std::cerr << "the settings hold no plug-in state\n";
        return 1;
    }
    const int module = processor.indexForKey (key);
    if (module < 0)
    {
        std::cerr << "no module " << key << "\n";
        return 1;
    }

    VelunkEditor editor (processor);
    const auto* jack = editor.findJack (module, port, direction == "in" ? velunk::Jack::input : velunk::Jack::output);
    bool shown = jack != nullptr;
    for (const juce::Component* c = jack; shown && c != nullptr && c != &editor; c = c->getParentComponent())
        shown = c->isVisible();
    if (! shown)
    {
        std::cerr << "no jack of " << key << " shown at port " << port << "\n";
        return 1;
    }
    const auto at = editor.getLocalPoint (jack, jack->plugPoint());
    std::cout << (int) std::lround (at.x) << " " << (int) std::lround (at.y) << "\n";
    return 0;
}

// Where the header's text begins: inside the header band at any panel width.
int header (const juce::String& key)
{
    VelunkProcessor processor;
    if (! loadSavedState (processor))
    {
        std::cerr << "the settings hold no plug-in state\n";
        return 1;
    }
    VelunkEditor editor (processor);
    const auto found = editor.poolIndex.find (key);
    auto* panel = found != editor.poolIndex.end() ? editor.pool[(size_t) found->second].panel.get() : nullptr;
    if (panel == nullptr || ! shownIn (editor, panel))
    {
        std::cerr << "no panel of " << key << " shown\n";
        return 1;
    }
    const auto at = editor.getLocalPoint (panel, juce::Point<float> (30.0f, 0.5f * velunk::PanelBase::headerHeight));
    std::cout << (int) std::lround (at.x) << " " << (int) std::lround (at.y) << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (args.isEmpty())
        return usage();

    juce::ScopedJuceInitialiser_GUI juce;
    const auto command = args[0];

    if (command == "settings-path")
    {
        std::cout << hostSettingsOptions().getDefaultFile().getFullPathName() << "\n";
        return 0;
    }
    if (command == "seed")
        return seed (args);
    if (command == "facts")
        return facts();
    if (command == "compare" && args.size() == 2)
        return compare (args[1]);
    if (command == "close-button" && args.size() == 3)
        return closeButton (args[1].getIntValue(), args[2].getIntValue());
    if (command == "options-button")
        return optionsButton();
    if (command == "editor-origin")
        return editorOrigin();
    if (command == "mode-boxes")
        return modeBoxes();
    if (command == "plate-point")
        return platePoint();
    if (command == "plug" && args.size() == 4)
        return plug (args[1], args[2].getIntValue(), args[3]);
    if (command == "header" && args.size() == 2)
        return header (args[1]);
    return usage();
}
