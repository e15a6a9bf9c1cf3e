// SPDX-License-Identifier: MIT
#include "imageview/tilemeans.h"

#include <algorithm>
#include <cstring>

#include "imageview/boxkernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BRISVANE_WIDE 1
#endif

// Averages image texels into screen pixels, eight to a group. SetLane turns texel positions into
// byte indexes ahead of time, and both averaging loops then follow those indexes instead of
// working out columns again. MeanOfLanes picks the AVX2 loop where the processor has it and the
// plain one otherwise, and fixes the lower row's place at compile time where its arguments tell.
// Either loop writes eight pixels for each group, so Out needs room up to Column + 7.
void SetLane(TIELaneGroup& G, int K, std::uint16_t Source, int Length, int A0, int B0, int A1, int B1) {
  // With Length 64 and texels 62, 62, 63, 63 the offset is 60 and Texels becomes 2, 2, 3, 3, so a
  // read of four ends on the source's last texel. Length must be at least 4, or the offset turns
  // negative and wraps in its 16 bits.
  const int Offset = std::min(A0, Length - 4);
  G.Source[K] = Source;
  G.Offset[K] = std::uint16_t(Offset);
  const int Texels[2][2] = {{A0 - Offset, B0 - Offset}, {A1 - Offset, B1 - Offset}};
  for (int Pixel = 0; Pixel < 2; ++Pixel)
    for (int C = 0; C < 4; ++C)
      for (int Side = 0; Side < 2; ++Side)
        G.Order[K][8 * Pixel + 2 * C + Side] = std::uint8_t(4 * Texels[Pixel][Side] + C);
}

void MeanOfLanesPlain(const TIELaneGroup* Groups, std::size_t Count, const TIEPixel* const* Upper,
                      const TIEPixel* const* Lower, TIEPixel* Out) {
  for (std::size_t I = 0; I < Count; ++I) {
    const TIELaneGroup& G = Groups[I];
    for (int K = 0; K < 4; ++K) {
      const TIEPixel* U = Upper[G.Source[K]] + G.Offset[K];
      const TIEPixel* L = Lower ? Lower[G.Source[K]] + G.Offset[K] : U + TileSize;
      for (int Pixel = 0; Pixel < 2; ++Pixel) {
        // A pixel's first two bytes are channel 0 of its two texels, 4 * A and 4 * B, so dividing
        // by 4 gives the texel numbers back.
        const int A = G.Order[K][8 * Pixel] / 4, B = G.Order[K][8 * Pixel + 1] / 4;
        Out[G.Column + std::uint32_t(2 * K + Pixel)] = MeanOf4(U[A], U[B], L[A], L[B]);
      }
    }
  }
}

#ifdef BRISVANE_WIDE
namespace {

const bool Wide = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"))) inline __m256i TwoLanes(const TIEPixel* Low, const TIEPixel* High) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(High)), 1);
}

// Where the lower row lies: Lower[Source], or Below texels past the upper one.
constexpr std::ptrdiff_t Listed = -1;

// Four pixels' channel sums in 16-bit lanes, the upper rows' and the lower's, from the four
// texels at U0 and at U1 in the order Order[K], Order[K + 1].
template <std::ptrdiff_t Below>
__attribute__((target("avx2"))) inline __m256i Sums(const TIELaneGroup& G, int K, const TIEPixel* U0,
                                                   const TIEPixel* U1, const TIEPixel* L0, const TIEPixel* L1) {
  // An aligned load of two lanes' orders at once: K must be even, since Order is aligned to 32
  // bytes and each lane takes 16.
  const __m256i Order = _mm256_load_si256(reinterpret_cast<const __m256i*>(G.Order[K]));
  const __m256i One = _mm256_set1_epi8(1);
  const __m256i U = TwoLanes(U0, U1);
  const __m256i L = Below == Listed ? TwoLanes(L0, L1) : TwoLanes(U0 + Below, U1 + Below);
  // The shuffle stays within 128-bit halves, so each lane's indexes reach its own four texels
  // alone. Multiplying by one adds neighbouring bytes into 16 bits: at most 510 a row, 1020 for
  // both.
  return _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(U, Order), One),
                          _mm256_maddubs_epi16(_mm256_shuffle_epi8(L, Order), One));
}

template <std::ptrdiff_t Below>
__attribute__((target("avx2"))) void MeanOfLanesWide(const TIELaneGroup* Groups, std::size_t Count,
                                                     const TIEPixel* const* Upper, const TIEPixel* const* Lower,
                                                     TIEPixel* Out) {
  const __m256i Half = _mm256_set1_epi16(2);
  for (std::size_t I = 0; I < Count; ++I) {
    const TIELaneGroup& G = Groups[I];
    const TIEPixel *U[4], *L[4] = {};
    std::uint64_t Sources, Offsets;
    std::memcpy(&Sources, G.Source, sizeof Sources);
    // The multiplication repeats the first source in all four 16-bit fields: 3 gives
    // 0x0003000300030003.
    if (Sources == G.Source[0] * 0x0001000100010001u) {
      // All four from one row, as in most groups: one pointer, the offsets in one load.
      std::memcpy(&Offsets, G.Offset, sizeof Offsets);
      const TIEPixel* Base = Upper[G.Source[0]];
      // Lower may be null unless the rows are Listed, so it is read in that case alone.
      const TIEPixel* LowerBase = Below == Listed ? Lower[G.Source[0]] : nullptr;
      for (int K = 0; K < 4; ++K) {
        const std::size_t At = std::size_t(Offsets >> (16 * K) & 0xFFFF);
        U[K] = Base + At;
        if (Below == Listed) L[K] = LowerBase + At;
      }
    } else {
      for (int K = 0; K < 4; ++K) {
        U[K] = Upper[G.Source[K]] + G.Offset[K];
        if (Below == Listed) L[K] = Lower[G.Source[K]] + G.Offset[K];
      }
    }
    // Adding 2 before the shift rounds half up: a sum of 6 gives 2, and the largest, 1020, gives
    // 255.
    const __m256i Low = _mm256_srli_epi16(_mm256_add_epi16(Sums<Below>(G, 0, U[0], U[1], L[0], L[1]), Half), 2);
    const __m256i High = _mm256_srli_epi16(_mm256_add_epi16(Sums<Below>(G, 2, U[2], U[3], L[2], L[3]), Half), 2);
    // Packing works within halves: pixels 0 1 4 5 | 2 3 6 7, put back in order.
    const __m256i Packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(Low, High), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + G.Column), Packed);
  }
}

}  // namespace
#endif

void MeanOfLanes(const TIELaneGroup* Groups, std::size_t Count, const TIEPixel* const* Upper,
                 const TIEPixel* const* Lower, TIEPixel* Out) {
#ifdef BRISVANE_WIDE
  // The lower row's place known here saves a load a lane.
  if (Wide && !Lower) return MeanOfLanesWide<TileSize>(Groups, Count, Upper, Lower, Out);
  if (Wide && Lower == Upper) return MeanOfLanesWide<0>(Groups, Count, Upper, Lower, Out);
  // Lower is not null here, as Listed requires.
  if (Wide) return MeanOfLanesWide<Listed>(Groups, Count, Upper, Lower, Out);
#endif
  MeanOfLanesPlain(Groups, Count, Upper, Lower, Out);
}
