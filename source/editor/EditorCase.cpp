#include "editor/PluginEditor.h"

#include "editor/CaseGeometry.h"
#include "look/Contrast.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "frame/ModuleKinds.h"
#include "frame/StateKeys.h"
#include "panels/PanelRegistry.h"
#include "paint/PixelCache.h"
#include "presets/ModulePresets.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

// The case surface, the module pool, the panels and the case layout.

namespace geometry = velunk::caseGeometry;

namespace
{
struct TileText
{
    juce::String id, title, subtitle;
};

bool sameTiles (const std::vector<std::unique_ptr<velunk::ShelfTile>>& tiles, const std::vector<TileText>& wanted)
{
    if (tiles.size() != wanted.size())
        return false;
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i]->id != wanted[i].id || tiles[i]->title != wanted[i].title
            || tiles[i]->subtitle != wanted[i].subtitle)
            return false;
    return true;
}
} // namespace

void VelunkEditor::Content::paint (juce::Graphics& g)
{
    namespace colours = velunk::colours;
    const int w = getWidth(), h = getHeight();

    const auto top = colours::cabinet.brighter (0.08f);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, colours::cabinet.darker (0.25f), 0.0f, (float) h, false));
    g.fillAll();

    // Seams between the rows, just above each row's plates.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    for (int i = 1; i < rows; ++i)
        g.fillRect (0, geometry::gridTop - 6 + geometry::rowPitch * i, w, 3);

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRect (0, 36, drawerWidth, h - 36);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (drawerWidth - 1, 36, 1, h - 36);

    if (drawerWidth == geometry::drawerWidthClosed)
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Soft, but readable on the drawer's shade near the top of the case.
        const auto drawer = top.overlaidWith (juce::Colours::black.withAlpha (0.3f));
        g.setColour (velunk::readableOn (drawer.overlaidWith (colours::headerLight.withAlpha (0.5f)), drawer));
        g.setFont (velunk::uiFont (8.5f, juce::Font::plain, 0.2f));
        g.addTransform (
            juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, (float) drawerWidth * 0.5f, 200.0f));
        g.drawText ("MODULES", (int) ((float) drawerWidth * 0.5f) - 80, 192, 160, 14, juce::Justification::centred,
                    true);
    }

    g.setColour (colours::headerLight);
    g.setFont (velunk::uiFont (16.0f, juce::Font::bold));
    g.drawText ("VELUNK", 14, 8, 340, 22, juce::Justification::centredLeft, false);

    if (const auto area = usageLineArea(); ! area.isEmpty())
    {
        // Soft, but readable on the case.
        g.setColour (velunk::readableOn (top.overlaidWith (colours::headerLight.withAlpha (0.65f)), top));
        g.setFont (velunk::uiFont (10.0f));
        g.drawText (usageLine, area, juce::Justification::centredRight, true);
    }
}

// Right of the last top-bar button only, so it never runs under a button;
// none where too little is left for a word.
juce::Rectangle<int> VelunkEditor::Content::usageLineArea() const
{
    const int right = getWidth() - 14;
    const int left = juce::jmax (getWidth() - 664, topBarRight + 8);
    return right - left >= 40 ? juce::Rectangle<int> (left, 12, right - left, 16) : juce::Rectangle<int>();
}

void VelunkEditor::buildPool()
{
    // The kinds the drawer offers, in drawer order; the first Flight Computer
    // has the column of its own and the others are never shown.
    std::vector<const velunk::ModuleKind*> shown;
    for (const auto& kind : velunk::kinds::table)
        if (kind.drawerPosition >= 0)
            shown.push_back (&kind);
    std::sort (shown.begin(), shown.end(),
               [] (const auto* a, const auto* b) { return a->drawerPosition < b->drawerPosition; });

    pool.clear();
    poolIndex.clear();
    for (const auto* kind : shown)
    {
        for (int n = 0; n < kind->instances; ++n)
        {
            PoolEntry entry;
            entry.key = velunk::kinds::moduleKey (*kind, n);
            entry.kindCode = kind->code;
            entry.title = kind->title;
            entry.subtitle = kind->subtitle;
            entry.instance = n;
            entry.width = kind->width;
            entry.graphIndex = processor.indexForKey (entry.key);
            poolIndex[entry.key] = (int) pool.size();
            pool.push_back (std::move (entry));
        }
    }
}

velunk::PanelBase* VelunkEditor::ensurePanel (PoolEntry& entry)
{
    if (entry.panel != nullptr)
        return entry.panel.get();

    const auto tag = juce::String::charToString ((juce::juce_wchar) ('A' + entry.instance));
    velunk::PanelArgs args { processor.parameters,
                             *this,
                             entry.kindCode,
                             entry.graphIndex,
                             entry.key,
                             tag,
                             *processor.graph.modules[(size_t) entry.graphIndex] };
    entry.panel = velunk::createPanel (args);
    if (entry.panel == nullptr)
        return nullptr;

    auto* panel = entry.panel.get();
    const auto key = entry.key, kindCode = entry.kindCode, title = entry.title;

    panel->onDrag = [this, key, title] (velunk::PanelBase*, velunk::DragPhase phase, juce::Point<int> screenPos)
    { moduleDragEvent (key, title, phase, screenPos); };

    if (! qorv::modulePresetsFor (kindCode).empty())
        panel->onPresetMenu = [this, key, kindCode] (velunk::PanelBase* p) { showModulePresetMenu (key, kindCode, p); };

    panel->onContextMenu = [this, key, title] (velunk::PanelBase* p)
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (title);
        menu.addItem (1, "Remove from case");
        juce::Component::SafePointer<VelunkEditor> editor (this);
        // At the pointer, like every other right-click menu.
        const juce::Rectangle<int> at (p->pressScreenPosition.x, p->pressScreenPosition.y, 1, 1);
        showMenu (menu, juce::PopupMenu::Options().withTargetScreenArea (at).withParentComponent (&content),
                  [editor, key] (int result)
                  {
                      if (editor != nullptr && result == 1)
                          editor->processor.removeFromCase (key);
                  });
    };

    velunk::PixelCache::coverWhole (*panel);
    content.addAndMakeVisible (*panel);
    panel->toBack();

    jacks.clear();
    velunk::collectJacks (content, jacks);
    return panel;
}

// Puts the panel of every module that fits the case in its slots and the
// blanks in the free ones; returns the modules left waiting in the drawer.
std::set<juce::String> VelunkEditor::placePanels (const geometry::Design& d, int drawable)
{
    // Modules that end within the stored size take their slots; the others
    // stay listed in the case but wait in the drawer. A key listed twice is
    // shown at its first place only.
    std::vector<bool> occupied ((size_t) d.slots, false);
    std::set<juce::String> shownKeys, unracked;
    std::map<const velunk::PanelBase*, juce::Rectangle<int>> shownPanels;
    for (const auto& [key, slot] : processor.getPlacements())
    {
        const auto found = poolIndex.find (key);
        if (found == poolIndex.end() || ! shownKeys.insert (key).second)
            continue;

        auto& entry = pool[(size_t) found->second];
        if (slot < 0 || slot > drawable - entry.width)
        {
            unracked.insert (key);
            continue;
        }
        if (auto* panel = ensurePanel (entry))
            shownPanels[panel] = geometry::slotBounds (slot, entry.width, d.left);
        for (int s = slot; s < slot + entry.width; ++s)
            occupied[(size_t) s] = true;
    }

    // Layouts follow every case change, often with nothing moved: a plate
    // is only touched where its place or visibility changes, so an
    // unchanged case repaints nothing.
    for (auto& entry : pool)
    {
        if (entry.panel == nullptr)
            continue;
        const auto shown = shownPanels.find (entry.panel.get());
        if (shown != shownPanels.end())
            entry.panel->setBounds (shown->second);
        entry.panel->setVisible (shown != shownPanels.end());
    }

    size_t nextBlank = 0;
    for (int s = 0; s < d.slots && nextBlank < blanks.size(); ++s)
    {
        if (occupied[(size_t) s])
            continue;
        auto& blank = *blanks[nextBlank++];
        blank.setBounds (geometry::slotBounds (s, 1, d.left));
        blank.setVisible (true);
    }
    for (; nextBlank < blanks.size(); ++nextBlank)
        blanks[nextBlank]->setVisible (false);

    return unracked;
}

void VelunkEditor::refillDrawer (const std::set<juce::String>& unracked)
{
    const auto placed = processor.getPlacedModules();

    // The drawer: one tile per kind with a free instance (its first free
    // instance stands for the kind) and one per unracked module, in pool
    // order. Tiles are made anew only when the list changed.
    std::vector<TileText> wanted;
    std::set<juce::String> shownKinds;
    for (const auto& entry : pool)
    {
        if (unracked.count (entry.key) > 0)
            wanted.push_back ({ entry.key, entry.title, entry.subtitle + "  (unracked)" });
        else if (! placed.contains (entry.key) && shownKinds.insert (entry.kindCode).second)
            wanted.push_back ({ velunk::shelfKindPrefix + entry.kindCode, entry.title, entry.subtitle });
    }
    if (! sameTiles (tiles, wanted))
    {
        tiles.clear();
        drawerContent.removeAllChildren();
        int n = 0;
        for (const auto& text : wanted)
        {
            auto tile = std::make_unique<velunk::ShelfTile> (text.id, text.title, text.subtitle);
            tile->onDrag = [this, identity = text.id, title = text.title] (velunk::ShelfTile*, velunk::DragPhase phase,
                                                                           juce::Point<int> screenPos)
            { moduleDragEvent (identity, title, phase, screenPos); };
            tile->setTopLeftPosition (6, n++ * geometry::tilePitch);
            drawerContent.addAndMakeVisible (*tile);
            tiles.push_back (std::move (tile));
        }
    }
}

// The drawer and the column beside the case, open or folded to a strip.
void VelunkEditor::layoutSideBands (const geometry::Design& d)
{
    const int n = (int) tiles.size();

    drawerContent.setSize (shelfOpen ? 170 : 10, juce::jmax (n * geometry::tilePitch, 1));
    drawerViewport.setBounds (4, 66, shelfOpen ? 178 : 18, juce::jmax (designH, 114) - 74);
    drawerViewport.setVisible (shelfOpen);
    modulesButton.setBounds (4, 42, shelfOpen ? 178 : 18, 20);
    modulesButton.setButtonText (shelfOpen ? "MODULES" : juce::String::charToString ((juce::juce_wchar) 0x25B8));

    const int columnX = designW - d.columnWidth;
    computerButton.setBounds (columnX, 42, d.columnWidth - 8, 20);
    computerButton.setButtonText (sysOpen ? "COMPUTER" : juce::String::charToString ((juce::juce_wchar) 0x25C2));
    columnHolder.setBounds (columnX, 66, sysOpen ? 310 : 18, juce::jmax (contentH, 114) - 74);
    columnHolder.setVisible (sysOpen);
    if (flightComputerPanel != nullptr)
    {
        columnViewport.setBounds (columnHolder.getLocalBounds());
        flightComputerPanel->setBounds (0, 0, 300, 660);
        flightComputerPanel->setVisible (sysOpen);
    }
}

void VelunkEditor::layoutCabinet()
{
    const int size = processor.getCaseSize();

    // Case changes come in bursts (a host restoring its state, notifications
    // from other threads), most with nothing moved. The same case list, size
    // and side bands lay out the same, so then only the zoom is applied again.
    const auto inputs = juce::String (size) + "|" + (shelfOpen ? "1" : "0") + (sysOpen ? "1" : "0") + "|"
                      + processor.parameters.state
                            .getChildWithName (velunk::stateKeys::cabinet)[velunk::stateKeys::caseModules]
                            .toString();
    if (inputs == laidOutCase)
    {
        applyZoom();
        return;
    }
    laidOutCase = inputs;

    const auto d = geometry::design (size, shelfOpen, sysOpen);
    const auto unracked = placePanels (d, geometry::drawableSlots (size));

    designW = d.designW;
    designH = d.designH;
    contentH = d.contentH;
    content.rows = d.rows;
    content.drawerWidth = d.drawerWidth;

    refillDrawer (unracked);
    layoutSideBands (d);

    content.setBounds (0, 0, designW, designH);
    overlay.setBounds (0, 0, designW, designH);
    overlay.toFront (false);

    applyZoom();

    jacks.clear();
    velunk::collectJacks (content, jacks);
    refreshCables();
}
