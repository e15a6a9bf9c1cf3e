// SPDX-License-Identifier: MIT
#include "imageview/boxkernels.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BRISVANE_WIDE 1
#endif

namespace {

#ifdef BRISVANE_WIDE
const bool Wide = __builtin_cpu_supports("avx2");

// Each channel of a texel put next to the same channel of the texel after it, within each
// 128-bit half, and one multiply-add sums each such pair: four pixels' sums in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i PairSums(__m256i Texels) {
  const __m256i Group = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7,
                                         8, 12, 9, 13, 10, 14, 11, 15);
  return _mm256_maddubs_epi16(_mm256_shuffle_epi8(Texels, Group), _mm256_set1_epi8(1));
}
__attribute__((target("avx2"))) inline __m256i PairSums(const TIEPixel* Row) {
  return PairSums(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row)));
}

// Eight pixels from their channel sums in 16-bit lanes, Low (pixels 0 1 | 2 3) and High
// (4 5 | 6 7): of two texels each, or of four when Two.
__attribute__((target("avx2"))) inline void StoreMeans8(__m256i Low, __m256i High, bool Two, TIEPixel* Out) {
  const __m256i Half = _mm256_set1_epi16(Two ? 2 : 1);
  const __m128i Shift = _mm_cvtsi32_si128(Two ? 2 : 1);
  Low = _mm256_srl_epi16(_mm256_add_epi16(Low, Half), Shift);
  High = _mm256_srl_epi16(_mm256_add_epi16(High, Half), Shift);
  // Packing works within halves: pixels 0 1 4 5 | 2 3 6 7, put back in order.
  const __m256i Packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(Low, High), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), Packed);
}

__attribute__((target("avx2"))) inline void MeanOfPairs8(const TIEPixel* Upper, const TIEPixel* Lower, TIEPixel* Out) {
  __m256i Low = PairSums(Upper), High = PairSums(Upper + 8);
  if (Lower) {
    Low = _mm256_add_epi16(Low, PairSums(Lower));
    High = _mm256_add_epi16(High, PairSums(Lower + 8));
  }
  StoreMeans8(Low, High, Lower != nullptr, Out);
}

// The same on texels gathered from anywhere in the rows: A and B of each pick side by side.
__attribute__((target("avx2"))) inline __m256i Gather(const TIEPixel* Row, const TIEPick* Picks, __m256i Skip) {
  const __m256i At = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Picks)), Skip);
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(Row), At, 4);
}

__attribute__((target("avx2"))) inline void MeanOfPicks8(const TIEPixel* Upper, const TIEPixel* Lower,
                                                         const TIEPick* Picks, __m256i Skip, TIEPixel* Out) {
  __m256i Low = PairSums(Gather(Upper, Picks, Skip)), High = PairSums(Gather(Upper, Picks + 4, Skip));
  if (Lower) {
    Low = _mm256_add_epi16(Low, PairSums(Gather(Lower, Picks, Skip)));
    High = _mm256_add_epi16(High, PairSums(Gather(Lower, Picks + 4, Skip)));
  }
  StoreMeans8(Low, High, Lower != nullptr, Out);
}

__attribute__((target("avx2"))) std::size_t MeanOfPicksWide(const TIEPixel* Upper, const TIEPixel* Lower,
                                                            const TIEPick* Picks, std::uint32_t Skip,
                                                            std::size_t Count, TIEPixel* Out) {
  if (Count < 8) return 0;
  const __m256i By = _mm256_set1_epi32(int(Skip));
  std::size_t I = 0;
  for (; I + 8 <= Count; I += 8) MeanOfPicks8(Upper, Lower, Picks + I, By, Out + I);
  if (I < Count) MeanOfPicks8(Upper, Lower, Picks + Count - 8, By, Out + Count - 8);
  return Count;
}

// Eight screen pixels at a time; a count that is not a multiple of eight ends with the last
// eight, partly over pixels already written, which get the same values again.
__attribute__((target("avx2"))) std::size_t MeanOfPairsWide(const TIEPixel* Upper, const TIEPixel* Lower,
                                                            std::size_t Count, TIEPixel* Out) {
  if (Count < 8) return 0;
  std::size_t I = 0;
  for (; I + 8 <= Count; I += 8) MeanOfPairs8(Upper + 2 * I, Lower ? Lower + 2 * I : nullptr, Out + I);
  if (I < Count) MeanOfPairs8(Upper + 2 * (Count - 8), Lower ? Lower + 2 * (Count - 8) : nullptr, Out + Count - 8);
  return Count;
}

__attribute__((target("avx2"))) inline void MeanOfSingles8(const TIEPixel* Upper, const TIEPixel* Lower,
                                                            TIEPixel* Out) {
  const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Upper));
  const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Lower));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), _mm256_avg_epu8(A, B));
}

__attribute__((target("avx2"))) std::size_t MeanOfSinglesWide(const TIEPixel* Upper, const TIEPixel* Lower,
                                                              std::size_t Count, TIEPixel* Out) {
  if (Count < 8) return 0;
  std::size_t I = 0;
  for (; I + 8 <= Count; I += 8) MeanOfSingles8(Upper + I, Lower + I, Out + I);
  if (I < Count) MeanOfSingles8(Upper + Count - 8, Lower + Count - 8, Out + Count - 8);
  return Count;
}
#endif

}  // namespace

void MeanOfPairsPlain(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out) {
  if (Lower)
    for (std::size_t I = 0; I < Count; ++I)
      Out[I] = MeanOf4(Upper[2 * I], Upper[2 * I + 1], Lower[2 * I], Lower[2 * I + 1]);
  else
    for (std::size_t I = 0; I < Count; ++I) Out[I] = MeanOf2(Upper[2 * I], Upper[2 * I + 1]);
}

void MeanOfPairs(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out) {
  std::size_t Done = 0;
#ifdef BRISVANE_WIDE
  if (Wide) Done = MeanOfPairsWide(Upper, Lower, Count, Out);
#endif
  MeanOfPairsPlain(Upper + 2 * Done, Lower ? Lower + 2 * Done : nullptr, Count - Done, Out + Done);
}

void MeanOfPicksPlain(const TIEPixel* Upper, const TIEPixel* Lower, const TIEPick* Picks, std::uint32_t Skip,
                      std::size_t Count, TIEPixel* Out) {
  for (std::size_t I = 0; I < Count; ++I) {
    const std::uint32_t A = Picks[I].A - Skip, B = Picks[I].B - Skip;
    Out[I] = Lower ? MeanOf4(Upper[A], Upper[B], Lower[A], Lower[B]) : MeanOf2(Upper[A], Upper[B]);
  }
}

void MeanOfPicks(const TIEPixel* Upper, const TIEPixel* Lower, const TIEPick* Picks, std::uint32_t Skip,
                 std::size_t Count, TIEPixel* Out) {
  std::size_t Done = 0;
#ifdef BRISVANE_WIDE
  if (Wide) Done = MeanOfPicksWide(Upper, Lower, Picks, Skip, Count, Out);
#endif
  MeanOfPicksPlain(Upper, Lower, Picks + Done, Skip, Count - Done, Out + Done);
}

void MeanOfSinglesPlain(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out) {
  if (Lower)
    for (std::size_t I = 0; I < Count; ++I) Out[I] = MeanOf2(Upper[I], Lower[I]);
  else if (Count > 0)
    std::memcpy(Out, Upper, Count * sizeof(TIEPixel));
}

void MeanOfSingles(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out) {
  std::size_t Done = 0;
#ifdef BRISVANE_WIDE
  if (Wide && Lower) Done = MeanOfSinglesWide(Upper, Lower, Count, Out);
#endif
  MeanOfSinglesPlain(Upper + Done, Lower ? Lower + Done : nullptr, Count - Done, Out + Done);
}
