#include "editor/TextFields.h"

#include "frame/Utf8Text.h"

namespace velunk
{
namespace
{
struct WellFormedText : juce::TextEditor::InputFilter
{
    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override
    {
        return utf8Text::replacing (newInput);
    }
};
} // namespace

void takeWellFormedTextOnly (juce::TextEditor& field)
{
    // Stateless, so every field shares the one filter.
    static WellFormedText filter;
    field.setInputFilter (&filter, false);
}

} // namespace velunk
