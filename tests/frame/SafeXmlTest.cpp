#include "processor/StateText.h"

#include <frame/SafeXml.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace velunk;
using test::distinctAttributes;
using test::repeated;
using test::stateBlock;

namespace
{
juce::String nested (int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return juce::String (s);
}

bool parses (const std::string& text)
{
    return safeXml::parse (text.data(), text.size()) != nullptr;
}

} // namespace

TEST (SafeXml, ParsesOrdinaryStates)
{
    auto xml = safeXml::parse (
        juce::String ("<PARAMS preset=\"3\"><CABLES><CABLE sk=\"midi\" sp=\"0\"/></CABLES><!-- note <x> --></PARAMS>"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("preset"), 3);
    EXPECT_NE (xml->getChildByName ("CABLES"), nullptr);

    EXPECT_NE (safeXml::parse (nested (200)), nullptr);
}

TEST (SafeXml, RefusesHostileText)
{
    const char* laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
        "<lolz>&lol2;</lolz>";
    const char* external = "<!doctype x SYSTEM \"file:///etc/passwd\"><x/>";
    const juce::String cases[] = { laughs, external, nested (100000), "not xml at all", "", "<a><b></a>" };
    for (auto& c : cases)
        EXPECT_EQ (safeXml::parse (c), nullptr) << c.substring (0, 60);

    const char badUtf8[] = { '<', 'a', ' ', 'n', '=', '"', (char) 0xC3, '"', '/', '>' };
    EXPECT_EQ (safeXml::parse (badUtf8, sizeof (badUtf8)), nullptr);
}

TEST (SafeXml, StateBlockChecksMagicAndLength)
{
    const juce::String doc ("<PARAMS preset=\"1\"/>");
    auto good = stateBlock (doc.toStdString());
    EXPECT_NE (safeXml::parseStateBlock (good.getData(), (int) good.getSize()), nullptr);

    // The framework's own writer produces the same layout.
    juce::MemoryBlock framework;
    juce::AudioProcessor::copyXmlToBinary (*safeXml::parse (doc), framework);
    auto parsed = safeXml::parseStateBlock (framework.getData(), (int) framework.getSize());
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("preset"), 1);

    auto wrongMagic = stateBlock (doc.toStdString(), 0x12345678);
    EXPECT_EQ (safeXml::parseStateBlock (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    EXPECT_EQ (safeXml::parseStateBlock (good.getData(), 8), nullptr);

    // A stated length beyond the bytes present reads only what is there.
    auto overstated = stateBlock (doc.toStdString());
    static_cast<uint8_t*> (overstated.getData())[5] = 0x40;
    parsed = safeXml::parseStateBlock (overstated.getData(), (int) overstated.getSize());
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("preset"), 1);
}

TEST (SafeXml, ProcessingInstructionsOnlyBeforeTheRoot)
{
    // Text after a processing instruction inside an element sends the
    // framework's parser into an endless loop; this must return at once.
    EXPECT_FALSE (parses ("<PARAMS><?x?>e</PARAMS>"));
    EXPECT_FALSE (parses ("<PARAMS><?x?></PARAMS>"));
    EXPECT_FALSE (parses ("<PARAMS><a/><?x y?><b/></PARAMS>"));
    EXPECT_FALSE (parses ("<PARAMS <?x?> a=\"1\"/>"));

    const auto xml = safeXml::parse (juce::String (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><?other x?>\n<PARAMS a=\"<?x?>\"><![CDATA[<?x?>]]><!-- <?x?> --></PARAMS>"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), "<?x?>");
}

// Only the plain markup the framework's writer produces: anything the parser
// would read differently from the structure check is refused, so the counts
// of that check are the parser's own.
TEST (SafeXml, MarkupIsTakenOnlyInItsPlainForm)
{
    struct Case
    {
        const char* text;
        bool parses;
    };
    const Case cases[] = {
        { "<P a=\"x\" b='y' c = \"z\"/>", true },
        { "<P a=\"1\"b=\"2\"/>", true },
        { "<P a=\"&amp;&AMP;&quot;&apos;&lt;&gt;&#65;&#x41;&#x10FFFF;&#10;\"/>", true },
        { "<P>text &amp; more<Q/>tail</P>", true },
        { "<P a=\"&foo;\"/>", false }, // no such entity: the parser would search on for a ';'
        { "<P a=\"&foo\" b=\";\"/>", false },
        { "<P a=\"a & b\"/>", false },
        { "<P a=\"&amp\x1b\" b=\";\"/>", false },
        { "<P>a & b</P>", false },
        { "<P a=\"&#;\"/>", false },
        { "<P a=\"&#x110000;\"/>", false }, // beyond Unicode
        { "<P a=\"&#xD800;\"/>", false },   // a surrogate
        { "<P a=\"&#0;\"/>", false },
        { "<P a=\"&#x123456789;\"/>", false },
        { "<P a=\"&#1a;\"/>", false },
        { "<P><Q \"x\"><a/></Q></P>", false }, // the parser would read on from the quote in its own way
        { "<P a=x/>", false },
        { "<P a/>", false },
        { "<P a=\"1\" / >", false },
        { "< P/>", false },
        { "<P><!x></P>", false },
        { "<P></P", false },
        { "<P><![CDATA[never closed</P>", false },
        { "<P><!-- never closed</P>", false },
        { "text<P/>", false },
        { "<P/>anything <?after?> the root", true }, // never read
    };
    for (const auto& c : cases)
        EXPECT_EQ (parses (c.text), c.parses) << c.text;
}

// Read whole, a text holds nothing the framework's parser would leave unread
// after the root's end, nor an end tag it would take as closing an element
// the tag does not name; read as before (a state, a patch file), the same
// texts give what the parser gives.
TEST (SafeXml, ReadWholeNothingLiesBeyondWhatTheParserReads)
{
    struct Case
    {
        const char* text;
        bool whole;
        int childrenRead; // by the parser
    };
    const Case cases[] = {
        { "<P><V/><V/></P>", true, 2 },
        { "<?xml version=\"1.0\"?>\r\n<P><V></V ><W><X/></W></P>\r\n", true, 2 },
        { "<P><V/></P> \t\r\n<!-- a note --><?after this?>\n", true, 1 },
        { "<P><V/></P>trailing text", false, 1 },
        { "<P><V/></P><V/>", false, 1 },
        { "<P><V/></P></P>", false, 1 },
        { "<P><V/></P><!-- never closed", false, 1 },
        { "<P><V/></P><?never closed", false, 1 },
        { "<P><V/></V><V/></P>", false, 1 },    // a stray end tag closes the root
        { "<P><V><W/></X><V/></P>", false, 2 }, // one of another name closes the element open
        { "<P><V/></p>", false, 1 },
        { "<P><V/></P x>", false, 1 },
        { "<P><V/></>", false, 1 },
    };
    for (const auto& c : cases)
    {
        const std::string text (c.text);
        EXPECT_EQ (safeXml::parseWhole (text.data(), text.size()) != nullptr, c.whole) << c.text;
        EXPECT_EQ (safeXml::takesWhole (text.data(), text.size()), c.whole) << c.text;
        const auto read = safeXml::parse (text.data(), text.size());
        ASSERT_NE (read, nullptr) << c.text;
        EXPECT_EQ (read->getNumChildElements(), c.childrenRead) << c.text;
    }
}

// Each count that makes the framework's parser or the state tree slow is
// taken up to its limit and refused one beyond.
TEST (SafeXml, CountsThatSlowTheParserAreBounded)
{
    struct Case
    {
        const char* what;
        std::string atLimit, beyond;
    };
    const int perElement = safeXml::maxAttributesPerElement;
    const int elementsOfFullRows = safeXml::maxAttributes / perElement;

    std::string fullRows, fullRowsAndOne;
    for (int e = 0; e < elementsOfFullRows; ++e)
        fullRows += "<C" + distinctAttributes (perElement, e * perElement) + "/>";
    fullRowsAndOne = fullRows + "<C b=\"\"/>";

    // One value whose references times length just fits the budget.
    const int refs = (int) std::sqrt ((double) safeXml::maxEntityWork / 5.0);
    const auto value = [] (int n) { return "<P v=\"" + repeated ("&amp;", n) + "\"/>"; };

    const Case cases[] = {
        { "elements", "<P>" + repeated ("<a/>", safeXml::maxElements - 1) + "</P>",
          "<P>" + repeated ("<a/>", safeXml::maxElements) + "</P>" },
        { "text runs count as elements", "<P>" + repeated ("x<a/>", safeXml::maxElements / 2 - 1) + "</P>",
          "<P>" + repeated ("x<a/>", safeXml::maxElements / 2) + "</P>" },
        { "attributes of one element", "<P" + distinctAttributes (perElement) + "/>",
          "<P" + distinctAttributes (perElement + 1) + "/>" },
        { "attributes in all", "<P>" + fullRows + "</P>", "<P>" + fullRowsAndOne + "</P>" },
        { "entity references", "<P>" + repeated ("&amp;", safeXml::maxEntityReferences) + "</P>",
          "<P>" + repeated ("&amp;", safeXml::maxEntityReferences + 1) + "</P>" },
        { "references times the length of their value", value (refs), value (refs + 1) },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (parses (c.atLimit)) << c.what;
        EXPECT_FALSE (parses (c.beyond)) << c.what;
    }

    // A long value without references costs nothing extra.
    EXPECT_TRUE (parses ("<P v=\"" + std::string (8u << 20, 'x') + "&amp;\"/>"));
}

TEST (SafeXml, NumbersInOutsideTextReadWithoutUndefinedBehaviour)
{
    struct Real
    {
        const char* text;
        std::optional<double> value;
    };
    const Real reals[] = {
        { "0.25", 0.25 },
        { " -3.5e2", -350.0 },
        { "1e-0300", 1e-300 },
        { "2E+0003", 2000.0 },
        { "12abc", 12.0 },
        { "", 0.0 },
        { "1e9999", std::numeric_limits<double>::infinity() },
        { "1e9999999999", std::nullopt },
        { "-1e-99999", std::nullopt },
        { "5e000000000001", 50.0 },
    };
    for (const auto& r : reals)
        EXPECT_EQ (safeXml::readNumber (r.text), r.value) << r.text;

    struct Integer
    {
        const char* text;
        int64_t value;
    };
    const Integer integers[] = {
        { "42", 42 },
        { "  -7x", -7 },
        { "abc", 0 },
        { "9223372036854775807", std::numeric_limits<int64_t>::max() },
        { "-9223372036854775808", std::numeric_limits<int64_t>::min() },
        { "18446744073709551617", 1 },
    };
    for (const auto& i : integers)
        EXPECT_EQ (safeXml::readInteger (i.text), i.value) << i.text;

    EXPECT_TRUE (safeXml::readFlag ("1"));
    EXPECT_TRUE (safeXml::readFlag (" TRUE "));
    EXPECT_TRUE (safeXml::readFlag ("-2147483648"));
    EXPECT_FALSE (safeXml::readFlag ("4294967296")); // zero in the framework's 32 bits
    EXPECT_FALSE (safeXml::readFlag ("no"));
    EXPECT_FALSE (safeXml::readFlag (juce::var()));
    EXPECT_TRUE (safeXml::readFlag (true));
}
