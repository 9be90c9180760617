#pragma once
// Lock keys of the keyboard. On X11 the lock state is read and written through the XKB
// extension; without X (or without XKB) Num Lock reads as off and switching does nothing.
#include <QtGlobal>

// The X modifier bit that Num Lock sets (usually Mod2); 0 without X or when no modifier
// holds the Num Lock key.
quint16 NumLockModifierMask();

bool NumLockOn();

// When Num Lock is on, switches it off. True when it was switched off.
bool SwitchNumLockOff();
