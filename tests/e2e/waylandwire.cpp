// SPDX-License-Identifier: MIT
#include "waylandwire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// Speaks to a Wayland compositor over its Unix socket by packing and parsing 32-bit words
// directly. The constructor connects, asks for the registry and runs RoundTrip, which collects the
// globals that AddPointer later binds. Send packs the outgoing requests, while RoundTrip is the
// one place that reads, so errors the compositor reports surface there. FError is never cleared:
// after a first failure every later RoundTrip returns false. MoveTo and Button need an earlier
// AddPointer, since they address the object number it stores in FPointer.
constexpr std::uint32_t Display = 1, Registry = 2;
constexpr std::uint32_t BtnLeft = 0x110;  // linux/input-event-codes.h

// A string argument: its length with the terminating zero, then its bytes padded to 4.
void PutString(std::vector<std::uint32_t>& Args, const std::string& S) {
  // For "wl_seat" the length word is 8 and the 7 letters plus the zero fill two words. An 8-letter
  // string needs 12 bytes, because the zero starts a third word.
  Args.push_back(std::uint32_t(S.size() + 1));
  std::string Padded = S;
  Padded.resize((S.size() + 4) / 4 * 4, '\0');
  for (std::size_t At = 0; At < Padded.size(); At += 4) {
    std::uint32_t Word;
    std::memcpy(&Word, Padded.data() + At, 4);
    Args.push_back(Word);
  }
}

}  // namespace

// On failure the object still exists, with FError set and FGlobals empty. A socket that was opened
// but not connected stays in FFd for the destructor to close.
TWaylandWire::TWaylandWire(const std::string& Path) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (Path.size() >= sizeof Address.sun_path) {
    FError = "socket path too long";
    return;
  }
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  FFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FFd < 0 || connect(FFd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0) {
    FError = "cannot connect to " + Path;
    return;
  }
  Send(Display, 1, {Registry});  // wl_display.get_registry
  // The client numbers its own objects, so counting goes on after the registry: the first sync
  // callback gets 3.
  FNextId = Registry + 1;
  RoundTrip();
}

TWaylandWire::~TWaylandWire() {
  if (FFd >= 0) close(FFd);
}

bool TWaylandWire::Offers(const std::string& Interface) const {
  for (const TGlobal& G : FGlobals)
    if (G.Interface == Interface) return true;
  return false;
}

// The size in the upper half of the second word counts the 8 header bytes too: one argument gives
// 12 << 16 | opcode.
void TWaylandWire::Send(std::uint32_t Object, std::uint16_t Opcode, const std::vector<std::uint32_t>& Args) {
  if (FFd < 0) return;
  std::vector<std::uint32_t> Message{Object, std::uint32_t((8 + 4 * Args.size()) << 16 | Opcode)};
  Message.insert(Message.end(), Args.begin(), Args.end());
  const std::size_t Bytes = Message.size() * 4;
  if (write(FFd, Message.data(), Bytes) != ssize_t(Bytes)) FError = "the compositor hung up";
}

// The compositor handles requests in order, so the answer to a sync sent last shows that it has
// dealt with all the earlier ones. Events arriving before that answer are handled on the way.
bool TWaylandWire::RoundTrip() {
  if (FFd < 0 || !FError.empty()) return false;
  const std::uint32_t Callback = FNextId++;
  Send(Display, 0, {Callback});  // wl_display.sync
  std::string In;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (FError.empty() && std::chrono::steady_clock::now() < Deadline) {
    pollfd P{FFd, POLLIN, 0};
    // The short wait lets the loop look at the deadline about every 50 ms even when nothing
    // arrives.
    if (poll(&P, 1, 50) <= 0) continue;
    char Buffer[4096];
    const ssize_t N = read(FFd, Buffer, sizeof Buffer);
    if (N <= 0) {
      FError = "the compositor hung up";
      break;
    }
    In.append(Buffer, std::size_t(N));
    // Each message: object, size << 16 | opcode, then its arguments.
    while (In.size() >= 8) {
      std::uint32_t Head[2];
      std::memcpy(Head, In.data(), 8);
      const std::size_t Size = Head[1] >> 16;
      const std::uint16_t Opcode = Head[1] & 0xFFFF;
      // A message cut off by the end of a read stays in In until the next read brings the rest.
      if (Size < 8 || In.size() < Size) break;
      const auto Word = [&](std::size_t At) {
        std::uint32_t W = 0;
        // An argument beyond the message's own size reads as 0, never as bytes of the next
        // message.
        if (At + 4 <= Size) std::memcpy(&W, In.data() + At, 4);
        return W;
      };
      const auto String = [&](std::size_t At) {
        const std::uint32_t Length = Word(At);
        return Length > 0 && At + 4 + Length <= Size ? In.substr(At + 4, Length - 1) : std::string();
      };
      if (Head[0] == Registry && Opcode == 0) {  // wl_registry.global: name, interface, version
        const std::string Interface = String(12);
        // The version follows the padded string: with "wl_seat" the text starts at byte 16 and
        // takes 8, so the version is at 24.
        FGlobals.push_back({Word(8), Interface, Word(12 + 4 + (Interface.size() + 4) / 4 * 4)});
      } else if (Head[0] == Display && Opcode == 0) {  // wl_display.error: object, code, message
        FError = "protocol error " + std::to_string(Word(12)) + " on object " + std::to_string(Word(8)) + ": " +
                 String(16);
      } else if (Head[0] == Callback && Opcode == 0) {  // wl_callback.done
        // An error read before this answer, even in the same buffer, still makes the result false.
        return FError.empty();
      }
      In.erase(0, Size);
    }
  }
  if (FError.empty()) FError = "the compositor did not answer";
  return false;
}

bool TWaylandWire::AddPointer() {
  // Both point into FGlobals, so they are used up before the RoundTrip below, where a new global
  // could move the elements.
  const TGlobal *Seat = nullptr, *Manager = nullptr;
  for (const TGlobal& G : FGlobals) {
    if (G.Interface == "wl_seat" && !Seat) Seat = &G;
    if (G.Interface == "zwlr_virtual_pointer_manager_v1") Manager = &G;
  }
  if (!Seat || !Manager) {
    FError = Seat ? "the compositor offers no virtual pointer" : "the compositor has no seat";
    return false;
  }
  // wl_registry.bind: name, then the new id's interface, version and number.
  const auto Bind = [&](const TGlobal& G) {
    std::vector<std::uint32_t> Args{G.Name};
    PutString(Args, G.Interface);
    Args.push_back(1);
    // Right after the constructor the seat becomes 4, the manager 5 and the pointer 6.
    const std::uint32_t Id = FNextId++;
    Args.push_back(Id);
    Send(Registry, 0, Args);
    return Id;
  };
  const std::uint32_t SeatId = Bind(*Seat);
  const std::uint32_t ManagerId = Bind(*Manager);
  FPointer = FNextId++;
  Send(ManagerId, 0, {SeatId, FPointer});  // create_virtual_pointer(seat, id)
  return RoundTrip();
}

std::uint32_t TWaylandWire::Now() const {
  using namespace std::chrono;
  // The cut to 32 bits makes the value wrap after about 49.7 days, so only differences between
  // times mean anything.
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool TWaylandWire::MoveTo(std::uint32_t X, std::uint32_t Y, std::uint32_t XExtent, std::uint32_t YExtent) {
  if (!FPointer) return false;
  Send(FPointer, 1, {Now(), X, Y, XExtent, YExtent});  // motion_absolute
  // The frame closes the group of pointer events that belong together, here the single motion.
  Send(FPointer, 4, {});                               // frame
  return RoundTrip();
}

bool TWaylandWire::Button(bool Pressed) {
  if (!FPointer) return false;
  Send(FPointer, 2, {Now(), BtnLeft, Pressed ? 1u : 0u});  // button
  Send(FPointer, 4, {});                                   // frame
  return RoundTrip();
}
