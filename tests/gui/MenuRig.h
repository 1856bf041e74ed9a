#pragma once

// What the menu and browser tests share: an editor on the desktop over a
// processor, in a temporary home (so the patch library, the module presets
// and the settings file are the test's own), and ways to look into menus,
// call-out boxes and alert windows.

#include "gui/EditorFixture.h"

#include "presets/UserFolderFixture.h"

#include <vector>

namespace velunk::test
{

// A base of its own, so that the home is the test's before the processor
// is made and until it is gone.
struct InTemporaryHome
{
    TemporaryHome temporaryHome;
};

struct EditorMenuFixture : InTemporaryHome, rig::EditorTest
{
    juce::File home() const { return temporaryHome.folder; }

    void open()
    {
        // An opened state: no first-open roll in the way.
        processor.parameters.state.setProperty ("opened", true, nullptr);
        rig::EditorTest::open (true);

        // The framework closes a pop-up menu soon after it opens unless one
        // of the process's windows holds the keyboard focus; a slow run would
        // otherwise lose its menu before picking from it.
        editor->toFront (true);
        ASSERT_TRUE (rig::dispatchUntil ([] { return juce::Process::isForegroundProcess(); }));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatch();
        close();
        dispatch();
        rig::EditorTest::TearDown();
    }

    // A control of a pop-up that scrolls is first scrolled into view, as a
    // user would.
    void click (juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        if (c.findParentComponentOfClass<juce::CallOutBox>() != nullptr)
            if (auto* frame = c.findParentComponentOfClass<juce::Viewport>())
            {
                const auto area = frame->getViewedComponent()->getLocalArea (&c, c.getLocalBounds());
                const auto view = frame->getViewArea();
                frame->setViewPosition (juce::jlimit (area.getRight() - view.getWidth(), area.getX(), view.getX()),
                                        juce::jlimit (area.getBottom() - view.getHeight(), area.getY(), view.getY()));
            }
        mouseOn (c).click (c.getLocalBounds().getCentre().toFloat(), mods);
        dispatch();
    }

    // The panel of a pool entry, made and shown.
    PanelBase& panelOf (const juce::String& key)
    {
        auto& entry = editor->pool[(size_t) editor->poolIndex.at (key)];
        auto* panel = editor->ensurePanel (entry);
        EXPECT_NE (panel, nullptr) << key;
        panel->setVisible (true);
        return *panel;
    }

    float value (const juce::String& id) const
    {
        auto* p = processor.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // The browser of the call-out box open on the case surface or the editor,
    // or null; in the box, or in the frame that scrolls it when it is bigger
    // than the room.
    template <typename Browser>
    Browser* openBrowser() const
    {
        auto* box = editor->callOut.getComponent();
        return box != nullptr && box->isVisible() ? findIn<Browser> (*box) : nullptr;
    }

    template <typename Kind>
    static Kind* findIn (juce::Component& parent)
    {
        for (auto* inner : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Kind*> (inner))
                return found;
            if (auto* deeper = findIn<Kind> (*inner))
                return deeper;
        }
        return nullptr;
    }

    static juce::Component* topModal()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
    }

    static juce::AlertWindow* openAlert() { return dynamic_cast<juce::AlertWindow*> (topModal()); }

    // Picks an entry of the pop-up menu that is open now, from the keyboard:
    // down `steps` times from no selection, then Return.
    void pickFromOpenMenu (int steps)
    {
        auto* menu = topModal();
        ASSERT_NE (menu, nullptr);
        for (int i = 0; i < steps; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        dispatch();
    }
};

// The items of a menu (and its submenus when deep), in order.
inline std::vector<const juce::PopupMenu::Item*> itemsOf (const juce::PopupMenu& menu, bool deep = false)
{
    std::vector<const juce::PopupMenu::Item*> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, deep); it.next();)
        items.push_back (&it.getItem());
    return items;
}

// The first item with this text, searched through the submenus; null when none.
inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (auto* item : itemsOf (menu, true))
        if (item->text == text && ! item->isSectionHeader)
            return item;
    return nullptr;
}

// Runs the action of the item with this text, as picking it does.
inline bool pick (const juce::PopupMenu& menu, const juce::String& text)
{
    auto* item = findItem (menu, text);
    if (item == nullptr || ! item->isEnabled || ! item->action)
        return false;
    item->action();
    return true;
}

} // namespace velunk::test
