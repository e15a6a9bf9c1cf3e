// SPDX-License-Identifier: MIT
#include "imageview/boxkernels.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Set where the compiler knows the x86 intrinsics, the target attribute and the CPU check used
// below. Without it the plain loops do the work.
#define BRISVANE_WIDE 1
#endif

namespace {

#ifdef BRISVANE_WIDE
// Asked once, when the program starts. Until this has run both flags read as false, which selects
// the plain loops. Wider builds on Wide, so their order matters.
const bool Wide = __builtin_cpu_supports("avx2");
const bool Wider = Wide && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512bw");

// Each channel of a texel put next to the same channel of the texel after it, within each
// 128-bit half, and one multiply-add sums each such pair: four pixels' sums in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i PairSums(__m256i Texels) {
  // For texels 0 and 1 this puts byte 0 next to byte 4, 1 next to 5 and so on, so one channel's
  // two values are neighbours.
  const __m256i Group = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7,
                                         8, 12, 9, 13, 10, 14, 11, 15);
  // The texels must be the first operand, which is taken as unsigned; the second is signed. A pair
  // sums to at most 510, far from the 16-bit limit.
  return _mm256_maddubs_epi16(_mm256_shuffle_epi8(Texels, Group), _mm256_set1_epi8(1));
}
__attribute__((target("avx2"))) inline __m256i PairSums(const TIEPixel* Row) {
  return PairSums(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row)));
}

// Eight pixels from their channel sums in 16-bit lanes, Low (pixels 0 1 | 2 3) and High
// (4 5 | 6 7): of two texels each, or of four when Two.
__attribute__((target("avx2"))) inline void StoreMeans8(__m256i Low, __m256i High, bool Two, TIEPixel* Out) {
  // Half the divisor is added before the shift, so halves round up: 10 + 13 = 23 gives (23 + 1) >>
  // 1 = 12, and 10 + 10 + 11 + 11 = 42 gives (42 + 2) >> 2 = 11. Four values of 255 give 255, so
  // packing to bytes does not clip.
  const __m256i Half = _mm256_set1_epi16(Two ? 2 : 1);
  const __m128i Shift = _mm_cvtsi32_si128(Two ? 2 : 1);
  Low = _mm256_srl_epi16(_mm256_add_epi16(Low, Half), Shift);
  High = _mm256_srl_epi16(_mm256_add_epi16(High, Half), Shift);
  // Packing works within halves: pixels 0 1 4 5 | 2 3 6 7, put back in order.
  const __m256i Packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(Low, High), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), Packed);
}

// Sixteen texels of a row make eight pixels. The lower row is added to the sums before any
// rounding: 0, 1, 0, 0 gives (1 + 2) >> 2 = 0, while averaging the rows first and then their means
// would give 1. A null Lower leaves means of two.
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
  // Four picks are read as eight 32-bit indexes, A0 B0 A1 B1 and so on, so TIEPick has to stay two
  // 32-bit numbers with A first. PairSums then finds A and B side by side.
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
  // Zero tells the caller that nothing was written, and the plain loop takes the whole run.
  if (Count < 8) return 0;
  const __m256i By = _mm256_set1_epi32(int(Skip));
  std::size_t I = 0;
  for (; I + 8 <= Count; I += 8) MeanOfPicks8(Upper, Lower, Picks + I, By, Out + I);
  // Picks are absolute, so the last group moves Picks and Out back but leaves the rows where they
  // are.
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
  // With Count 20 the loop writes pixels 0 to 15 and this writes 12 to 19 from texels 24 to 39,
  // ending exactly at the row's end. Out must not overlap the rows, or the second pass over 12 to
  // 15 would read changed texels.
  if (I < Count) MeanOfPairs8(Upper + 2 * (Count - 8), Lower ? Lower + 2 * (Count - 8) : nullptr, Out + Count - 8);
  return Count;
}

// One texel per pixel across and two down. The byte average is (a + b + 1) >> 1, the same rounding
// as in StoreMeans8. Both rows are read, so Lower must not be null.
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

// Means of the texels a block picks, A's next to B's, from the upper row and the lower (when
// Two). Pixels 0 1 | 4 5 come from the low bytes, 2 3 | 6 7 from the high, and packing puts them
// back in order.
__attribute__((target("avx2"))) inline void StoreBlockMeans(__m256i UA, __m256i UB, __m256i LA, __m256i LB, bool Two,
                                                             TIEPixel* Out) {
  if (!Two) {
    // The byte average rounds half up, as the mean of two does.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), _mm256_avg_epu8(UA, UB));
    return;
  }
  const __m256i One = _mm256_set1_epi8(1);
  const __m256i Low = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(UA, UB), One),
                                       _mm256_maddubs_epi16(_mm256_unpacklo_epi8(LA, LB), One));
  const __m256i High = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(UA, UB), One),
                                        _mm256_maddubs_epi16(_mm256_unpackhi_epi8(LA, LB), One));
  const __m256i Half = _mm256_set1_epi16(2);
  // Unpacking and packing both work within 128-bit halves, so the order comes out right without
  // the permute that StoreMeans8 needs.
  const __m256i Means = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(Low, Half), 2),
                                            _mm256_srli_epi16(_mm256_add_epi16(High, Half), 2));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), Means);
}

// Each index picks from the first eight texels or, with bit 3 set (moved to the sign for the
// blend), the next eight.
__attribute__((target("avx2"))) inline __m256i Pick(__m256i Low, __m256i High, __m256i At) {
  // The permutes look at the low three bits of an index: 11, binary 1011, takes texel 3 of both
  // halves, and its bit 3, shifted to bit 31, makes the blend keep the one from High, which is
  // texel 11.
  const __m256 FromHigh = _mm256_castsi256_ps(_mm256_slli_epi32(At, 28));
  return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(Low, At)),
                                              _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(High, At)), FromHigh));
}

__attribute__((target("avx2"))) inline void MeanOfBlock8(const TIEPixel* Upper, const TIEPixel* Lower,
                                                          const TIEBlock& Block, TIEPixel* Out) {
  const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Block.A));
  const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Block.B));
  // With one row the last two stay zero, and StoreBlockMeans does not look at them.
  __m256i Picked[4] = {};
  for (int Row = 0; Row < (Lower ? 2 : 1); ++Row) {
    // Sixteen texels are loaded from here whatever the picks are, so Base + 16 must not pass the
    // row's end; PlanBlocks sees to that.
    const TIEPixel* From = (Row ? Lower : Upper) + Block.Base;
    const __m256i Low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(From));
    const __m256i High = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(From + 8));
    Picked[2 * Row] = Pick(Low, High, A);
    Picked[2 * Row + 1] = Pick(Low, High, B);
  }
  StoreBlockMeans(Picked[0], Picked[1], Picked[2], Picked[3], Lower != nullptr, Out);
}

__attribute__((target("avx2"))) void MeanOfBlocksAvx2(const TIEPixel* Upper, const TIEPixel* Lower,
                                                     const TIEBlock* Blocks, std::size_t Count, TIEPixel* Out) {
  // The blocks lie as PlanBlocks made them, the last one starting at Count - 8: for Count 20, at
  // pixels 0, 8 and 12. Count must be at least 8, or the unsigned subtraction wraps.
  for (std::size_t K = 0; K < (Count + 7) / 8; ++K)
    MeanOfBlock8(Upper, Lower, Blocks[K], Out + std::min(8 * K, Count - 8));
}

// With 512-bit instructions on 256-bit registers, one permute picks from two: a third of the
// instructions choosing texels.
#define BRISVANE_AVX512 __attribute__((target("avx2,avx512f,avx512vl,avx512bw")))
BRISVANE_AVX512 inline void MeanOfBlock8Avx512(const TIEPixel* Upper, const TIEPixel* Lower, const TIEBlock& Block,
                                               TIEPixel* Out) {
  const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Block.A));
  const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Block.B));
  __m256i Picked[4] = {};
  for (int Row = 0; Row < (Lower ? 2 : 1); ++Row) {
    const TIEPixel* From = (Row ? Lower : Upper) + Block.Base;
    const __m256i Low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(From));
    const __m256i High = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(From + 8));
    // Bits 0 to 2 of an index choose the texel and bit 3 the register, so offsets 0 to 15 work as
    // they are. Low has to come first, since a clear bit 3 means the first operand.
    Picked[2 * Row] = _mm256_permutex2var_epi32(Low, A, High);
    Picked[2 * Row + 1] = _mm256_permutex2var_epi32(Low, B, High);
  }
  StoreBlockMeans(Picked[0], Picked[1], Picked[2], Picked[3], Lower != nullptr, Out);
}

// Takes the same blocks and writes to the same places as MeanOfBlocksAvx2, so a plan does not
// depend on the form that runs it.
BRISVANE_AVX512 void MeanOfBlocksAvx512(const TIEPixel* Upper, const TIEPixel* Lower, const TIEBlock* Blocks,
                                        std::size_t Count, TIEPixel* Out) {
  for (std::size_t K = 0; K < (Count + 7) / 8; ++K)
    MeanOfBlock8Avx512(Upper, Lower, Blocks[K], Out + std::min(8 * K, Count - 8));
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
  // Becomes Count or stays 0, so one of the two loops does the whole run. Lower is tested before
  // it is advanced below, since a null pointer with an offset would pass for a second row.
  std::size_t Done = 0;
#ifdef BRISVANE_WIDE
  if (Wide) Done = MeanOfPairsWide(Upper, Lower, Count, Out);
#endif
  MeanOfPairsPlain(Upper + 2 * Done, Lower ? Lower + 2 * Done : nullptr, Count - Done, Out + Done);
}

void MeanOfPicksPlain(const TIEPixel* Upper, const TIEPixel* Lower, const TIEPick* Picks, std::uint32_t Skip,
                      std::size_t Count, TIEPixel* Out) {
  for (std::size_t I = 0; I < Count; ++I) {
    // Picks count from the start of the whole row, while Upper and Lower point Skip texels into
    // it: pick 105 with Skip 100 reads Upper[5]. A pick below Skip would wrap to a huge index.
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

// Turns picks into blocks of eight pixels that read from sixteen neighbouring texels, and appends
// them to Blocks. False means the picks do not fit that shape or the run or row is too short;
// Blocks then keeps just what it held before.
bool PlanBlocks(const TIEPick* Picks, std::size_t Count, std::uint32_t Length, std::vector<TIEBlock>& Blocks) {
  if (Count < WideRun || Length < 16) return false;
  const std::size_t First = Blocks.size(), N = (Count + 7) / 8;
  Blocks.resize(First + N);
  for (std::size_t K = 0; K < N; ++K) {
    const TIEPick* From = Picks + std::min(8 * K, Count - 8);
    TIEBlock& Block = Blocks[First + K];
    // Not past the row's end: sixteen texels are loaded from Base.
    Block.Base = std::min(From[0].A, Length - 16);
    // For Length 100 and a first pick at 90, Base is 84 and the pick becomes 6. Picks two texels
    // apart reach offset 15 at the eighth B and fit; three apart, the eighth A is already 21 past
    // the first, and the plan fails.
    for (int I = 0; I < 8; ++I) {
      Block.A[I] = From[I].A - Block.Base;
      Block.B[I] = From[I].B - Block.Base;
      // Unsigned: below Base wraps round to a large number.
      if (Block.A[I] > 15 || Block.B[I] > 15 || From[I].B >= Length) {
        // Takes back the blocks this call added, including those already filled, and leaves
        // earlier plans in the vector alone.
        Blocks.resize(First);
        return false;
      }
    }
  }
  return true;
}

// Runs the plan in the form asked for. False means that this build or processor lacks the form,
// and nothing has been written.
bool MeanOfBlocksIn(TIEForm Form, const TIEPixel* Upper, const TIEPixel* Lower, const TIEBlock* Blocks,
                    std::size_t Count, TIEPixel* Out) {
  // PlanBlocks makes no blocks for so short a run, so nothing is written. The Count - 8 below
  // relies on WideRun being at least 8.
  if (Count < WideRun) return true;
  switch (Form) {
    case TIEForm::Plain:
      for (std::size_t K = 0; K < (Count + 7) / 8; ++K) {
        const TIEBlock& Block = Blocks[K];
        TIEPixel* At = Out + std::min(8 * K, Count - 8);
        for (int I = 0; I < 8; ++I) {
          const std::size_t A = Block.Base + Block.A[I], B = Block.Base + Block.B[I];
          At[I] = Lower ? MeanOf4(Upper[A], Upper[B], Lower[A], Lower[B]) : MeanOf2(Upper[A], Upper[B]);
        }
      }
      return true;
#ifdef BRISVANE_WIDE
    case TIEForm::Avx2:
      // Has to be tested before the call: the processor would fault on instructions it does not
      // have.
      if (!Wide) return false;
      MeanOfBlocksAvx2(Upper, Lower, Blocks, Count, Out);
      return true;
    case TIEForm::Avx512:
      if (!Wider) return false;
      MeanOfBlocksAvx512(Upper, Lower, Blocks, Count, Out);
      return true;
#endif
    default:
      return false;
  }
}

void MeanOfBlocks(const TIEPixel* Upper, const TIEPixel* Lower, const TIEBlock* Blocks, std::size_t Count,
                  TIEPixel* Out) {
#ifdef BRISVANE_WIDE
  // Settled on the first call, widest form first, from the same flags MeanOfBlocksIn tests. That
  // is why its result can be ignored below.
  static const TIEForm Best = Wider ? TIEForm::Avx512 : Wide ? TIEForm::Avx2 : TIEForm::Plain;
#else
  constexpr TIEForm Best = TIEForm::Plain;
#endif
  MeanOfBlocksIn(Best, Upper, Lower, Blocks, Count, Out);
}

void MeanOfSinglesPlain(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out) {
  // With one row a pixel is its texel, so the row is copied. The copy is skipped for a count of 0,
  // as memcpy must not be given null pointers even for no bytes.
  if (Lower)
    for (std::size_t I = 0; I < Count; ++I) Out[I] = MeanOf2(Upper[I], Lower[I]);
  else if (Count > 0)
    std::memcpy(Out, Upper, Count * sizeof(TIEPixel));
}

void MeanOfSingles(const TIEPixel* Upper, const TIEPixel* Lower, std::size_t Count, TIEPixel* Out) {
  std::size_t Done = 0;
#ifdef BRISVANE_WIDE
  // The wide loop reads both rows, so a single row is left to the plain version, which copies it.
  if (Wide && Lower) Done = MeanOfSinglesWide(Upper, Lower, Count, Out);
#endif
  MeanOfSinglesPlain(Upper + Done, Lower ? Lower + Done : nullptr, Count - Done, Out + Done);
}
