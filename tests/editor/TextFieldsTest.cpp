// The editor's name fields take pasted text only as well-formed UTF-8.

#include "editor/TextFields.h"

#include "frame/MalformedUtf8.h"
#include "frame/Utf8Text.h"

#include <gtest/gtest.h>

// A paste hands the field the clipboard's text as the framework read it; a
// malformed sequence arrives as U+FFFD, the text around it as it was.
TEST (TextFields, PastedBytesThatAreNotUtf8ArriveAsReplacementCharacters)
{
    for (const auto& c : velunk::test::malformedUtf8())
    {
        for (const auto& pasted : { "name " + c.bytes, c.bytes + " name" })
        {
            juce::TextEditor field;
            velunk::takeWellFormedTextOnly (field);
            field.setText ("Pad ", false);
            field.moveCaretToEnd();
            field.insertTextAtCaret (velunk::test::rawString (pasted));

            const auto text = field.getText();
            EXPECT_TRUE (velunk::utf8Text::isValid (text)) << c.what;
            EXPECT_TRUE (text.startsWith ("Pad ")) << c.what;
            EXPECT_TRUE (text.contains ("name")) << c.what;
            EXPECT_TRUE (text.containsChar (0xfffd)) << c.what;
        }
    }

    juce::TextEditor field;
    velunk::takeWellFormedTextOnly (field);
    const auto typed = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
    field.insertTextAtCaret (typed);
    EXPECT_EQ (field.getText(), typed);
}
