/*
 * Builds the editor's pop-up menus and keeps the panels' preset chips in step with the module
 * settings. Each menu function builds a fresh juce::PopupMenu whose items carry their own actions.
 * onEditor wraps every action so it runs only while the editor exists, and onModule adds a chip
 * refresh after module changes. The VelunkEditor show… methods pass a built menu and its placement
 * options to showMenu. refreshPresetLabels reads user presets anew on each call, but resolves each
 * module's factory presets only once into the editor's factoryPresets map.
 */
#include "editor/EditorMenus.h"

#include "editor/ModuleSettings.h"
#include "editor/PluginEditor.h"
#include "editor/PresetSaveDialog.h"
#include "frame/CaseLayout.h"
#include "frame/StateKeys.h"
#include "look/Palette.h"
#include "presets/ModulePresetStore.h"
#include "presets/ModulePresets.h"
#include "presets/PatchLibrary.h"
#include "presets/Presets.h"

#include <map>

// The theme, system, program slot and module preset menus, and the preset
// chips they keep up to date.

namespace stateKeys = velunk::stateKeys;
namespace moduleSettings = velunk::moduleSettings;

namespace
{
using EditorPointer = juce::Component::SafePointer<VelunkEditor>;

// An action that runs on the editor only while it still exists: a menu may
// be picked from after the editor has gone.
template <typename Fn>
std::function<void()> onEditor (VelunkEditor& editor, Fn fn)
{
    // The returned function owns a copy of fn and a safe pointer, so it may be kept and called
    // after the editor is deleted; it then does nothing.
    return [safe = EditorPointer (&editor), fn]
    {
        if (auto* e = safe.getComponent())
            fn (*e);
    };
}

// Builds one item with its id, tick, enabled state and action; items are enabled unless the caller
// passes false.
juce::PopupMenu::Item menuItem (int id, const juce::String& text, bool ticked, std::function<void()> action,
                                bool enabled = true)
{
    juce::PopupMenu::Item item (text);
    item.setID (id);
    item.setTicked (ticked);
    item.setEnabled (enabled);
    item.setAction (std::move (action));
    return item;
}

// Identifiers of the menus whose items the user never sees by number.
constexpr int finishBase = 1;
// Finish ids run from 1 to numThemes within the same menu tree as these, so they stay apart only
// while there are fewer than 100 finishes.
constexpr int cableWayBase = 101;
// Case size items use the size itself as their id, so these three stay distinct only while no
// offered size is 30, 31 or 32.
constexpr int randomMidiItem = 30, randomizeItem = 31, clearItem = 32;
constexpr int saveItem = 1, deleteItem = 2, copyItem = 3, pasteItem = 4, resetItem = 5;
// Factory presets take ids from 100 and user presets from 1000, so up to 900 factory presets fit
// before the two ranges meet.
constexpr int factoryPresetBase = 100, userPresetBase = 1000;

// Applies the finish globally first, so showFinish, the cable refresh and the repaint all see the
// new colours; the index is stored in the state so it persists with the plugin.
void setFinish (VelunkEditor& e, int index)
{
    velunk::applyTheme (index);
    e.showFinish();
    // A null undo manager: changing the finish adds no history step.
    e.processor.parameters.state.setProperty (stateKeys::theme, index, nullptr);
    e.refreshCables();
    e.content.repaint();
}

// Same order as setFinish, but without showFinish, since only cable colours change.
void setCableWay (VelunkEditor& e, int index)
{
    velunk::applyCableWay (index);
    e.processor.parameters.state.setProperty (stateKeys::cableway, index, nullptr);
    e.refreshCables();
    e.content.repaint();
}

// A module-settings action: changes the module's knobs directly (no history
// step of its own), then brings the chips up to date.
template <typename Fn>
std::function<void()> onModule (VelunkEditor& editor, Fn fn)
{
    return onEditor (editor,
                     [fn] (VelunkEditor& e)
                     {
                         // The change runs before the refresh, so the chips name the preset
                         // matching the new values.
                         fn (e);
                         e.refreshPresetLabels();
                     });
}
} // namespace

//==============================================================================
namespace velunk::menus
{

juce::PopupMenu themeMenu (VelunkEditor& editor)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("PANEL FINISH");
    const auto& finishes = themeDefs();
    // The tick marks the finish currently applied globally, not the one stored in the state.
    for (int i = 0; i < numThemes; ++i)
        menu.addItem (menuItem (finishBase + i, finishes[(size_t) i].name, i == gThemeIndex,
                                onEditor (editor, [i] (VelunkEditor& e) { setFinish (e, i); })));
    menu.addSeparator();

    juce::PopupMenu cables;
    const auto& ways = cableWays();
    // The cable submenu ticks the cable way that is applied globally now.
    for (int w = 0; w < numCableWays; ++w)
        cables.addItem (menuItem (cableWayBase + w, ways[(size_t) w].name, w == gCableWay,
                                  onEditor (editor, [w] (VelunkEditor& e) { setCableWay (e, w); })));
    menu.addSubMenu ("Cable colours", cables);
    return menu;
}

juce::PopupMenu systemMenu (VelunkEditor& editor)
{
    auto& processor = editor.processor;
    juce::PopupMenu menu;

    juce::PopupMenu sizes;
    const int current = processor.getCaseSize();
    // The size listed as current is read when the menu is built; a size change made elsewhere
    // while the menu is open is not shown.
    for (const int n : caseLayout::offeredSizes)
        sizes.addItem (menuItem (n, juce::String (n) + " WLS case", n == current,
                                 onEditor (editor, [n] (VelunkEditor& e) { e.processor.setCaseSize (n); })));
    menu.addSubMenu ("Case size", sizes);
    menu.addSeparator();

    // The flag is read when the menu opens, and the action stores its negation, so the item
    // toggles relative to what was ticked.
    const bool midi = readFlag (processor.parameters.state, options::randomMidi);
    menu.addItem (
        menuItem (randomMidiItem, "Random patches use MIDI input", midi,
                  onEditor (editor, [midi] (VelunkEditor& e)
                            { e.processor.parameters.state.setProperty (options::randomMidi.key, ! midi, nullptr); })));

    // Unlike RANDOM, a whole new system never rolls a finish or cable colours.
    menu.addItem (
        menuItem (randomizeItem, "Randomize system  (rack + patch)", false,
                  onEditor (editor,
                            [] (VelunkEditor& e)
                            {
                                // The randomization runs inside performPatchChange with a seed
                                // taken from the system random generator; the history buttons are
                                // then updated to match.
                                e.processor.performPatchChange (
                                    [&e]
                                    { e.processor.randomizePatch (juce::Random::getSystemRandom().nextInt(), false); });
                                e.updateHistoryButtons();
                                e.content.repaint();
                            })));
    menu.addItem (menuItem (clearItem, "Clear system  (silence + init)", false,
                            onEditor (editor,
                                      [] (VelunkEditor& e)
                                      {
                                          // Clearing goes through performPatchChange like
                                          // randomizing, and the history buttons are updated
                                          // afterwards.
                                          e.processor.performPatchChange ([&e] { e.processor.clearSystem(); });
                                          e.updateHistoryButtons();
                                      })));
    return menu;
}

juce::PopupMenu slotMenu (VelunkEditor& editor, int slot)
{
    // The menu only names what the slot will load; the morpher loads it on
    // its next visit.
    auto setRef = [&editor, slot] (const juce::String& ref)
    { return onEditor (editor, [slot, ref] (VelunkEditor& e) { e.processor.setSlotRef (slot, ref); }); };

    juce::PopupMenu menu;
    menu.addSectionHeader ("SLOT " + juce::String (slot + 1));
    // An empty reference stands for rolling a fresh patch.
    menu.addItem (menuItem (slotRollFresh, "Roll fresh on next visit", false, setRef ({})));
    menu.addSeparator();

    // One submenu per run of equal categories, in table order.
    juce::PopupMenu factoryMenu, run;
    juce::String category;
    const auto& factory = presets::factory();
    for (size_t i = 0; i < factory.size(); ++i)
    {
        // Only adjacent entries are grouped: categories A, A, B, A give three submenus named A, B
        // and A, since a change of category flushes the current run.
        if (factory[i].category != category)
        {
            if (category.isNotEmpty())
                factoryMenu.addSubMenu (category, run);
            run = {};
            category = factory[i].category;
        }
        // The reference "f:" plus the table index names the preset. For example, entry 7 gives
        // "f:7" and item id 107.
        run.addItem (menuItem (slotFactoryBase + (int) i, factory[i].name, false, setRef ("f:" + juce::String (i))));
    }
    // The loop flushes a run only when a new category starts, so the last run is added here.
    if (category.isNotEmpty())
        factoryMenu.addSubMenu (category, run);
    menu.addSubMenu ("Factory preset", factoryMenu);

    // The files are numbered over all categories in menu order; each item
    // keeps the path it was offered with.
    juce::PopupMenu library;
    // The counter carries across categories: three files in the first and two in the second give
    // ids 10000–10002 and 10003–10004.
    int offered = 0;
    // The library is listed when the menu opens, so files added or removed later appear only on
    // the next opening.
    for (const auto& name : qorv::PatchLibrary::categories())
    {
        juce::PopupMenu files;
        for (const auto& file : qorv::PatchLibrary::patches (name))
            files.addItem (menuItem (slotLibraryBase + offered++, file.getFileNameWithoutExtension(), false,
                                     setRef ("l:" + file.getFullPathName())));
        library.addSubMenu (name, files);
    }
    menu.addSubMenu ("Library patch", library);
    return menu;
}

juce::PopupMenu modulePresetMenu (VelunkEditor& editor, const juce::String& key, const juce::String& type)
{
    // The current name is worked out once per opening and drives both the ticks and whether Delete
    // is offered.
    const auto current = editor.currentPresetName (key, type);

    juce::PopupMenu menu;
    menu.addSectionHeader (key.toUpperCase() + "  PRESETS");

    const auto& factory = qorv::modulePresetsFor (type);
    for (size_t i = 0; i < factory.size(); ++i)
    {
        // Each factory preset's values are captured when the menu is built and applied as they are
        // when picked.
        const auto values = moduleSettings::valuesOf (factory[i]);
        menu.addItem (
            menuItem (factoryPresetBase + (int) i, factory[i].name, current == factory[i].name,
                      onModule (editor, [key, values] (VelunkEditor& e) { e.processor.applyModule (key, values); })));
    }

    const auto userNames = qorv::ModulePresetStore::names (type);
    if (! userNames.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader ("YOURS");
        for (int j = 0; j < userNames.size(); ++j)
        {
            // A copy of the name, so the lambda owns it.
            const auto name = userNames[j];
            menu.addItem (
                menuItem (userPresetBase + j, name, current == name,
                          onModule (editor, [key, type, name] (VelunkEditor& e)
                                    { e.processor.applyModule (key, qorv::ModulePresetStore::load (type, name)); })));
        }
    }

    menu.addSeparator();
    menu.addItem (menuItem (saveItem, "Save these settings...", false,
                            onModule (editor, [key, type] (VelunkEditor& e) { e.saveModulePreset (key, type); })));
    // Delete is offered only when the current settings match a user preset by name.
    if (userNames.contains (current))
        menu.addItem (menuItem (deleteItem, "Delete \"" + current + "\"", false,
                                onModule (editor, [type, current] (VelunkEditor&)
                                          { qorv::ModulePresetStore::remove (type, current); })));

    menu.addSeparator();
    menu.addItem (menuItem (copyItem, "Copy settings", false,
                            onModule (editor,
                                      [key, type] (VelunkEditor& e)
                                      {
                                          // The module's values are captured when Copy is picked,
                                          // not when the menu opened.
                                          juce::SystemClipboard::copyTextToClipboard (
                                              moduleSettings::clipboardText (type, e.processor.captureModule (key)));
                                      })));

    // What Paste applies is the text on the clipboard when the menu opened.
    const auto clip = juce::SystemClipboard::getTextFromClipboard();
    menu.addItem (menuItem (pasteItem, "Paste settings", false,
                            onModule (editor, [key, type, clip] (VelunkEditor& e)
                                      { e.processor.applyModule (key, moduleSettings::parseClipboard (clip, type)); }),
                            moduleSettings::canPaste (clip, type)));

    menu.addSeparator();
    menu.addItem (menuItem (resetItem, "Reset this module", false,
                            onModule (editor, [key] (VelunkEditor& e) { e.processor.resetModule (key); })));
    return menu;
}

juce::Rectangle<int> presetMenuArea (const PanelBase& panel)
{
    const auto local = panel.onPresetMenu ? panel.chipBounds() : juce::Rectangle<int> (0, 0, panel.getWidth(), 30);
    // Converting to global coordinates makes the area a screen rectangle, so it stays right at any
    // editor zoom.
    return panel.localAreaToGlobal (local);
}

} // namespace velunk::menus

//==============================================================================
void VelunkEditor::showSystemMenu()
{
    showMenu (velunk::menus::systemMenu (*this), juce::PopupMenu::Options().withTargetComponent (&systemButton));
}

void VelunkEditor::showThemeMenu()
{
    showMenu (velunk::menus::themeMenu (*this), juce::PopupMenu::Options().withTargetComponent (&themeButton));
}

void VelunkEditor::showSlotMenu (int slot)
{
    // The parent component puts the menu inside the editor's content rather than in a separate
    // desktop window.
    showMenu (velunk::menus::slotMenu (*this, slot), juce::PopupMenu::Options().withParentComponent (&content));
}

void VelunkEditor::showModulePresetMenu (const juce::String& key, const juce::String& type, velunk::PanelBase* panel)
{
    auto options = juce::PopupMenu::Options();
    // Without a panel the default options apply, placing the menu at the mouse position.
    if (panel != nullptr)
        options = options.withTargetScreenArea (velunk::menus::presetMenuArea (*panel));
    showMenu (velunk::menus::modulePresetMenu (*this, key, type), options);
}

juce::String VelunkEditor::currentPresetName (const juce::String& key, const juce::String& type)
{
    // User presets are loaded anew on every call.
    return moduleSettings::currentPresetName (processor, key, type, moduleSettings::loadUserPresets (type));
}

void VelunkEditor::saveModulePreset (const juce::String& key, const juce::String& type)
{
    // The dialog can outlive the editor; the callback then reports that nothing was saved.
    juce::Component::SafePointer<VelunkEditor> safe (this);
    velunk::openPresetSaveDialog (key, type,
                                  [safe, key, type] (const juce::String& name)
                                  {
                                      auto* e = safe.getComponent();
                                      if (e == nullptr)
                                          return false;
                                      const bool saved =
                                          qorv::ModulePresetStore::save (type, name, e->processor.captureModule (key));
                                      // Chips are refreshed even when saving fails.
                                      e->refreshPresetLabels();
                                      return saved;
                                  });
}

void VelunkEditor::refreshPresetLabels()
{
    // Each kind's preset files are read once per refresh, however many of
    // its panels are shown.
    std::map<juce::String, moduleSettings::UserPresets> userPresets;
    for (auto& entry : pool)
    {
        auto* panel = entry.panel.get();
        // Hidden panels and panels without a preset chip are skipped, so their presets are never
        // loaded.
        if (panel == nullptr || ! panel->isVisible() || ! panel->onPresetMenu)
            continue;

        auto found = userPresets.find (entry.kindCode);
        if (found == userPresets.end())
            found = userPresets.emplace (entry.kindCode, moduleSettings::loadUserPresets (entry.kindCode)).first;

        // factoryPresets is a member kept across refreshes, so each module key's factory presets
        // are resolved only once.
        auto factory = factoryPresets.find (entry.key);
        if (factory == factoryPresets.end())
            factory = factoryPresets
                          .emplace (entry.key,
                                    moduleSettings::resolveFactoryPresets (processor, entry.key, entry.kindCode))
                          .first;

        const auto name = moduleSettings::currentPresetName (processor, entry.key, factory->second, found->second);
        // Repaints only a chip whose name changed.
        if (name != panel->presetName)
        {
            panel->presetName = name;
            panel->repaint();
        }
    }
}
