// Whatever the editor opens stays where the user can reach it: every option
// pop-up and browser in every offered case size, at the smallest zoom and at
// full size, hangs under its button inside the part of the case the editor
// shows (inside the editor, where the case is drawn small), and each of its
// controls can be brought into that part. The Flight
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
    auto* box = editor.callOut.getComponent();
    return box != nullptr && box->isVisible() ? box : nullptr;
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
    // and each control in it can be scrolled into view there. On a case drawn
    // smaller than the framework's size, the box lies on the editor.
    void expectReachable (juce::Component& button, const juce::String& what)
    {
        SCOPED_TRACE (what);
        auto* box = openCallOut (*editor);
        ASSERT_NE (box, nullptr);
        auto& parent = *box->getParentComponent();
        const bool onEditor = editor->zoom < 1.0;
        EXPECT_EQ (&parent, onEditor ? static_cast<juce::Component*> (editor.get()) : &editor->content);
        const auto visible = onEditor ? editor->getLocalBounds() : editor->visibleCaseArea();
        const auto boxArea = box->getBoundsInParent();
        EXPECT_TRUE (visible.contains (boxArea)) << boxArea.toString() << " in " << visible.toString();

        const auto target = parent.getLocalArea (&button, button.getLocalBounds());
        EXPECT_LE (boxArea.getY(), target.getBottom());
        EXPECT_GT (boxArea.getY(), target.getY());
        EXPECT_LE (boxArea.getX(), target.getCentreX());
        EXPECT_GE (boxArea.getRight(), target.getCentreX());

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
                const auto frameArea = parent.getLocalArea (frame, frame->getLocalBounds());
                const auto partArea = parent.getLocalArea (part, local);
                EXPECT_TRUE (frameArea.contains (partArea)) << part->getName() << " " << partArea.toString();
            }
            const auto area = parent.getLocalArea (part, local);
            EXPECT_TRUE (visible.contains (area))
                << part->getName() << " " << area.toString() << " in " << visible.toString();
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

// In a pop-up that scrolls, the wheel turned over any of its sliders scrolls
// the frame and moves no slider; where the pop-up fits, the wheel still
// moves the slider under it.
TEST_F (PopupsOnScreen, TheWheelScrollsAScrollingPopupAndMovesNoSliderInIt)
{
    juce::int64 wheelTime = juce::Time::currentTimeMillis();
    auto turnWheel = [&] (juce::Component& over, float deltaY)
    {
        auto* peer = over.getPeer();
        ASSERT_NE (peer, nullptr);
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = deltaY;
        const auto at = peer->getComponent().getLocalPoint (&over, over.getLocalBounds().getCentre().toFloat());
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, wheelTime += 100, wheel);
        dispatch();
    };
    auto slidersIn = [] (juce::Component& box)
    {
        std::vector<juce::Component*> controls;
        collectControls (box, controls);
        std::vector<juce::Slider*> sliders;
        for (auto* c : controls)
            if (auto* slider = dynamic_cast<juce::Slider*> (c))
                sliders.push_back (slider);
        return sliders;
    };
    auto valuesOf = [] (const std::vector<juce::Slider*>& sliders)
    {
        std::vector<double> values;
        for (auto* s : sliders)
            values.insert (values.end(), { s->getValue(), s->getMinValue(), s->getMaxValue() });
        return values;
    };

    processor.parameters.state.setProperty ("zoom", 1.0, nullptr);
    processor.ensureCabinetDefaults();
    setCase (velunk::caseLayout::offeredSizes[0], cabinet().getProperty ("modules").toString());
    open (true);
    int scrolling = 0;

    for (auto* button :
         { &editor->randomButton, &editor->repatchButton, &editor->reknobButton, &editor->animateButton })
    {
        SCOPED_TRACE (button->getButtonText());
        rightClick (*button);
        auto* box = openCallOut (*editor);
        ASSERT_NE (box, nullptr);
        const auto sliders = slidersIn (*box);
        ASSERT_FALSE (sliders.empty());
        auto* frame = scrollingFrameOf (*sliders.front(), *box);
        if (frame == nullptr)
        {
            // This one fits a one-row case; REPATCH, the tallest, never does.
            EXPECT_NE (button, &editor->repatchButton);
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            dispatch();
            continue;
        }
        ++scrolling;
        const auto before = valuesOf (sliders);

        for (auto* slider : sliders)
        {
            // In view, then a turn towards the end the frame can still go to.
            const auto inView = frame->getViewedComponent()->getLocalArea (slider, slider->getLocalBounds());
            frame->setViewPosition (0, juce::jlimit (0,
                                                     juce::jmax (0, frame->getViewedComponent()->getHeight()
                                                                        - frame->getMaximumVisibleHeight()),
                                                     inView.getCentreY() - frame->getMaximumVisibleHeight() / 2));
            const int y = frame->getViewPositionY();
            const bool down = y == 0;
            turnWheel (*slider, down ? -0.5f : 0.5f);
            EXPECT_TRUE (down ? frame->getViewPositionY() > y : frame->getViewPositionY() < y)
                << slider->getName() << " at " << y << " now " << frame->getViewPositionY();
        }
        EXPECT_EQ (valuesOf (sliders), before);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatch();
    }

    EXPECT_GE (scrolling, 1);

    // The REKNOB pop-up fits, and its slider takes the wheel as before.
    rightClick (editor->reknobButton);
    auto* box = openCallOut (*editor);
    ASSERT_NE (box, nullptr);
    const auto sliders = slidersIn (*box);
    ASSERT_EQ (sliders.size(), 1u);
    ASSERT_EQ (scrollingFrameOf (*sliders.front(), *box), nullptr);
    const double was = sliders.front()->getValue();
    turnWheel (*sliders.front(), 0.5f);
    EXPECT_NE (sliders.front()->getValue(), was);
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
