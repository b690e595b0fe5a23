// Which tier's loops this translation unit holds, for the converter
// families not yet moved to the tiers' tables (engine/implementation.h):
// detection, UTF-7, ISO-2022-JP, kana widening and code page 932.
//
// Their loops (codecs/) are compiled twice on x86: once plain,
// for the portable tier, and once with ZENKODE_TIER_SSE defined (and SSE2
// switched on, which 32-bit x86 compilers leave off), for the sse tier and
// the wider ones, whose kernels (x86/) those loops call. Each compilation
// puts its entry points in a namespace of its own, zenkode::portable
// or zenkode::sse (ZENKODE_TIER), and the headers whose inline code differs
// by tier wrap it in an inline namespace (ZENKODE_TIER_INLINE), so that the
// two copies of a helper never meet at link time.
//
// Also here: the marker for routines that read whole aligned blocks around
// a text (see ascii.h).
#ifndef ZENKODE_ENGINE_TIER_H
#define ZENKODE_ENGINE_TIER_H

#include "zenkode/engine/bits.h"
#include "zenkode/engine/isa.h"

#if defined(ZENKODE_TIER_SSE)
#if !defined(ZENKODE_X86)
#error "the sse tier is built for x86 only"
#endif
#include <emmintrin.h>
#define ZENKODE_SSE2 1
#define ZENKODE_TIER sse
#define ZENKODE_TIER_INLINE tier_sse
#else
#define ZENKODE_TIER portable
#define ZENKODE_TIER_INLINE tier_portable
#endif

#if defined(__GNUC__) || defined(__clang__)
#define ZENKODE_NO_ASAN __attribute__((no_sanitize("address", "thread")))
#else
#define ZENKODE_NO_ASAN
#endif

#endif  // ZENKODE_ENGINE_TIER_H
