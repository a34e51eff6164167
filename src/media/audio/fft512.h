// The 512-point spectrum transform of the level displays.
#pragma once

// Forward DFT X[k] = sum x[n] e^(-2 pi i k n / 512), unscaled (the caller scales by 1/512).
// `input` holds 512 real values; `outReal`/`outImag` receive 512 values each. Any null pointer
// leaves everything untouched. Which thread calls: any (no shared state).
void ComputeFFT512(const double* input, double* outReal, double* outImag);
