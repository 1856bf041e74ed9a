/*
 * Translates between kind codes, module keys, graph indices and parameter IDs, all derived from
 * the kind table. A static index, built on its first use, maps each key to its graph index in pool
 * order. It also records the longest key's length, which bounds the prefix search for a
 * parameter's owner.
 */
#include "ModuleKinds.h"

#include <map>
#include <vector>

namespace velunk::kinds
{
namespace
{
// Built once from the table and kept for the process.
struct PoolKeys
{
    PoolKeys()
    {
        forEachInstance (
            [this] (const ModuleKind&, int, const juce::String& key, int index)
            {
                keys.push_back (key);
                indices[key] = index;
                longest = juce::jmax (longest, key.length());
            });
    }

    std::vector<juce::String> keys;
    std::map<juce::String, int> indices;
    int longest = 0;
};

const PoolKeys& poolKeys()
{
    // A function-local static is built once, on the first call, and the language makes that first
    // construction thread-safe.
    static const PoolKeys pool;
    return pool;
}
} // namespace

const ModuleKind* find (const juce::String& code) noexcept
{
    for (const auto& kind : table)
        if (code == kind.code)
            return &kind;
    return nullptr;
}

juce::String moduleKey (const ModuleKind& kind, int n)
{
    const juce::String code (kind.code);
    switch (kind.mark)
    {
        case KeyMark::none:
            return code;
        case KeyMark::number:
            return code + juce::String (n + 1);
        case KeyMark::letter:
            return code + juce::String::charToString ((juce::juce_wchar) ('A' + n));
        case KeyMark::numberAfterFirst:
            // With n = 0 this gives "seq", and with n = 1 it gives "seq2".
            return n == 0 ? code : code + juce::String (n + 1);
    }
    return code;
}

juce::String codeOfKey (const juce::String& key)
{
    int end = key.length();
    // Trailing digits and capitals are stripped from the end, so "osc12" stops at the 'c' and
    // "envA" stops at the 'v'.
    while (end > 0)
    {
        const auto c = key[end - 1];
        if (! ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            break;
        --end;
    }
    return key.substring (0, end);
}

int indexOfKey (const juce::String& key)
{
    const auto& indices = poolKeys().indices;
    const auto it = indices.find (key);
    return it != indices.end() ? it->second : -1;
}

juce::String keyAt (int graphIndex)
{
    const auto& keys = poolKeys().keys;
    // An index outside the pool gives an empty string.
    if (graphIndex < 0 || graphIndex >= (int) keys.size())
        return {};
    return keys[(size_t) graphIndex];
}

const ModuleKind* kindAt (int graphIndex) noexcept
{
    if (graphIndex < 0)
        return nullptr;
    // Kind counts are subtracted in table order. Index 25 passes midi (1, leaving 24), then passes
    // osc (24, leaving 0), and so lands on env: its instance 0, "envA".
    for (const auto& kind : table)
    {
        if (graphIndex < kind.instances)
            return &kind;
        graphIndex -= kind.instances;
    }
    return nullptr;
}

juce::String ownerOfParameter (const juce::String& parameterId)
{
    // Keys are short, so trying the ID's own prefixes, longest first, finds the
    // owner with a handful of map look-ups.
    const auto& pool = poolKeys();
    // The length is capped at the ID's length minus one, so an ID equal to a key has no owner.
    // Trying the longest prefix first lets "osc12" win over "osc1" for an ID that starts with
    // "osc12".
    for (int length = juce::jmin (pool.longest, parameterId.length() - 1); length >= 1; --length)
    {
        auto prefix = parameterId.substring (0, length);
        if (pool.indices.find (prefix) != pool.indices.end())
            return prefix;
    }
    return {};
}

} // namespace velunk::kinds
