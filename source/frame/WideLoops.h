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
// Defining VELUNK_NO_WIDE_LOOPS builds the portable copy alone, to compare
// the two builds' renders.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && ! defined(VELUNK_NO_WIDE_LOOPS)
 #if __has_attribute(target_clones)
  #define VELUNK_WIDE_LOOPS __attribute__ ((target_clones ("avx2", "default"), flatten))
 #endif
#endif

#ifndef VELUNK_WIDE_LOOPS
 #define VELUNK_WIDE_LOOPS
#endif

// Block math passes 256-bit vectors only between functions inlined into
// one build (above), so the compiler's note that their passing differs with
// and without AVX concerns no call.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

// For a helper of such a function, so that each build takes its own copy.
#if defined(__GNUC__)
 #define VELUNK_LOOP_HELPER inline __attribute__ ((always_inline))
#else
 #define VELUNK_LOOP_HELPER inline
#endif
