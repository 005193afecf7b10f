#pragma once

// The block loops are built twice: for processors with FMA (and AVX) and for any x86-64;
// the loader picks one at start. The table lookup's fused multiply-adds are then single
// instructions instead of library calls. Both builds compute exactly the same samples:
// no contraction is allowed, and a fused multiply-add is exact by definition.
// ThreadSanitizer builds keep one: the loader runs the chooser while it relocates the
// plug-in, before the sanitizer's run time can serve the instrumented chooser.
#if defined (__GNUC__) && defined (__x86_64__) && ! defined (__clang__) && ! defined (__SANITIZE_THREAD__)
 #define HOLLOWTIDE_BLOCK_LOOP __attribute__ ((target_clones ("fma", "default")))
#else
 #define HOLLOWTIDE_BLOCK_LOOP
#endif
