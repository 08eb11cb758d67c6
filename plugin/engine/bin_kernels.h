#pragma once
// The per-bin loops of the tick, several bins at a time with SSE2 where the processor has it,
// chosen at run time: the DLL is built for every 32-bit x86 processor, so one without SSE2 takes
// the plain loops of the callers instead. Every kernel gives exactly the plain loop's result.
#include <cstdint>

#include "engine_state.h"

namespace kivrel::engine_detail {

// True when the processor runs SSE2, the system keeps its registers, and nothing has turned the
// kernels off.
bool VectorKernelsUsable();
// Lets a test or benchmark run the plain loops on a processor that has SSE2, to compare them.
void AllowVectorKernels(bool allowed);

// Amplitude[i] = ((left[i] + right[i]) x FullScale) div 510 for every bin.
void IntakeVector(const uint8_t* left, const uint8_t* right, int32_t* amplitude);
// total[i] += amplitude[i] - row[i], then row[i] = amplitude[i].
void ReplaceRowVector(int32_t* total, int32_t* row, const int32_t* amplitude);
// Whether two per-bin arrays are equal.
bool SameBinsVector(const int32_t* a, const int32_t* b);
// sums[0] = 0, sums[i + 1] = sums[i] + fill of bin i, from tables that are Regular; every
// amplitude lies in 0..FullScale.
void FillSumsVector(const int32_t* amplitude, const FillTables& tables, int32_t* sums);

}  // namespace kivrel::engine_detail
