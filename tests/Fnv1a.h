#pragma once

// 64-bit FNV-1a: small, fixed and the same on every build, for digests that
// tests pin and that the render digest (bench/RenderDigest.cpp) compares
// between builds.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace velunk::test
{

struct Fnv1a
{
    uint64_t value = 14695981039346656037ull;

    void add (const void* data, size_t size) noexcept
    {
        for (size_t i = 0; i < size; ++i)
        {
            value ^= static_cast<const uint8_t*> (data)[i];
            value *= 1099511628211ull;
        }
    }

    // A number's bytes as they lie in memory (a float's bits, bit for bit).
    template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
    void add (T v) noexcept
    {
        add (&v, sizeof (v));
    }
};

} // namespace velunk::test
