#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// The editor's text fields (names of patches and presets) take text only as
// well-formed UTF-8. Any program may put any bytes on the clipboard, and the
// framework's text field, given such text by a paste, reads past its end; so
// each malformed sequence becomes U+FFFD before the field sees it, and the
// rest of the paste still arrives. Typed text is unchanged.
void takeWellFormedTextOnly (juce::TextEditor& field);

} // namespace velunk
