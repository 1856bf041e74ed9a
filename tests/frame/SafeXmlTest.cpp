#include <frame/SafeXml.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

using namespace velunk;

namespace
{
juce::MemoryBlock stateBlock (const juce::String& xml, uint32_t magic = 0x21324356)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out << xml;
    out.writeByte (0);
    return block;
}

juce::String nested (int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return juce::String (s);
}
} // namespace

TEST (SafeXml, ParsesOrdinaryStates)
{
    auto xml = safeXml::parse (juce::String ("<PARAMS preset=\"3\"><CABLES><CABLE sk=\"midi\" sp=\"0\"/></CABLES><!-- note <x> --></PARAMS>"));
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
    auto good = stateBlock (doc);
    EXPECT_NE (safeXml::parseStateBlock (good.getData(), (int) good.getSize()), nullptr);

    // The framework's own writer produces the same layout.
    juce::MemoryBlock framework;
    juce::AudioProcessor::copyXmlToBinary (*safeXml::parse (doc), framework);
    auto parsed = safeXml::parseStateBlock (framework.getData(), (int) framework.getSize());
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("preset"), 1);

    auto wrongMagic = stateBlock (doc, 0x12345678);
    EXPECT_EQ (safeXml::parseStateBlock (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    EXPECT_EQ (safeXml::parseStateBlock (good.getData(), 8), nullptr);

    // A stated length beyond the bytes present reads only what is there.
    auto overstated = stateBlock (doc);
    static_cast<uint8_t*> (overstated.getData())[5] = 0x40;
    parsed = safeXml::parseStateBlock (overstated.getData(), (int) overstated.getSize());
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("preset"), 1);
}
