// SPDX-License-Identifier: MIT
#include "winapi/winapi.h"

#include "vcl/input.h"

// Answers for Ctrl and Alt from TInputState's modifiers with the sign bit alone; other key codes
// read as up.
SHORT GetKeyState(int nVirtKey) {
  const Qt::KeyboardModifiers Keys = TInputState::Modifiers();
  bool Down = false;
  if (nVirtKey == VK_CONTROL) Down = Keys.testFlag(Qt::ControlModifier);
  if (nVirtKey == VK_MENU) Down = Keys.testFlag(Qt::AltModifier);
  return Down ? SHORT(-0x8000) : SHORT(0);
}
