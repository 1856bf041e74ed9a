#pragma once

#include "editor/CableOverlay.h"
#include "editor/FrameClock.h"
#include "editor/ModuleSettings.h"
#include "editor/NoticeLine.h"
#include "editor/RepaintGate.h"
#include "look/KnobLook.h"
#include "editor/ShelfTile.h"
#include "editor/WaitingXEvents.h"
#include "editor/WindowSight.h"
#include "panels/BlankPanel.h"
#include "panels/FlightComputerPanel.h"
#include "panels/Jack.h"
#include "panels/PanelBase.h"
#include "panels/PanelHost.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace velunk::caseGeometry
{
struct Design;
}

// The editor window: the zoomable case with the module panels, the drawer,
// the Flight Computer column, the cable overlay and the top bar. It installs
// the processor's change callbacks and the knob opt-out hook, runs the 30 Hz
// display timer and serves the panels' widgets as their host (PanelHost: the
// jacks' gestures, the knobs' sets).
//
// Its operations live in one file per concern:
//   EditorConstruction.cpp
//                      construction in named steps, the top bar's table and its
//                      actions; the top of these files, which none calls back into
//   PluginEditor.cpp   destruction, history, animation, full screen, keys, focus,
//                      the finish, the menus' look
//   HistoryButtons.cpp the history buttons' state, refreshed after every recorded change
//   EditorCase.cpp     the case surface, the module pool, panels, the case layout
//   EditorZoom.cpp     zoom, full screen, resized
//   CasePicture.cpp    the case's holder and the picture it keeps of the zoomed case
//   EditorDrawer.cpp   module drags from the drawer and panel headers
//   EditorTimer.cpp    the live display timer
//   EditorCables.cpp   the cable host, cable drags and the drawn cable list
//   EditorMenus.cpp    theme, system, program slot and module preset menus
//   Browsers.cpp       factory patch browser, patch library browser, quick save
//   OptionPopups.cpp   RANDOM, REPATCH, REKNOB and ANIMATE option pop-ups
// and its parts in their own: CableOverlay (the cables and drag marks),
// OverlayTexts (where the overlay's suggestion panel and module-drag label
// lie, and how they are drawn), PatchAdvisor (suggested destinations), ShelfTile (the drawer's tiles),
// CaseGeometry (the case's slot arithmetic and the zoom rule, apart from
// any component), WaitingXEvents (input the X loop read but left unanswered),
// NoticeLine (the line that tells of a settings file moved aside),
// FrameClock (the display tick's clock, riding the window's frames) and
// WindowSight (whether the window can be seen at all) and RepaintGate (the
// repaints held back while it cannot).
// Panels come from panels/PanelRegistry, one factory per module kind.
class VelunkEditor : public juce::AudioProcessorEditor, public velunk::PanelHost
{
public:
    // One module instance the editor can show; the entry owns its panel once made.
    struct PoolEntry
    {
        juce::String key;
        juce::String kindCode;
        juce::String title;
        juce::String subtitle;
        int instance = 0;
        int width = 1;
        int graphIndex = -1;
        std::unique_ptr<velunk::PanelBase> panel;
    };

    // The case surface: everything the user sees lives on it, drawn at the zoom.
    class Content : public juce::Component
    {
    public:
        ~Content() override;
        void paint (juce::Graphics& g) override;

        // Where the usage line goes: empty when no room is left right of the top bar.
        juce::Rectangle<int> usageLineArea() const;
        static constexpr const char* usageLine =
            "drag modules from the drawer   -   drag jacks or cable plugs to patch   -   right-click/Delete: unpatch";

        int rows = 4;
        int drawerWidth = 186;
        int topBarRight = 0; // right edge of the last top-bar button
    };

    // A top-bar button whose popup press (right button, or the control key)
    // opens its options instead of clicking.
    class DiceButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        ~DiceButton() override;
        void mouseDown (const juce::MouseEvent& e) override;

        std::function<void()> onRightClick;
    };

    explicit VelunkEditor (VelunkProcessor& p);
    ~VelunkEditor() override;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void jackDragStart (velunk::Jack* jack) override;
    void jackDragMove (juce::Point<int> screenPos) override;
    void jackDragEnd (juce::Point<int> screenPos) override;
    void jackRightClicked (velunk::Jack* jack) override;
    velunk::KnobSets& knobSets() override { return processor.knobSets; }

    // The display tick, in this order: history buttons, the quick-save
    // button's text, live values, the Flight Computer column's slot, the
    // patch title, cable recovery, preset chips, the animated finish, FLOW.
    // Each step repaints only what it changed (EditorTimer.cpp).
    static constexpr int displayTickHz = 30;
    void timerCallback();
    // The tick's clock (displayClock below) runs from construction; stopped,
    // the tick runs only when called (tests count ticks so).
    void stopDisplayClock() { displayClock.stop(); }
    void revertQuickSaveText();
    // Step 3 of the tick: each shown panel's feed carries its module's values.
    void pushLiveValues();
    // Step 4: the column lights the slot the morpher reached.
    void followCurrentSlot();
    void updatePatchTitle();
    void recoverCables();
    void tickPresetChips();
    void animateFinish();
    void updateFlow();

    // While the window cannot be seen (minimised, unmapped, wholly covered)
    // the ticks go on keeping every displayed value as a shown window would,
    // but nothing reaches the window: the editor's gate keeps the repaints
    // back and FLOW works out no areas. Seen again, the gate asks for what it
    // kept and the flow is drawn whole, so the window shows what it would
    // have shown had it been seen all along.
    void followSight();
    void followWaitingX();
    bool flowHeld = false;    // the flow changed while unseen
    bool titleHeld = false;   // the title went unfollowed while unseen
    bool historyHeld = false; // the history buttons went unfollowed while unseen
    bool chipsHeld = false;   // a chip refresh came due while unseen

    // The tooltip window follows the pointer on two of the framework's timers
    // (its own, and the desktop's look at where the pointer is), which wake
    // the process wherever the pointer is. So it lives only while the window
    // is seen and the pointer has been over it lately: made again as the
    // pointer enters, dropped once the pointer has been away for a second
    // with no tip up (by then the window has let go of the pointer's last
    // visit: it shows the next tip at once only within half a second of the
    // last), so that a tip comes as it always did.
    void followPointer();
    void pointerArrived();
    static constexpr int pointerAwayTicks = displayTickHz;
    int pointerAwayFor = 0;

    // While the display clock rides the window's frames, the morpher, which
    // runs at the display's rate, is ticked just before the display rather
    // than by a timer of its own: a wake-up fewer per tick. Its timer stays
    // armed, far off, so stopping it still stops it; it takes up its own rate
    // again when the frames stop or the editor goes. One editor at a time.
    void clockTick();
    void followClock();
    static constexpr int morpherTakenMs = std::numeric_limits<int>::max();
    bool tookMorpher = false;

    //==========================================================================
    // Construction, step by step, in the order the constructor takes them
    // (EditorConstruction.cpp); buildPool (EditorCase.cpp) runs after buildViews.
    void dressCase();          // the look, the keyboard focus, the case's pictures
    void buildViews();         // the notice line, the viewport and the zoomed case in it
    void buildCaseSurface();   // blanks, drawer, band buttons, the column, the cable layer
    void buildTopBar();        // every control of topBarControls, in its order
    void restoreCaseOptions(); // the stored finish, cable set and open bands
    void connectProcessor();   // the knob opt-out hook and the processor's change callbacks
    void openCase();           // the first patch, the case layout and the zoom on opening
    void startShowing();       // the resizable window, its gate, its sight and the clock

    // The top bar as a table, a row per control (EditorConstruction.cpp): its
    // place, text, name, tooltip, the option a toggle starts from, what a
    // click does and, on a dice button, what the popup press opens. The
    // actions that are more than a call are the functions below it.
    struct TopBarControl;
    std::vector<TopBarControl> topBarControls();
    std::function<void()> recordedChange (std::function<void()> change, bool repaintCase);
    std::function<void()> userZoom (std::function<double()> zoomFor);
    void flowClicked();
    void hintsClicked();
    void animateClicked();

    // History and animation (PluginEditor.cpp; the history buttons
    // in HistoryButtons.cpp).
    void updateHistoryButtons();
    void recallHistory (int direction);
    void restoreAnimationState();
    void refreshAnimationBadges();
    void rollRandomPatch();  // the RANDOM roll, run inside performPatchChange
    void toggleFullScreen(); // FULL and the keyboard shortcut
    void updateFullButton(); // FULL or WINDOW, enabled only in a resizable window
    static bool isFullScreenShortcut (const juce::KeyPress& key);

    // The finish: after any applyTheme, the look and feel takes the palette's
    // colours and every widget under the case takes them again (a combo box
    // keeps the text colour it was given until told the look has changed).
    // The display tick runs followFinish, so a finish applied by any path
    // reaches the screen within one tick.
    void showFinish();
    void followFinish();
    // The finish and cable set the state names, where it names them.
    void applyStoredFinish();

    // Shortcuts work on a fresh window: the editor takes the keyboard focus
    // once its window can hold it, on each display tick for a while after it
    // is shown (a window is not mapped at once, and the window system's
    // focus may reach it later).
    // The same after a menu, dialog or pop-up closes: takeFocusWhenShown
    // sees the last one close on its tick, and the editor's own call
    // takeFocusBack when theirs does.
    void takeFocusWhenShown();
    void takeFocusBack();
    static constexpr int focusTicks = 90;
    // Short, so that a user who turned to another window meanwhile keeps it.
    static constexpr int focusBackTicks = 15;

    // Every pop-up menu the editor opens wears its look and feel.
    void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                   std::function<void (int)> callback = {});

    // Case (EditorCase.cpp).
    void buildPool();
    velunk::PanelBase* ensurePanel (PoolEntry& entry);
    void layoutCabinet();
    std::set<juce::String> placePanels (const velunk::caseGeometry::Design& d, int drawable);
    void refillDrawer (const std::set<juce::String>& unracked);
    void layoutSideBands (const velunk::caseGeometry::Design& d);

    // Zoom and full screen (EditorZoom.cpp).
    void setZoom (double z);
    double fitZoom() const;
    void applyZoom();
    void setFullScreen (bool on);

    // The first window, title bar and border included, keeps inside the
    // screen's usable area. The host sizes and places its window before it
    // knows the border it ends with, so for its first display ticks on
    // screen the editor fits again with the real frame (when the zoom was
    // fitted on opening) and moves the window back where it passes an edge.
    // A zoom or full-screen action of the user ends this.
    void keepFirstWindowOnScreen();
    static constexpr int firstWindowTicks = 30;
    // The part of the case surface the editor shows now, in case coordinates.
    juce::Rectangle<int> visibleCaseArea() const;
    // The room of the cable overlay's texts (the suggestion panel, the
    // module-drag label): what the editor shows of the layer, and the
    // readable scale, as the pop-ups take it. Handed over at each step of a
    // drag, since the zoom or the view may have changed.
    velunk::OverlayTexts::Room overlayTextsRoom() const;

    // Module drags (EditorDrawer.cpp).
    void moduleDragEvent (const juce::String& id, const juce::String& title, velunk::DragPhase phase,
                          juce::Point<int> screenPos);
    int slotFromPoint (juce::Point<float> p) const;
    int moduleDragWidth (const juce::String& id) const;
    void dropModule (const juce::String& id, int slot, bool overRemove);

    // Cables (EditorCables.cpp).
    void installOverlayCallbacks();
    void beginCableDrag (velunk::Jack* from, velunk::Jack* other, std::optional<velunk::Cable> cable);
    void finishCableDrag (juce::Point<int> screenPos);
    void updateCableDragTargets();
    static bool kindsCompatible (velunk::Port::Kind a, velunk::Port::Kind b);
    velunk::Jack* findJack (int module, int port, velunk::Jack::Dir dir) const;
    velunk::Jack* jackAtScreen (juce::Point<int> screenPos, velunk::Jack::Dir dir) const;
    void deleteCable (const velunk::Cable& cable);
    void refreshCables();
    juce::Point<float> plugPointOf (const velunk::Jack& jack) const; // in case coordinates

    // Menus (EditorMenus.cpp).
    void showSystemMenu();
    void showThemeMenu();
    void showSlotMenu (int slot);
    void showModulePresetMenu (const juce::String& key, const juce::String& type, velunk::PanelBase* panel);
    juce::String currentPresetName (const juce::String& key, const juce::String& type);
    void saveModulePreset (const juce::String& key, const juce::String& type);
    void refreshPresetLabels();

    // Browsers and the quick save (Browsers.cpp). The QUICK SAVE button
    // reads quickSaveText, or "SAVED" for quickSaveShownMs: the display tick
    // counts quickSaveTicksLeft down (0 when no return is pending) and puts
    // quickSaveText back when it reaches 0. Counting ticks rather than
    // reading the clock keeps SAVED up for as many frames as the user could
    // see, however late the ticks come.
    void showPresetBrowser();
    void showLibraryBrowser();
    void quickSave();
    static constexpr const char* quickSaveText = "QUICK SAVE";
    static constexpr double quickSaveShownMs = 2200.0;
    static constexpr int quickSaveShownTicks = (int) ((quickSaveShownMs * displayTickHz + 999.0) / 1000.0);

    // Option pop-ups (OptionPopups.cpp).
    void showRandomOptions();
    void showRepatchOptions();
    void showReknobOptions();
    void showAnimateOptions();

    // Browsers and option pop-ups open in a call-out box on the case surface,
    // its arrow at the top-bar button that opened them; the box owns the
    // component and deletes it when dismissed (OptionPopups.cpp).
    // A pop-up bigger than the part of the case the editor shows scrolls in
    // a frame that fits there, so every control in it can be reached; the
    // box keeps to that part and points at the button.
    // Where the case is drawn below the framework's size (a zoom under 1),
    // the box lies on the editor instead, at the framework's size as the
    // menus are, keeping to the editor and scrolling as above.
    void launchCallOut (std::unique_ptr<juce::Component> component, juce::Component& button);
    juce::Component::SafePointer<juce::CallOutBox> callOut; // the one launched last, while it lives

    //==========================================================================
    // Members in construction order; destruction runs the other way, so the
    // module panels (owned by the pool) go last, after everything that may
    // point at them.
    std::vector<PoolEntry> pool;
    std::map<juce::String, int> poolIndex;
    VelunkProcessor& processor;
    velunk::VelunkLookAndFeel lookAndFeel;
    Content content;
    std::vector<std::unique_ptr<velunk::BlankPanel>> blanks;
    std::vector<std::unique_ptr<velunk::ShelfTile>> tiles;
    juce::Viewport drawerViewport;
    juce::Component drawerContent;
    juce::TextButton modulesButton { "MODULES" };
    bool shelfOpen = true;
    juce::Component columnHolder;
    // Scrolls the Flight Computer panel where the column is shorter than it
    // (a one-row case); the cables into its jacks follow the scroll.
    struct ColumnViewport : juce::Viewport
    {
        void visibleAreaChanged (const juce::Rectangle<int>& area) override
        {
            if (area.getY() == scrolledTo)
                return;
            scrolledTo = area.getY();
            if (onScroll)
                onScroll();
        }
        std::function<void()> onScroll;
        int scrolledTo = 0;
    };
    ColumnViewport columnViewport;
    juce::TextButton computerButton { "COMPUTER" };
    std::unique_ptr<velunk::FlightComputerPanel> flightComputerPanel;
    bool sysOpen = false;
    velunk::CableOverlay overlay;
    // The top bar; each control's text, name and actions are its row of
    // topBarControls (EditorConstruction.cpp).
    juce::TextButton patchNameButton;
    juce::TextButton systemButton;
    juce::TextButton prevPatchButton;
    juce::TextButton nextPatchButton;
    juce::TextButton libraryButton;
    juce::TextButton quickSaveButton;
    juce::TextButton historyBackButton;
    juce::TextButton historyForwardButton;
    int quickSaveTicksLeft = 0;
    juce::TextButton flowButton;
    juce::TextButton hintsButton;
    juce::TextButton themeButton;
    DiceButton randomButton;
    DiceButton repatchButton;
    DiceButton reknobButton;
    DiceButton animateButton;
    juce::TextButton zoomOutButton;
    juce::TextButton zoomInButton;
    juce::TextButton fitButton;
    juce::TextButton fullButton;
    double zoomBeforeFullScreen = 0.0;
    int presetLabelTicks = 0;
    juce::Point<int> historyShown { -1, -1 }; // history count and cursor the buttons' tooltips show
    // Each shown module's factory presets, looked up among its parameters
    // on its first chip refresh, by module key.
    std::map<juce::String, velunk::moduleSettings::FactoryPresets> factoryPresets;
    std::vector<velunk::Jack*> jacks;
    velunk::Jack* dragFrom = nullptr;
    velunk::Jack* dragOther = nullptr;
    std::optional<velunk::Cable> dragCable;
    // The cable list the last recovery could not draw: not tried again until
    // it changes or the editor is shown anew.
    std::vector<velunk::Cable> undrawnCables;
    juce::String moduleDragId;
    juce::String laidOutCase; // what the last case layout was made from
    int designW = 1824;
    int designH = 936;
    int contentH = 0;
    double zoom = 1.0;
    juce::Viewport viewport;
    // Holds the case surface, which is drawn through the zoom (CasePicture.cpp).
    class CaseHolder : public juce::Component
    {
    public:
        CaseHolder();
        ~CaseHolder() override;
        void paint (juce::Graphics& g) override;
    };
    CaseHolder zoomHolder;
    // The holder's pixels kept as a picture, all but the cables' flow (CasePicture.cpp).
    class CasePicture;
    void keepCaseAsPicture();
    // Pixels of the case's picture drawn anew, for counting.
    juce::int64 casePixelsDrawn = 0;
    int shownFinishGen = -1; // gThemeGen of the colours the widgets wear
    int focusTicksLeft = 0;  // display ticks left to take the keyboard focus
    bool modalSeen = false;  // a menu, dialog or pop-up was open at the last look
    int firstWindowTicksLeft = firstWindowTicks;
    bool zoomFittedOnOpen = false;

    // What became of a damaged settings file, told once along the foot of
    // the first editor after it was found; none when there is nothing to tell.
    std::unique_ptr<velunk::NoticeLine> noticeLine;

    // Shows the top bar's tooltips inside the editor; first to go. Only while
    // the window is seen: it follows the pointer on timers of its own, asking
    // the window system where the pointer is several times a second.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    // Hears the pointer come over the editor or any of its children.
    struct PointerArrival : juce::MouseListener
    {
        PointerArrival (juce::Component& c, std::function<void()> f) : component (c), arrived (std::move (f))
        {
            component.addMouseListener (this, true);
        }
        ~PointerArrival() override { component.removeMouseListener (this); }
        void mouseEnter (const juce::MouseEvent&) override { arrived(); }
        juce::Component& component;
        std::function<void()> arrived;
    };
    PointerArrival pointerArrival { *this, [this] { pointerArrived(); } };

    // Hands on input the framework's X loop read but left undispatched.
    velunk::WaitingXEvents waitingXEvents { *this };

    // Whether the window can be seen; first to go, as it calls back.
    velunk::WindowSight sight { *this };

    // The gate the window's repaints pass (startShowing), shut while it cannot
    // be seen: the editor's cached image, which the editor owns. Null before it
    // is made, and once a test's recorder stands in its place.
    juce::WeakReference<velunk::RepaintGate> repaintGate;

    // The display tick's clock: the window's frames while it has them.
    velunk::FrameClock displayClock { *this, displayTickHz, [this] { clockTick(); } };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunkEditor)
};

namespace velunk
{
// Every Jack under root, depth first in child order, appended to out.
void collectJacks (juce::Component& root, std::vector<Jack*>& out);
} // namespace velunk
