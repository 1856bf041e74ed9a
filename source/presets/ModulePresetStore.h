#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace qorv
{

// The user's module presets: one text file per preset, one folder per module
// kind, each line a parameter suffix, "=" and a value with six decimals, lines
// separated by CR LF. Static functions without state; failures come back as an
// empty file, an empty list or false.
//
// Kind codes and preset names become path components only after the same
// checks as patch names: blank names, "." and "..", separators, control
// characters and hidden names are refused, and the files used always lie in
// the kind's folder.
class ModulePresetStore
{
public:
    ModulePresetStore() = delete;

    using Values = std::vector<std::pair<juce::String, float>>;

    // Preset files above this size are not listed and not read.
    static constexpr int64_t maxPresetFileBytes = 1024 * 1024;

    // "…/VELUNK/Module Presets" in the user's data folder (not created).
    static juce::File root();

    // The kind's folder (not created); an empty file for a refused kind code.
    static juce::File dirFor (const juce::String& kind);

    // The preset's file, the legal file name made from name plus ".txt" in the
    // kind's folder (existence not tested); an empty file when refused.
    static juce::File fileFor (const juce::String& kind, const juce::String& name);

    // Why fileFor refuses this preset name, as a sentence that quotes it for
    // the user; empty when a preset can be saved under it.
    static juce::String whyRefused (const juce::String& name);

    // The names of the kind's preset files, in natural order ("Pad 2" before
    // "Pad 10"). Empty, and nothing created, when the folder does not exist.
    // Only names that lead back to their own file are listed: "Pad #2.txt",
    // made by hand, would name "Pad 2.txt", so it is left out rather than
    // offered as a preset that loads or deletes another file.
    static juce::StringArray names (const juce::String& kind);

    // The pairs of the preset file in file order. Lines that are blank, hold no
    // "=", name no parameter of the kind, or carry a value that is not a finite
    // number are skipped; text after "=" that is no number reads as 0. Empty
    // when there is no such file or it cannot be read as UTF-8 text.
    static Values load (const juce::String& kind, const juce::String& name);

    // Writes the pairs, replacing a preset of that name, and creates the kind's
    // folder when missing. Pairs whose value is not finite, or whose suffix
    // would break the line format, are left out. False when nothing was written.
    // When the legal file name differs from the name, the file begins with a
    // line that keeps the name as typed (savedAsMark and the name; a line
    // without a parameter, which reading skips), so that a later save can
    // tell what the file was saved under.
    static bool save (const juce::String& kind, const juce::String& name, const Values& values);

    static constexpr const char* savedAsMark = "# saved as: ";

    // The line telling the user the name a preset is saved under, when the
    // legal file name differs from the name; empty otherwise.
    static juce::String renamedNote (const juce::String& name);

    // The name a preset file was saved under: the name its first line keeps
    // when that names this very file once made legal, else the file's own name.
    static juce::String savedUnder (const juce::File& file);

    // Why saving under name would replace a preset saved under another name
    // (one the legal file name step made the same), as a sentence; empty
    // when save may replace what is there, as it does a preset saved under
    // the same name.
    static juce::String whyNotReplaced (const juce::String& kind, const juce::String& name);

    // Deletes the preset of exactly this name, as names() lists it. False,
    // deleting nothing, when the name is not its own file's name or there is
    // no such preset file.
    static bool remove (const juce::String& kind, const juce::String& name);

    // The settings lines of text (a preset file's, or the clipboard's without
    // its first line), read as load() reads a file; none when the text is not
    // well-formed UTF-8.
    static Values parse (const juce::String& kind, const juce::String& text);

    // The lines save() writes, joined by lineBreak: suffix, "=" and the value
    // with six decimals. Pairs load would skip are left out.
    static juce::String format (const Values& values, const juce::String& lineBreak);
};

} // namespace qorv
