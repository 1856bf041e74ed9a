/*
 * Reads options from the patch state by their key and default. A missing key gives the option's
 * default, and so does a number that cannot be read or is not finite. A number stored as text is
 * parsed by safeXml rather than by the framework's own conversion.
 */
#include "StateKeys.h"

#include "SafeXml.h"

#include <cmath>

namespace velunk
{

double readOptionPrecise (const juce::ValueTree& state, const NumberOption& option)
{
    if (! state.hasProperty (option.key))
        return option.defaultValue;
    const auto& property = state.getProperty (option.key);
    // Text goes through safeXml::readNumber, which gives none when the exponent is too long; any
    // other kind of var converts straight to double.
    const auto v = property.isString() ? safeXml::readNumber (property.toString().toRawUTF8())
                                       : std::optional<double> ((double) property);
    // When there is no value, or the value is NaN or infinite, the default comes back instead, so
    // callers never see a non-finite number.
    return v.has_value() && std::isfinite (*v) ? *v : option.defaultValue;
}

float readOption (const juce::ValueTree& state, const NumberOption& option)
{
    // Narrows the double result, so the default and any stored value round to float here.
    return (float) readOptionPrecise (state, option);
}

bool readFlag (const juce::ValueTree& state, const FlagOption& option)
{
    if (! state.hasProperty (option.key))
        return option.defaultValue;
    return safeXml::readFlag (state.getProperty (option.key));
}

juce::String readText (const juce::ValueTree& state, const TextOption& option)
{
    if (! state.hasProperty (option.key))
        return option.defaultValue;
    return state.getProperty (option.key).toString();
}

} // namespace velunk
