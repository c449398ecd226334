#pragma once

// Inner loops of the block FIR filter, internal to the signal primitives.
// rev holds the len taps in reverse order; line holds len - 1 past inputs
// followed by n new ones; output i is the dot product of rev with
// line[i .. i + len). Every kernel sums each output's products in tap order,
// so all of them give bit-identical outputs.

namespace nsp_internal {

// Whole tiles of outputs at the start of dst (32 or 64 at a time); returns the
// count written, a multiple of the tile, <= n.
int FirTilesPortable(const float* rev, int len, const float* line, float* dst, int n);
// The same with AVX2 vectors; call only when HaveAvx2() (it falls back to the
// portable kernel where AVX2 code is not built).
int FirTilesAvx2(const float* rev, int len, const float* line, float* dst, int n);
bool HaveAvx2();
// The widest kernel this processor runs.
int FirTiles(const float* rev, int len, const float* line, float* dst, int n);

// One output, for the remainder after the tiles.
float FirOne(const float* rev, int len, const float* x);

}  // namespace nsp_internal
