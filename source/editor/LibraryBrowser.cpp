/*
 * Shows saved patches in columns, one per library category, and lets the user load one by clicking
 * it, move one to the trash from a right-click menu, or save the current patch under a typed name
 * and chosen category. The constructor calls rescan(), which fills the category and file lists
 * that paint(), fileAt() and the row count read. paint() and fileAt() share one grid of
 * columnWidth by rowHeight cells starting at firstRowY, so what is drawn and what a click hits
 * agree. The status line shows, in order of priority, a warning, a notice, the hovered patch's
 * description or the idle hint.
 */
#include "editor/LibraryBrowser.h"

#include "editor/TextFields.h"
#include "frame/StateKeys.h"
#include "look/Palette.h"
#include "look/PopupLook.h"
#include "look/UiHelpers.h"
#include "presets/PatchLibrary.h"
#include "presets/UserFiles.h"

namespace velunk
{
namespace
{
const juce::String idleStatus { "click a patch to LOAD   -   right-click deletes" };

// The visible row count is the longest category's length held to this range: a longest list of 5
// still gets 12 rows, and one of 60 gets 40. Files past the last row are neither drawn nor
// reachable by clicking.
constexpr int minimumRows = 12, maximumRows = 40;
} // namespace

// rescan() has to run before the category box is filled and the row count is taken, because both
// read categories and files.
LibraryBrowser::LibraryBrowser (LoadFn load, SaveFn save, const juce::String& currentName, bool loadWithSavedLook,
                                LookFn look)
    : onLoad (std::move (load)),
      onSave (std::move (save)),
      onLook (std::move (look))
{
    rescan();

    nameField.setColour (juce::TextEditor::backgroundColourId, popupLook::fieldBackground);
    nameField.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameField.setTextToShowWhenEmpty ("patch name", popupLook::fieldHint);
    takeWellFormedTextOnly (nameField);
    nameField.setText (currentName, false);
    // Any edit withdraws a pending agreement to replace, so SAVE must be pressed twice again for
    // the new name. The repaint happens only when a message was actually showing.
    nameField.onTextChange = [this]
    {
        replaceAgreed.clear();
        if (warning.isNotEmpty() || notice.isNotEmpty())
        {
            warning.clear();
            notice.clear();
            repaint();
        }
    };

    // Item ids start at 1 because a ComboBox reserves 0 for no selection. If the user category is
    // missing, indexOf gives -1 and jmax makes the first category the selection.
    for (int i = 0; i < categories.size(); ++i)
        categoryBox.addItem (categories[i], i + 1);
    categoryBox.setSelectedItemIndex (juce::jmax (0, categories.indexOf (qorv::PatchLibrary::myPatches)),
                                      juce::dontSendNotification);

    saveButton.onClick = [this] { saveCurrent(); };

    lookToggle.setToggleState (loadWithSavedLook, juce::dontSendNotification);
    lookToggle.setColour (juce::ToggleButton::textColourId, popupLook::text);
    lookToggle.setColour (juce::ToggleButton::tickColourId, colours::accent);
    lookToggle.onClick = [this]
    {
        if (onLook)
            onLook (lookToggle.getToggleState());
    };

    for (auto* control : std::initializer_list<juce::Component*> { &nameField, &categoryBox, &saveButton, &lookToggle })
        addAndMakeVisible (control);

    int longest = 1;
    for (const auto& list : files)
        longest = juce::jmax (longest, list.size());
    rows = juce::jlimit (minimumRows, maximumRows, longest);

    setSize (juce::jmax (628, columnWidth * juce::jmax (1, categories.size())) + 12, rowHeight * rows + 76);
}

LibraryBrowser::~LibraryBrowser() = default;

// The description cache is emptied along with the lists, so a deleted or replaced file's old
// description cannot show again.
void LibraryBrowser::rescan()
{
    categories = qorv::PatchLibrary::categories();
    files.clear();
    for (const auto& category : categories)
        files.push_back (qorv::PatchLibrary::patches (category));
    infoCache.clear();
}

// Gives "name - idea" when both attributes are present, or the idea alone when there is no name. A
// name with no idea, or a file that does not load, falls back to the file's modification time.
juce::String LibraryBrowser::describe (const juce::File& file)
{
    juce::String description;
    if (const auto xml = qorv::PatchLibrary::load (file))
    {
        const auto idea = xml->getStringAttribute (stateKeys::patchIdea);
        const auto name = xml->getStringAttribute (stateKeys::patchName);
        if (idea.isNotEmpty())
            description = name.isNotEmpty() ? name + " - " + idea : idea;
    }
    if (description.isEmpty())
        description = "saved " + file.getLastModificationTime().toString (true, false);
    return description;
}

juce::Rectangle<int> LibraryBrowser::rowArea (int column, int row)
{
    return { columnWidth * column + 8, firstRowY + rowHeight * row, 166, rowHeight };
}

juce::Rectangle<int> LibraryBrowser::textArea (int column, int row)
{
    return { columnWidth * column + 14, firstRowY + rowHeight * row, 154, rowHeight };
}

juce::Rectangle<int> LibraryBrowser::badgeArea (int column, int row)
{
    return { columnWidth * column + 134, firstRowY + 2 + rowHeight * row, 38, 14 };
}

// The hit box starts at x = 6 and spans the whole column width, so it is wider than the
// highlighted rowArea.
bool LibraryBrowser::rowHit (int column, int row, juce::Point<int> p)
{
    const int left = columnWidth * column + 6, top = firstRowY + rowHeight * row;
    return p.x >= left && p.x < left + columnWidth && p.y >= top && p.y < top + rowHeight;
}

// Follows the same grid as rowHit by integer division, e.g. x = 6 + columnWidth lands in column 1.
// A miss gives an empty File, which mouseUp checks for.
juce::File LibraryBrowser::fileAt (juce::Point<int> p) const
{
    if (p.y < firstRowY || p.x < 6)
        return {};
    const int column = (p.x - 6) / columnWidth, row = (p.y - firstRowY) / rowHeight;
    if (column >= categories.size() || column >= (int) files.size())
        return {};
    const auto& list = files[(size_t) column];
    if (row >= list.size() || row >= rows)
        return {};
    return list[row];
}

void LibraryBrowser::resized()
{
    nameField.setBounds (8, 8, 180, 22);
    categoryBox.setBounds (194, 8, 140, 22);
    saveButton.setBounds (340, 8, 74, 22);
    lookToggle.setBounds (getWidth() - 180, 8, 172, 22);
}

void LibraryBrowser::paint (juce::Graphics& g)
{
    g.fillAll (popupLook::background);
    g.setColour (popupLook::divider);
    g.fillRect (0, 34, getWidth(), 1);

    // The hovered patch's description first: the status line shows it.
    hoverInfo.clear();
    // Each file is described only once: the first hover reads it and the result is cached by its
    // full path.
    for (int c = 0; c < (int) files.size(); ++c)
        for (int r = 0; r < juce::jmin (files[(size_t) c].size(), rows); ++r)
            if (rowHit (c, r, hover))
            {
                const auto& file = files[(size_t) c][r];
                const auto path = file.getFullPathName();
                auto cached = infoCache.find (path);
                if (cached == infoCache.end())
                    cached = infoCache.emplace (path, describe (file)).first;
                hoverInfo = cached->second;
            }

    // The status area starts after the save button and is at least 24 pixels wide, however narrow
    // the box is.
    const juce::Rectangle<int> status (424, 8, juce::jmax (getWidth(), 640) - 616, 22);
    g.setFont (uiFont (10.0f));
    g.setColour (warning.isNotEmpty()  ? popupLook::warningText
                 : notice.isNotEmpty() ? popupLook::text
                                       : popupLook::secondaryText);
    g.drawText (warning.isNotEmpty()     ? warning
                : notice.isNotEmpty()    ? notice
                : hoverInfo.isNotEmpty() ? hoverInfo
                                         : idleStatus,
                status, juce::Justification::centredLeft, true);

    for (int c = 0; c < categories.size() && c < (int) files.size(); ++c)
    {
        g.setColour (popupLook::accentText());
        g.setFont (uiFont (11.0f, juce::Font::bold));
        g.drawText (categories[c], columnWidth * c + 12, 40, 158, 18, juce::Justification::centredLeft, true);

        const auto& list = files[(size_t) c];
        g.setFont (uiFont (11.0f));
        // An empty category draws a placeholder in row 0, but fileAt finds no file there, so
        // clicking it does nothing.
        if (list.isEmpty())
        {
            g.setColour (popupLook::dimText);
            g.drawText ("(empty)", textArea (c, 0), juce::Justification::centredLeft, true);
            continue;
        }

        for (int r = 0; r < juce::jmin (list.size(), rows); ++r)
        {
            const bool hovered = rowHit (c, r, hover);
            if (hovered)
            {
                g.setColour (juce::Colours::white.withAlpha (0.1f));
                g.fillRect (rowArea (c, r));
            }
            g.setColour (popupLook::text);
            g.drawText (list[r].getFileNameWithoutExtension(), textArea (c, r), juce::Justification::centredLeft, true);

            if (hovered)
            {
                g.setColour (colours::accent);
                g.fillRoundedRectangle (badgeArea (c, r).toFloat(), 3.0f);
                g.setColour (popupLook::textOnAccent (colours::accent));
                g.setFont (uiFont (9.0f, juce::Font::bold));
                g.drawText ("LOAD", badgeArea (c, r), juce::Justification::centred, true);
                g.setFont (uiFont (11.0f));
            }
        }
    }
}

void LibraryBrowser::mouseMove (const juce::MouseEvent& e)
{
    // Every mouse move repaints the whole box, since paint() is where the hovered row and its
    // description are worked out.
    hover = e.getPosition();
    repaint();
}

void LibraryBrowser::mouseExit (const juce::MouseEvent&)
{
    // (-1, -1) lies left of every row's hit box, so no row stays highlighted after the pointer
    // leaves.
    hover = { -1, -1 };
    repaint();
}

void LibraryBrowser::mouseUp (const juce::MouseEvent& e)
{
    const auto file = fileAt (e.getPosition());
    if (file == juce::File())
        return;

    if (isPopupPress (e))
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Delete \"" + file.getFileNameWithoutExtension() + "\"");
        menu.setLookAndFeel (&getLookAndFeel()); // the editor's, as every menu it opens
        // The menu is asynchronous, so the browser may be gone by the time a choice is made; the
        // SafePointer guards the delete.
        juce::Component::SafePointer<LibraryBrowser> self (this);
        menu.showMenuAsync (juce::PopupMenu::Options(),
                            [self, file] (int result)
                            {
                                if (self != nullptr && result == 1)
                                    self->deleteFile (file);
                            });
        return;
    }

    // Loading changes the patch; the browser may not outlive it.
    juce::Component::SafePointer<LibraryBrowser> self (this);
    // onLoad may destroy this browser, so closeBox() is called only if the pointer is still valid.
    if (onLoad)
        onLoad (file);
    if (self != nullptr)
        closeBox();
}

void LibraryBrowser::deleteFile (const juce::File& file)
{
    // A file that vanished meanwhile only leaves the list.
    if (file.existsAsFile() && ! qorv::PatchLibrary::moveToTrash (file))
        warning = "Could not move \"" + file.getFileNameWithoutExtension() + "\" to the trash.";
    // Rescanning after a failed move still refreshes the list, and the warning stays on the status
    // line.
    rescan();
    repaint();
}

void LibraryBrowser::saveCurrent()
{
    // A name that cannot be used is told why; what was typed stays for
    // another try, as after a failed save.
    const auto typed = nameField.getText();
    const auto refusal = qorv::PatchLibrary::whyRefused (typed);
    if (refusal.isNotEmpty())
    {
        warning = refusal;
        repaint();
        return;
    }

    const auto category = categoryBox.getText();
    const auto clash = qorv::PatchLibrary::whyNotReplaced (category, typed);
    // A clash is only warned about the first time. The typed name is remembered, so a second press
    // with the same text replaces the file, while any edit in between clears the memory.
    if (clash.isNotEmpty() && typed != replaceAgreed)
    {
        warning = clash + " Press SAVE again to replace it.";
        replaceAgreed = typed;
        repaint();
        return;
    }

    juce::Component::SafePointer<LibraryBrowser> self (this);
    // When no save callback is set, this counts as a failed save.
    const bool saved = onSave && onSave (category, typed);
    if (self == nullptr)
        return;

    if (saved)
    {
        // An empty note means the patch was saved under the name as typed, so the field is cleared
        // and the box closes.
        const auto note = qorv::PatchLibrary::renamedNote (typed);
        if (note.isEmpty())
        {
            nameField.clear();
            closeBox();
            return;
        }

        // The box stays, listing the file, with the name it was saved under.
        rescan();
        nameField.setText (qorv::userFiles::safeComponent (typed, true, true), false);
        warning.clear();
        replaceAgreed.clear();
        notice = note;
        repaint();
        return;
    }

    // An empty or blank category is named as the user category in the message.
    warning = "Could not save \"" + typed.trim() + "\" to "
            + (category.trim().isEmpty() ? juce::String (qorv::PatchLibrary::myPatches) : category.trim())
            + ". Check that the folder can be written to.";
    repaint();
}

void LibraryBrowser::closeBox()
{
    // This does something only when the browser sits inside a CallOutBox; anywhere else the call
    // has no effect.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

} // namespace velunk
