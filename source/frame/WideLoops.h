#pragma once

// Marks a block-rendering function to be built twice: for any x86-64, and
// for processors with AVX2, chosen once when the program loads. The
// compiler's vectorised loops then take eight floats at a time where the
// processor allows. Both builds do the same operations in the same order
// (no fused multiply-add: contraction is off), so they render the same
// samples. Everything such a function calls is built into it (flatten), so
// that no vector crosses a call between the two builds, whose ways of
// passing 256-bit vectors differ. A virtual function cannot be built twice:
// it calls one that is.
//
// Defining VELUNK_NO_WIDE_LOOPS builds the portable copy alone (everything
// else the same), to compare the two builds' renders and speed. Sanitizer
// builds take it alone too: the choice is made while the program loads,
// before a sanitizer's runtime is ready to watch it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELUNK_NO_WIDE_LOOPS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELUNK_NO_WIDE_LOOPS 1
#endif
#endif

#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && ! defined(VELUNK_NO_WIDE_LOOPS)
#if __has_attribute(target_clones)
#define VELUNK_WIDE_LOOPS __attribute__ ((target_clones ("avx2", "default"), flatten))
#endif
#endif

#if ! defined(VELUNK_WIDE_LOOPS) && defined(__GNUC__)
#define VELUNK_WIDE_LOOPS __attribute__ ((flatten))
#endif

#ifndef VELUNK_WIDE_LOOPS
#define VELUNK_WIDE_LOOPS
#endif
