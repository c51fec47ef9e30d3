#pragma once
// The stored 16-bit key combinations of the hot keys ([HotKeys] "HotKey1".."HotKey4")
// and what they mean here: one table maps each virtual key code to its Qt key and to
// the X11 key symbol that is grabbed for it.
#include <QKeyCombination>
#include <cstdint>

// Modifier bits of the stored form; the low byte is the virtual key code.
constexpr int32_t HotKeyShift = 0x2000;
constexpr int32_t HotKeyCtrl = 0x4000;
constexpr int32_t HotKeyAlt = 0x8000;

// The Qt combination of a stored value; an empty combination (Qt::Key_unknown) for 0
// or a key code the table does not know.
QKeyCombination HotKeyToQt(int32_t value);
// The stored value of a Qt combination; 0 when its key has no virtual key code.
// Meta and other modifiers have no bit and are dropped.
int32_t HotKeyFromQt(QKeyCombination combination);
// The X11 key symbol of a stored value's key, or 0.
uint32_t HotKeyKeySym(int32_t value);
// Every virtual key code the table knows (for tests).
int HotKeyTableSize();
int32_t HotKeyTableCode(int index);
