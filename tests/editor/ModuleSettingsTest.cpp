// Module settings on the clipboard and the rule by which a chip names the
// preset its module matches.

#include "editor/ModuleSettings.h"
#include "presets/ModulePresetStore.h"
#include "presets/ModulePresets.h"

#include "frame/MalformedUtf8.h"
#include "presets/UserFolderFixture.h"

#include <limits>

namespace ms = velunk::moduleSettings;
using Values = ms::Values;

namespace
{
// Converts the plain value into the parameter's 0 to 1 range before setting it; the ASSERT returns
// from this helper only, so a missing id fails the test but the caller goes on.
void set (VelunkProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Reads the parameter back in its own units, the inverse of set.
float plainValue (VelunkProcessor& p, const juce::String& id)
{
    auto* parameter = p.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// Returns the values of the named factory preset of this module kind, or empty Values when no
// preset has that name.
Values factoryPairs (const juce::String& type, const juce::String& name)
{
    for (const auto& preset : qorv::modulePresetsFor (type))
        if (name == preset.name)
            return ms::valuesOf (preset);
    return {};
}

// Each test gets its own VelunkProcessor, with UserFolderFixture as the base.
class ModuleSettingsTest : public velunk::test::UserFolderFixture
{
protected:
    VelunkProcessor processor;
};
} // namespace

// The text is a line of qorv-module: followed by the kind, then one line per captured setting
// without its instance prefix, as in .timbre. Lines end with a line feed only, and there is none
// after the last line.
TEST_F (ModuleSettingsTest, ClipboardTextIsTheKindLineThenEverySettingWithSixDecimals)
{
    set (processor, "osc1.timbre", 0.5f);
    set (processor, "osc1.transpose", -12.0f);
    const auto text = ms::clipboardText ("osc", processor.captureModule ("osc1"));

    const auto lines = juce::StringArray::fromTokens (text, "\n", {});
    ASSERT_EQ (lines[0], "qorv-module:osc");
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_FALSE (text.endsWithChar ('\n'));
    EXPECT_EQ (lines.size() - 1, (int) processor.captureModule ("osc1").size());
    EXPECT_TRUE (lines.contains (".timbre=0.500000"));
    EXPECT_TRUE (lines.contains (".transpose=-12.000000"));
    // Every value has exactly six decimals and no exponent, so -12 prints as -12.000000.
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto value = lines[i].fromFirstOccurrenceOf ("=", false, false);
        EXPECT_FALSE (value.containsAnyOf ("eE")) << lines[i]; // no exponent
        EXPECT_EQ (value.fromFirstOccurrenceOf (".", false, false).length(), 6) << lines[i];
    }

    // Suffixes make the text independent of the instance.
    processor.applyModule ("osc7", ms::parseClipboard (text, "osc"));
    EXPECT_TRUE (ms::settingsMatch (processor, "osc7", processor.captureModule ("osc1")));
    EXPECT_FLOAT_EQ (plainValue (processor, "osc7.transpose"), -12.0f);
}

// Pasting is offered only when the text starts exactly with qorv-module:, the given kind and a
// bare line feed. A longer or shorter kind, CRLF, a leading space, no line feed, empty text or an
// empty kind are all refused.
TEST_F (ModuleSettingsTest, PasteIsOfferedOnlyForTheSameKindWithALineFeedAfterIt)
{
    const struct
    {
        const char* text;
        const char* type;
        bool offered;
    } cases[] = {
        { "qorv-module:osc\n.timbre=1", "osc", true },
        { "qorv-module:osc\n", "osc", true },
        { "qorv-module:osc\n.timbre=1", "env", false },
        { "qorv-module:osc\r\n.timbre=1", "osc", false }, // CRLF: no bare line feed after the kind
        { "qorv-module:osc", "osc", false },
        { "qorv-module:osc1\n.timbre=1", "osc", false },
        { "qorv-module:os\n.timbre=1", "osc", false },
        { " qorv-module:osc\n", "osc", false },
        { "", "osc", false },
        { "qorv-module:\n", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ms::canPaste (c.text, c.type), c.offered) << c.text << " on " << c.type;
}

TEST_F (ModuleSettingsTest, PastedLinesAreReadInOrderAndOnlyAsTheModulesOwnSettings)
{
    // Keys and values are trimmed and lines without = are skipped. A non-numeric value reads as 0.
    // Keys not starting with a dot, nan, 1e999 and names the module lacks are dropped, and
    // repeated keys are kept in order.
    const auto pairs = ms::parseClipboard ("qorv-module:osc\n  .timbre = 3  \nno equals\n.sym=abc\n0.coarse=2000\n"
                                           ".fine=nan\n.modindex=1e999\n.bogus=1\n.timbre=4",
                                           "osc");
    EXPECT_EQ (pairs, Values ({ { ".timbre", 3.0f }, { ".sym", 0.0f }, { ".timbre", 4.0f } }));

    // "0.coarse" would be osc10's on osc1: the tenth oscillator stays as it is.
    const auto tenth = processor.captureModule ("osc10");
    // If 0.coarse were kept, applying it to osc1 would form osc10.coarse.
    processor.applyModule ("osc1", ms::parseClipboard ("qorv-module:osc\n0.coarse=2000\n.timbre=4", "osc"));
    EXPECT_EQ (processor.captureModule ("osc10"), tenth);
    EXPECT_FLOAT_EQ (plainValue (processor, "osc1.timbre"), 4.0f);
    // A kind line with no line feed after it yields nothing.
    EXPECT_TRUE (ms::parseClipboard ("qorv-module:osc", "osc").empty());
}

// Any program may put any bytes on the clipboard: text that is not
// well-formed UTF-8 is not offered for pasting and pastes nothing, wherever
// the malformed bytes stand, the very end included.
TEST_F (ModuleSettingsTest, ClipboardTextThatIsNotUtf8IsRefusedAndChangesNothing)
{
    set (processor, "osc1.timbre", 2.0f);
    const auto before = processor.captureModule ("osc1");
    const juce::String tag ("qorv-module:osc");

    // Each malformed sequence is tried in five places: on a final line of its own, at the very
    // end, at the start of the setting line, between the kind and its line feed, and inside a
    // padded line before CRLF. Each time, nothing is offered, nothing is parsed and osc1 keeps its
    // values.
    for (const auto& c : velunk::test::malformedUtf8())
    {
        for (const auto& text :
             { tag.toStdString() + "\n.timbre=4\n" + c.bytes, tag.toStdString() + "\n.timbre=4" + c.bytes,
               tag.toStdString() + "\n" + c.bytes + ".timbre=4", tag.toStdString() + c.bytes + "\n.timbre=4",
               tag.toStdString() + "\n .timbre = 4 " + c.bytes + "\r\n" })
        {
            const auto clip = velunk::test::rawString (text);
            EXPECT_FALSE (ms::canPaste (clip, "osc")) << c.what;
            EXPECT_TRUE (ms::parseClipboard (clip, "osc").empty()) << c.what;
            processor.applyModule ("osc1", ms::parseClipboard (clip, "osc"));
            EXPECT_EQ (processor.captureModule ("osc1"), before) << c.what;
        }
    }

    // Characters beyond ASCII are no reason to refuse a paste.
    const auto text = tag
                    + juce::String (
                          juce::CharPointer_UTF8 ("\n.timbre=4\n# caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
    // Two-, three- and four-byte UTF-8 sequences sit on a line without =, so that line is skipped
    // and only .timbre is read.
    EXPECT_TRUE (ms::canPaste (text, "osc"));
    EXPECT_EQ (ms::parseClipboard (text, "osc"), Values ({ { ".timbre", 4.0f } }));
}

TEST_F (ModuleSettingsTest, SettingsMatchWithinAThousandthOfTheRange)
{
    // Empty Values never match.
    EXPECT_FALSE (ms::settingsMatch (processor, "osc1", {}));

    const auto& range = processor.parameters.getParameter ("osc1.timbre")->getNormalisableRange();
    const float span = range.end - range.start;
    set (processor, "osc1.timbre", range.start + 0.5f * span);
    const float stored = plainValue (processor, "osc1.timbre");

    // The tolerance is a thousandth of the span: with a span of 10, a difference of 0.009 matches
    // and 0.011 does not.
    EXPECT_TRUE (ms::settingsMatch (processor, "osc1", { { ".timbre", stored + 0.0009f * span } }));
    EXPECT_FALSE (ms::settingsMatch (processor, "osc1", { { ".timbre", stored + 0.0011f * span } }));
    // A single unknown key, a key that would reach osc10, or a NaN value makes the whole
    // comparison fail.
    EXPECT_FALSE (ms::settingsMatch (processor, "osc1", { { ".timbre", stored }, { ".nothing", 0.0f } }));
    EXPECT_FALSE (ms::settingsMatch (processor, "osc1", { { "0.timbre", plainValue (processor, "osc10.timbre") } }));
    EXPECT_FALSE (ms::settingsMatch (processor, "osc1", { { ".timbre", std::numeric_limits<float>::quiet_NaN() } }));
}

// The chips look a module's factory presets up once, before any knob moves:
// that answers as the look-up made afresh does, every time.
TEST_F (ModuleSettingsTest, TheChipNamesTheFactoryPresetFirstThenTheUsersElseCustom)
{
    // These are resolved once each for osc2 and osc3, then reused below while values and user
    // presets change.
    const auto osc2 = ms::resolveFactoryPresets (processor, "osc2", "osc");
    const auto osc3 = ms::resolveFactoryPresets (processor, "osc3", "osc");
    ASSERT_FALSE (osc2.presets.empty());
    // Reloads the user presets on each call so that fresh saves count, and checks that the cached
    // look-up answers the same as a fresh one before returning the name.
    const auto named = [&] (const juce::String& key, const ms::FactoryPresets& resolved)
    {
        const auto user = ms::loadUserPresets ("osc");
        const auto afresh = ms::currentPresetName (processor, key, "osc", user);
        EXPECT_EQ (ms::currentPresetName (processor, key, resolved, user), afresh) << key;
        return afresh;
    };

    EXPECT_EQ (named ("osc2", osc2), "Custom");

    const auto bell = factoryPairs ("osc", "Bell");
    ASSERT_FALSE (bell.empty());
    processor.applyModule ("osc2", bell);
    EXPECT_EQ (named ("osc2", osc2), "Bell");

    // A user preset with the same values: the factory name wins.
    ASSERT_TRUE (qorv::ModulePresetStore::save ("osc", "My Bell", bell));
    EXPECT_EQ (named ("osc2", osc2), "Bell");

    // Moving timbre away from Bell and saving those values as a user preset gives the chip that
    // name, while osc3 still matches nothing and reads Custom.
    set (processor, "osc2.timbre", 7.0f);
    ASSERT_TRUE (qorv::ModulePresetStore::save ("osc", "Lopsided", processor.captureModule ("osc2")));
    EXPECT_EQ (named ("osc2", osc2), "Lopsided");
    EXPECT_EQ (named ("osc3", osc3), "Custom");

    // Another module's presets, or none for a kind without any, never match.
    EXPECT_EQ (ms::currentPresetName (processor, "osc2", ms::resolveFactoryPresets (processor, "osc2", "midi"),
                                      ms::UserPresets()),
               "Custom");
}
