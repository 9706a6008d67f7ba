// VELLUMAR_WIDEST_VECTORS before a function: it is built for AVX-512, AVX2,
// SSE4.2 and the x86-64 baseline, and the widest the processor has is
// chosen when the program starts (GCC's function multiversioning); a plain
// build elsewhere. Only for loops whose every build gives the same values:
// integer arithmetic, or single IEEE operations (a product, a rounding in
// the present mode) that no build can fuse with another.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELLUMAR_WIDEST_VECTORS \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "arch=x86-64-v2", "default")))
#else
#define VELLUMAR_WIDEST_VECTORS
#endif
