// The one way outside bytes become text: well-formed UTF-8 only, or each
// malformed sequence replaced where a name must still show.

#include "frame/Utf8Text.h"

#include "frame/MalformedUtf8.h"

#include <gtest/gtest.h>

namespace utf8Text = velunk::utf8Text;
using velunk::test::malformedUtf8;

namespace
{
// Appends each code point as its own one-character string, so an expected text can hold U+FFFD or
// any other non-ASCII value without its UTF-8 bytes being written out by hand.
juce::String fromCodePoints (std::initializer_list<juce::juce_wchar> points)
{
    juce::String s;
    for (auto c : points)
        s << juce::String::charToString (c);
    return s;
}
} // namespace

TEST (Utf8Text, EveryWellFormedCharacterIsTakenAsItIs)
{
    // Each case gives a label for failure messages, the input bytes and the code point the decoded
    // text must end with.
    const struct
    {
        const char* what;
        std::string bytes;
        juce::juce_wchar last;
    } cases[] {
        { "plain", "name", 'e' },
        { "two bytes", "caf\xc3\xa9", 0xe9 },
        { "three bytes", "\xe2\x82\xac", 0x20ac },
        { "before the surrogates", "\xed\x9f\xbf", 0xd7ff },
        { "after the surrogates", "\xee\x80\x80", 0xe000 },
        { "four bytes", "\xf0\x9f\x98\x80", 0x1f600 },
        { "the last code point", "\xf4\x8f\xbf\xbf", 0x10ffff },
    };
    for (const auto& c : cases)
    {
        // For well-formed input every reader agrees: decode keeps the last character and the exact
        // UTF-8 length, so nothing was dropped or re-encoded, and decodeReplacing adds no
        // replacement.
        EXPECT_TRUE (utf8Text::isValid (c.bytes.data(), c.bytes.size())) << c.what;
        const auto text = utf8Text::decode (c.bytes.data(), c.bytes.size());
        ASSERT_TRUE (text.has_value()) << c.what;
        EXPECT_EQ (text->getLastCharacter(), c.last) << c.what;
        EXPECT_EQ (text->getNumBytesAsUTF8(), c.bytes.size()) << c.what;
        EXPECT_EQ (utf8Text::decodeReplacing (c.bytes.data(), c.bytes.size()), *text) << c.what;
        EXPECT_TRUE (utf8Text::isValid (*text)) << c.what;
    }
    // Empty input, even a null pointer with zero length, decodes to an empty string rather than to
    // no value.
    EXPECT_EQ (utf8Text::decode ("", 0), juce::String());
    EXPECT_EQ (utf8Text::decode (nullptr, 0), juce::String());
}

TEST (Utf8Text, MalformedBytesAreRefusedWhereverTheyStand)
{
    for (const auto& c : malformedUtf8())
    {
        // Each malformed sequence is tried alone, after text, before text and between CRLF-ended
        // lines, so a check that only looks at the start or the end of the input fails here.
        for (const auto& bytes : { c.bytes, "abc" + c.bytes, c.bytes + "abc", "x=1\r\n" + c.bytes + "\r\ny=2" })
        {
            EXPECT_FALSE (utf8Text::isValid (bytes.data(), bytes.size())) << c.what;
            EXPECT_FALSE (utf8Text::decode (bytes.data(), bytes.size()).has_value()) << c.what;
            // rawString builds a juce::String from the same bytes, and the String overload of
            // isValid must find the same fault in it.
            EXPECT_FALSE (utf8Text::isValid (velunk::test::rawString (bytes))) << c.what;

            // Even refused input must still give well-formed text with at least one U+FFFD, and
            // replacing on the raw string must give exactly the same text.
            const auto shown = utf8Text::decodeReplacing (bytes.data(), bytes.size());
            EXPECT_TRUE (utf8Text::isValid (shown)) << c.what;
            EXPECT_TRUE (shown.containsChar (0xfffd)) << c.what;
            EXPECT_EQ (utf8Text::replacing (velunk::test::rawString (bytes)), shown) << c.what;
        }
    }
}

TEST (Utf8Text, EachMalformedSequenceBecomesOneReplacementPerMaximalPart)
{
    // As the expected texts show, a cut but otherwise valid prefix becomes one U+FFFD, while bytes
    // that cannot go on together, as in the overlong and surrogate cases, each get their own: two
    // and three replacements there.
    const struct
    {
        const char* what;
        std::string bytes;
        juce::String shown;
    } cases[] {
        { "cut character at the end", "ab\xe2\x82", fromCodePoints ({ 'a', 'b', 0xfffd }) },
        { "cut character before text", "\xf0\x9f\x98z", fromCodePoints ({ 0xfffd, 'z' }) },
        { "lone continuations", "\x80\x80", fromCodePoints ({ 0xfffd, 0xfffd }) },
        { "overlong form", "\xc0\xaf", fromCodePoints ({ 0xfffd, 0xfffd }) },
        { "surrogate", "\xed\xa0\x80", fromCodePoints ({ 0xfffd, 0xfffd, 0xfffd }) },
        { "good after bad", "\xff\xc3\xa9", fromCodePoints ({ 0xfffd, 0xe9 }) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (utf8Text::decodeReplacing (c.bytes.data(), c.bytes.size()), c.shown) << c.what;
}

TEST (Utf8Text, TextEndsAtItsFirstZeroByte)
{
    // The explicit length of 4 keeps the zero byte and the byte after it in the data; every reader
    // stops at the zero, so the invalid last byte is never seen.
    const std::string bytes ("ok\0\xff", 4);
    EXPECT_TRUE (utf8Text::isValid (bytes.data(), bytes.size()));
    EXPECT_EQ (utf8Text::decode (bytes.data(), bytes.size()), juce::String ("ok"));
    EXPECT_EQ (utf8Text::decodeReplacing (bytes.data(), bytes.size()), "ok");
}

// A fixed number of seeded random byte strings, most of them made of the
// bytes where UTF-8's rules draw their lines: what is taken reads back, as
// the framework decodes it, to the very same bytes and only to Unicode
// scalar values; the replacing reader always gives well-formed text, the
// same text where the bytes were taken.
TEST (Utf8Text, RandomBytesAreEitherTakenExactlyOrRefused)
{
    static const uint8_t edges[] = { 'a',  0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf,
                                     0xe0, 0xe1, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xff };
    // A fixed seed makes all 20000 runs repeat exactly, so a failing input comes back on the next
    // run.
    juce::Random rng (20261215);
    int taken = 0;
    for (int run = 0; run < 20000; ++run)
    {
        std::string bytes;
        // Each string has 0 to 9 bytes: three draws in four pick an edge byte, the rest any byte
        // from 1 to 255, so no zero byte cuts a string short.
        for (int i = rng.nextInt (10); --i >= 0;)
            bytes += (char) (rng.nextInt (4) != 0 ? edges[rng.nextInt ((int) std::size (edges))]
                                                  : (uint8_t) (1 + rng.nextInt (255)));

        const auto text = utf8Text::decode (bytes.data(), bytes.size());
        const auto shown = utf8Text::decodeReplacing (bytes.data(), bytes.size());
        // The hex dump names the failing input, since the bytes are random.
        ASSERT_TRUE (utf8Text::isValid (shown)) << juce::String::toHexString (bytes.data(), (int) bytes.size());
        // decode must give a value exactly when isValid accepts, so the two readers never
        // disagree.
        ASSERT_EQ (text.has_value(), utf8Text::isValid (bytes.data(), bytes.size()));
        if (! text.has_value())
            continue;

        ++taken;
        std::string again;
        // Re-encodes the decoded text one code point at a time through the framework; each must be
        // a scalar value and the bytes must equal the input, so decode neither rewrote nor dropped
        // anything.
        for (auto p = text->getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            ASSERT_TRUE (c <= 0x10ffff && (c < 0xd800 || c > 0xdfff));
            again += juce::String::charToString (c).toStdString();
        }
        ASSERT_EQ (again, bytes);
        ASSERT_EQ (shown, *text);
    }
    EXPECT_GT (taken, 1000); // the run reaches both sides
}
