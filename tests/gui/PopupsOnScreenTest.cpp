// Whatever the editor opens stays where the user can reach it: every option
// pop-up and browser in every offered case size, at the smallest zoom and at
// full size, hangs under its button inside the part of the case the editor
// shows, and each of its controls can be brought into that part. The Flight
// Computer column scrolls where the case is shorter than its panel, and the
// first window keeps inside the screen.

#include "gui/CaseRig.h"

#include <editor/LibraryBrowser.h>
#include <editor/OptionPopups.h>
#include <editor/PresetBrowser.h>
#include <frame/CaseLayout.h>

namespace rig = velunk::rig;
using velunk::test::CaseFixture;

namespace
{
void collectControls (juce::Component& root, std::vector<juce::Component*>& out)
{
    for (auto* child : root.getChildren())
    {
        if (! child->isVisible() || dynamic_cast<juce::ScrollBar*> (child) != nullptr)
            continue;
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
            || dynamic_cast<juce::TextEditor*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
            out.push_back (child);
        else
            collectControls (*child, out);
    }
}

juce::CallOutBox* openCallOut (VelunkEditor& editor)
{
    for (auto* child : editor.content.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

// The frame that scrolls a pop-up bigger than its room, when there is one.
juce::Viewport* scrollingFrameOf (juce::Component& control, juce::Component& box)
{
    for (auto* c = control.getParentComponent(); c != nullptr && c != &box; c = c->getParentComponent())
        if (auto* frame = dynamic_cast<juce::Viewport*> (c))
            return frame;
    return nullptr;
}

struct PopupsOnScreen : CaseFixture
{
    void rightClick (juce::Component& c)
    {
        mouseOn (c).click (c.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
        dispatch();
    }

    void leftClick (juce::Component& c)
    {
        mouseOn (c).click (c.getLocalBounds().getCentre().toFloat());
        dispatch();
    }

    // The open box lies inside what the editor shows, hangs from its button,
    // and each control in it can be scrolled into view there.
    void expectReachable (juce::Component& button, const juce::String& what)
    {
        SCOPED_TRACE (what);
        auto* box = openCallOut (*editor);
        ASSERT_NE (box, nullptr);
        const auto visible = editor->visibleCaseArea();
        EXPECT_TRUE (visible.contains (box->getBounds())) << box->getBounds().toString() << " in " << visible.toString();

        const auto target = button.getBounds();
        EXPECT_LE (box->getY(), target.getBottom());
        EXPECT_GT (box->getY(), target.getY());
        EXPECT_LE (box->getX(), target.getCentreX());
        EXPECT_GE (box->getRight(), target.getCentreX());

        // Each control, or for a browser that draws its rows itself, its
        // first and last corner.
        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> parts;
        std::vector<juce::Component*> controls;
        collectControls (*box, controls);
        for (auto* control : controls)
            parts.emplace_back (control, control->getLocalBounds());
        if (parts.empty())
        {
            ASSERT_EQ (box->getNumChildComponents(), 1);
            auto* popup = box->getChildComponent (0);
            if (auto* frame = dynamic_cast<juce::Viewport*> (popup))
                popup = frame->getViewedComponent();
            parts.emplace_back (popup, juce::Rectangle<int> (0, 0, 1, 1));
            parts.emplace_back (popup, juce::Rectangle<int> (popup->getWidth() - 1, popup->getHeight() - 1, 1, 1));
        }

        for (const auto& [part, local] : parts)
        {
            if (auto* frame = scrollingFrameOf (*part, *box))
            {
                const auto inView = frame->getViewedComponent()->getLocalArea (part, local);
                frame->setViewPosition (juce::jmax (0, inView.getRight() - frame->getMaximumVisibleWidth()),
                                        juce::jmax (0, inView.getBottom() - frame->getMaximumVisibleHeight()));
                const auto frameArea = editor->content.getLocalArea (frame, frame->getLocalBounds());
                const auto partArea = editor->content.getLocalArea (part, local);
                EXPECT_TRUE (frameArea.contains (partArea)) << part->getName() << " " << partArea.toString();
            }
            const auto area = editor->content.getLocalArea (part, local);
            EXPECT_TRUE (visible.contains (area)) << part->getName() << " " << area.toString() << " in "
                                                << visible.toString();
        }
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatch();
    }
};

TEST_F (PopupsOnScreen, EveryPopupHangsFromItsButtonWithEveryControlInReach)
{
    for (const int size : velunk::caseLayout::offeredSizes)
        for (const double zoom : { 0.25, 1.0 })
        {
            SCOPED_TRACE (juce::String (size) + " slots at zoom " + juce::String (zoom));
            processor.parameters.state.setProperty ("zoom", zoom, nullptr);
            processor.ensureCabinetDefaults();
            setCase (size, cabinet().getProperty ("modules").toString());
            open (true);
            ASSERT_EQ (processor.getCaseSize(), size);

            rightClick (editor->randomButton);
            expectReachable (editor->randomButton, "RANDOM");
            rightClick (editor->repatchButton);
            expectReachable (editor->repatchButton, "REPATCH");
            rightClick (editor->reknobButton);
            expectReachable (editor->reknobButton, "REKNOB");
            rightClick (editor->animateButton);
            expectReachable (editor->animateButton, "ANIMATE");
            leftClick (editor->patchNameButton);
            expectReachable (editor->patchNameButton, "factory patches");
            leftClick (editor->libraryButton);
            expectReachable (editor->libraryButton, "library");

            shown.reset();
            editor.reset();
            dispatch();
        }
}

// A one-row case leaves the column 410 px for a 660 px panel: it scrolls to
// its foot.
TEST_F (PopupsOnScreen, TheFlightComputerColumnScrollsInAOneRowCase)
{
    processor.parameters.state.setProperty ("sysOpen", true, nullptr);
    processor.parameters.state.setProperty ("zoom", 1.0, nullptr);
    processor.ensureCabinetDefaults();
    setCase (4, cabinet().getProperty ("modules").toString());
    open (true);

    ASSERT_NE (editor->flightComputerPanel, nullptr);
    EXPECT_EQ (editor->columnHolder.getHeight(), 410);
    EXPECT_EQ (editor->flightComputerPanel->getBounds(), juce::Rectangle<int> (0, 0, 300, 660));
    EXPECT_EQ (editor->columnViewport.getBounds(), editor->columnHolder.getLocalBounds());
    ASSERT_TRUE (editor->columnViewport.canScrollVertically());
    editor->columnViewport.setViewPosition (0, 660);
    EXPECT_EQ (editor->columnViewport.getViewArea().getBottom(), 660);
}

// The host places and sizes its window before it knows the border it ends
// with; within its first ticks the editor brings the whole window inside the
// screen's usable area.
TEST_F (PopupsOnScreen, TheFirstWindowKeepsInsideTheScreen)
{
    processor.parameters.state.removeProperty ("zoom", nullptr);
    auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;

    open (false);
    juce::DocumentWindow window ("first", juce::Colours::black, juce::DocumentWindow::closeButton, true);
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (editor.get(), true);
    window.setResizable (true, false);
    window.setBounds (area.getX() + 20, area.getY() + 3, window.getWidth(), area.getHeight());
    window.setVisible (true);

    EXPECT_TRUE (dispatchUntil ([&] { return area.contains (window.getBounds()); }))
        << window.getBounds().toString() << " in " << area.toString();
    window.clearContentComponent();
}
} // namespace
