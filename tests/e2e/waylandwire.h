// SPDX-License-Identifier: MIT
// A Wayland client that speaks the protocol's wire format itself, without libwayland: what the
// compositor offers (its globals), and a pointer of its own through the compositor's virtual-
// pointer protocol, which the compositor treats as a mouse plugged in (it moves the cursor and
// sends the window under it the pointer's events, as for a real one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TWaylandWire {
 public:
  struct TGlobal {
    std::uint32_t Name;
    std::string Interface;
    std::uint32_t Version;
  };

  // Connects to the socket at Path and reads the globals; Error() says why not.
  explicit TWaylandWire(const std::string& Path);
  ~TWaylandWire();
  TWaylandWire(const TWaylandWire&) = delete;
  TWaylandWire& operator=(const TWaylandWire&) = delete;

  const std::string& Error() const { return FError; }
  const std::vector<TGlobal>& Globals() const { return FGlobals; }
  bool Offers(const std::string& Interface) const;

  // A pointer device of this client's on the compositor's seat; false (and Error()) if the
  // compositor has no virtual-pointer protocol or no seat.
  bool AddPointer();
  // The pointer to X / XExtent across and Y / YExtent down the compositor's whole layout: in its
  // device pixels when the extent is the output's size in them, in tenths of them at ten times that.
  bool MoveTo(std::uint32_t X, std::uint32_t Y, std::uint32_t XExtent, std::uint32_t YExtent);
  bool Button(bool Pressed);  // the left button
  // Waits until the compositor has handled every request sent so far; false if it reported an
  // error or hung up.
  bool RoundTrip();

 private:
  void Send(std::uint32_t Object, std::uint16_t Opcode, const std::vector<std::uint32_t>& Args);
  std::uint32_t Now() const;
  int FFd = -1;
  std::string FError;
  std::vector<TGlobal> FGlobals;
  std::uint32_t FNextId = 2;
  std::uint32_t FPointer = 0;
};
