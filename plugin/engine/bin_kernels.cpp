// SSE2 through per-function target attributes, so the rest of the build keeps its processor
// baseline. The entry points realign the stack: a 32-bit Windows caller keeps it at 4 bytes.
#include "bin_kernels.h"

#include "engine_internal.h"
#include "platform/vector_registers.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#define KIVREL_VECTOR_KERNELS 1
#define KIVREL_SSE2 __attribute__((target("sse2")))
#if defined(__i386__)
#define KIVREL_SSE2_ENTRY __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define KIVREL_SSE2_ENTRY KIVREL_SSE2
#endif
#endif

namespace kivrel::engine_detail {

namespace {

bool allowed = true;

// The processor must have SSE2 and the system must save its registers for this program.
bool Sse2Runs() {
#if defined(KIVREL_VECTOR_KERNELS)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid answers 0 on a processor without the instruction (before the late 486s).
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (edx & bit_SSE2) != 0 && platform::SystemKeepsSseRegisters();
#else
  return false;
#endif
}

static_assert(Bins % 16 == 0, "the kernels take 16 bins at a time");

}  // namespace

bool VectorKernelsUsable() {
  static const bool hasSse2 = Sse2Runs();
  return hasSse2 && allowed;
}

void AllowVectorKernels(bool allow) { allowed = allow; }

#if defined(KIVREL_VECTOR_KERNELS)

namespace {

// (sum x 125) div 255 for sum in 0..510, the amplitude of a byte sum: x div 255 is
// (x x 0x8081) >> 23 for every x below 65536, and 510 x 125 = 63750.
KIVREL_SSE2 inline __m128i AmplitudeOfSums(__m128i sums) {
  const __m128i x = _mm_mullo_epi16(sums, _mm_set1_epi16(125));
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

KIVREL_SSE2 inline __m128i Load(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

KIVREL_SSE2 inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

}  // namespace

KIVREL_SSE2_ENTRY void IntakeVector(const uint8_t* left, const uint8_t* right, int32_t* amplitude) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t i = 0; i < Bins; i += 16) {
    const __m128i l = Load(left + i);
    const __m128i r = Load(right + i);
    const __m128i low =
        AmplitudeOfSums(_mm_add_epi16(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(r, zero)));
    const __m128i high =
        AmplitudeOfSums(_mm_add_epi16(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(r, zero)));
    Store(amplitude + i, _mm_unpacklo_epi16(low, zero));
    Store(amplitude + i + 4, _mm_unpackhi_epi16(low, zero));
    Store(amplitude + i + 8, _mm_unpacklo_epi16(high, zero));
    Store(amplitude + i + 12, _mm_unpackhi_epi16(high, zero));
  }
}

KIVREL_SSE2_ENTRY void ReplaceRowVector(int32_t* total, int32_t* row, const int32_t* amplitude) {
  for (int32_t i = 0; i < Bins; i += 4) {
    const __m128i a = Load(amplitude + i);
    Store(total + i, _mm_add_epi32(Load(total + i), _mm_sub_epi32(a, Load(row + i))));
    Store(row + i, a);
  }
}

KIVREL_SSE2_ENTRY bool SameBinsVector(const int32_t* a, const int32_t* b) {
  __m128i differ = _mm_setzero_si128();
  for (int32_t i = 0; i < Bins; i += 4)
    differ = _mm_or_si128(differ, _mm_xor_si128(Load(a + i), Load(b + i)));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF;
}

KIVREL_SSE2_ENTRY void FillSumsVector(const int32_t* amplitude, const FillTables& tables,
                                      int32_t* sums) {
  const __m128i zero = _mm_setzero_si128();
  __m128i carry = zero;  // the sum so far in every lane
  sums[0] = 0;
  for (int32_t i = 0; i < Bins; i += 8) {
    // Amplitudes are 0..FullScale, so the signed pack keeps them as they are.
    const __m128i a = _mm_packs_epi32(Load(amplitude + i), Load(amplitude + i + 4));
    const __m128i m = _mm_min_epi16(a, Load(&tables.Cap[i]));
    // (m x (High x 65536 + Low)) >> 16 = m x High + (m x Low) >> 16; at most FullScale.
    __m128i fill = _mm_add_epi16(_mm_mullo_epi16(m, Load(&tables.High[i])),
                                 _mm_mulhi_epu16(m, Load(&tables.Low[i])));
    fill = _mm_max_epi16(fill, Load(&tables.Floor[i]));
    // Running sum across the eight lanes (at most 8 x FullScale), then on top of the carry.
    fill = _mm_add_epi16(fill, _mm_slli_si128(fill, 2));
    fill = _mm_add_epi16(fill, _mm_slli_si128(fill, 4));
    fill = _mm_add_epi16(fill, _mm_slli_si128(fill, 8));
    const __m128i low = _mm_add_epi32(_mm_unpacklo_epi16(fill, zero), carry);
    const __m128i high = _mm_add_epi32(_mm_unpackhi_epi16(fill, zero), carry);
    Store(sums + i + 1, low);
    Store(sums + i + 5, high);
    carry = _mm_shuffle_epi32(high, 0xFF);
  }
}

#else

// Without x86 vector units the kernels are never chosen; these keep the program linking.
void IntakeVector(const uint8_t*, const uint8_t*, int32_t*) {}
void ReplaceRowVector(int32_t*, int32_t*, const int32_t*) {}
bool SameBinsVector(const int32_t*, const int32_t*) { return false; }
void FillSumsVector(const int32_t*, const FillTables&, int32_t*) {}

#endif

}  // namespace kivrel::engine_detail
