#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace velunk
{

// The patch library browser: one column per category folder with its patch
// files, a name field, a category choice and SAVE to store the current
// patch, and the "Load with saved look" toggle. A click on a file loads it
// and closes the call-out box the browser lives in; a right-click offers to
// move it to the trash. The status line shows the hovered patch's name and
// idea, or what went wrong.
class LibraryBrowser : public juce::Component
{
public:
    using LoadFn = std::function<void (const juce::File&)>;
    // Saves the current patch under (category, name); false when it was not written.
    using SaveFn = std::function<bool (const juce::String& category, const juce::String& name)>;
    using LookFn = std::function<void (bool)>;

    LibraryBrowser (LoadFn onLoad, SaveFn onSave, const juce::String& currentName, bool loadWithSavedLook,
                    LookFn onLook);
    ~LibraryBrowser() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Reads the categories and their files again and forgets the descriptions.
    void rescan();

    // The save button's action: saves and closes the box; for a name that
    // cannot be used (blank among them) or a failed save, stays open with the
    // name as typed and says why in the status line. A name that would
    // replace a patch saved under another name (the legal file name step
    // made both the same) is asked about there first, and saved by a second
    // press; a name saved under a changed file name keeps the box open,
    // saying the name it was saved under.
    void saveCurrent();

    // Asks the library to move the file to the trash, then lists again.
    void deleteFile (const juce::File& file);

    // What the status line says about a patch file: its name and idea from
    // the file, else when it was saved.
    static juce::String describe (const juce::File& file);

    // Geometry, in browser coordinates.
    static constexpr int columnWidth = 170;
    static constexpr int rowHeight = 18;
    static constexpr int firstRowY = 64;

    static juce::Rectangle<int> rowArea (int column, int row);
    static juce::Rectangle<int> textArea (int column, int row);
    static juce::Rectangle<int> badgeArea (int column, int row);
    static bool rowHit (int column, int row, juce::Point<int> p);

    // The file at p, or an empty file.
    juce::File fileAt (juce::Point<int> p) const;

    int rows = 14;
    juce::StringArray categories;
    std::vector<juce::Array<juce::File>> files;
    juce::Point<int> hover { -1, -1 };
    juce::String hoverInfo;
    std::map<juce::String, juce::String> infoCache;
    juce::String warning;
    juce::String notice;        // what the status line says of the last save
    juce::String replaceAgreed; // the name a second press may replace another under
    juce::TextEditor nameField;
    juce::ComboBox categoryBox;
    juce::TextButton saveButton { "SAVE" };
    juce::ToggleButton lookToggle { "Load with saved look" };
    LoadFn onLoad;
    SaveFn onSave;
    LookFn onLook;

private:
    void closeBox();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryBrowser)
};

} // namespace velunk
