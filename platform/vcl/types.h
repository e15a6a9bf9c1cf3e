// SPDX-License-Identifier: MIT
// Geometry, colours and sets as the program speaks of them. No Qt here: the pixel core uses these too.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <type_traits>

using TObject = class QObject;

struct TPoint {
  int X = 0;
  int Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int AX, int AY) : X(AX), Y(AY) {}
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

// Left and Top inside, Right and Bottom just outside.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr TRect() = default;
  constexpr TRect(int ALeft, int ATop, int ARight, int ABottom)
      : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }

  // The smallest rectangle holding both; an empty side does not count.
  constexpr TRect United(const TRect& R) const {
    if (R.IsEmpty()) return *this;
    if (IsEmpty()) return R;
    return {std::min(Left, R.Left), std::min(Top, R.Top), std::max(Right, R.Right), std::max(Bottom, R.Bottom)};
  }
  constexpr TRect Intersected(const TRect& R) const {
    TRect I{std::max(Left, R.Left), std::max(Top, R.Top), std::min(Right, R.Right), std::min(Bottom, R.Bottom)};
    return I.IsEmpty() ? TRect{} : I;
  }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// A 24-bit colour written $BBGGRR (red in the low byte), or a system colour when the top byte is $FF.
struct TColor {
  std::uint32_t Value = 0;
  constexpr TColor() = default;
  constexpr TColor(std::uint32_t AValue) : Value(AValue) {}
  constexpr int R() const { return Value & 0xFF; }
  constexpr int G() const { return (Value >> 8) & 0xFF; }
  constexpr int B() const { return (Value >> 16) & 0xFF; }
  static constexpr TColor FromRGB(int R, int G, int B) {
    return TColor(std::uint32_t(R & 0xFF) | std::uint32_t(G & 0xFF) << 8 | std::uint32_t(B & 0xFF) << 16);
  }
  friend constexpr bool operator==(const TColor&, const TColor&) = default;
  // The system colours, as a stored layout names them (TColor::clBtnFace).
  static const TColor clBtnFace, clWindowText;
};

inline constexpr TColor TColor::clBtnFace{0xFF00000F};
inline constexpr TColor TColor::clWindowText{0xFF000008};
inline constexpr TColor clBtnFace = TColor::clBtnFace;
inline constexpr TColor clWindowText = TColor::clWindowText;
inline constexpr TColor clWhite{0xFFFFFF};
inline constexpr TColor clBlack{0x000000};

// A set of enum values (at most 64 of them), as the layout and the program write them: `a | b`, `{}`.
template <class E>
  requires std::is_enum_v<E>
class TSet {
 public:
  constexpr TSet() = default;
  // The layout writes an empty set as 0.
  constexpr TSet(std::nullptr_t) {}
  constexpr TSet(E Value) : FBits(Bit(Value)) {}
  constexpr TSet(std::initializer_list<E> Values) {
    for (E V : Values) FBits |= Bit(V);
  }
  constexpr bool Contains(E Value) const { return (FBits & Bit(Value)) != 0; }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr TSet operator|(TSet Other) const { return FromBits(FBits | Other.FBits); }
  friend constexpr bool operator==(const TSet&, const TSet&) = default;

 private:
  static constexpr std::uint64_t Bit(E Value) { return std::uint64_t{1} << static_cast<unsigned>(Value); }
  static constexpr TSet FromBits(std::uint64_t Bits) {
    TSet S;
    S.FBits = Bits;
    return S;
  }
  std::uint64_t FBits = 0;
};

// Enums that are members of a set opt in here, so that `a | b` makes a TSet.
template <class E>
struct TIsSetMember : std::false_type {};

template <class E>
  requires TIsSetMember<E>::value
constexpr TSet<E> operator|(E A, E B) {
  return TSet<E>(A) | TSet<E>(B);
}

#define BRISVANE_SET_MEMBER(E) \
  template <>                  \
  struct TIsSetMember<E> : std::true_type {}

// Clamps a wide value into int without undefined behaviour.
constexpr int SaturateToInt(long double V) {
  if (!(V == V)) return 0;  // NaN
  if (V >= static_cast<long double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (V <= static_cast<long double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(V);
}
