// SPDX-License-Identifier: MIT
// What assistive technology (a screen reader, a magnifier) is told about the toolkit's controls:
// a form is a window; each other control registers its own interface by class name.
#pragma once

class QAccessibleInterface;
class QObject;

using TAccessibleMaker = QAccessibleInterface* (*)(QObject* Object);

// Idempotent; every control calls it, so the interfaces are in place before anything asks.
void InstallAccessibleFactory();
// Class name as in the meta-object (a subclass without its own entry gets its base's).
void RegisterAccessible(const char* ClassName, TAccessibleMaker Maker);
