/*
 * Translates between the stored hot-key value, whose low byte is a virtual key code and whose
 * upper bits are HotKeyShift, HotKeyCtrl and HotKeyAlt, and Qt key combinations and X11 key
 * symbols. Every direction goes through one table of rows, built once on first use. ByVk finds a
 * row by its code, while HotKeyFromQt searches by Qt key and prefers a row whose keypad flag
 * matches. A code the table lacks gives 0 or Qt::Key_unknown.
 */
#include "ui/options/HotKeyMap.h"

#include <array>
#include <vector>

namespace {
// Some Qt keys have two rows, one of them marked Keypad (the digits, Minus, Period, Slash), while
// each Vk occurs in one row only, so a lookup by code has a single answer.
struct TKeyRow {
  int32_t Vk;       // virtual key code of the stored form
  int QtKey;        // Qt::Key
  bool Keypad;      // the Qt key carries the keypad modifier
  uint32_t KeySym;  // X11 key symbol
};

std::vector<TKeyRow> BuildTable() {
  std::vector<TKeyRow> t;
  // Groups are appended in order: letters A to Z, digits, F1 to F24, then the keypad digits, whose
  // Qt keys repeat the digits' and differ only by Keypad.
  for (int i = 0; i < 26; ++i) t.push_back({0x41 + i, Qt::Key_A + i, false, 0x61u + i});  // a..z
  for (int i = 0; i < 10; ++i) t.push_back({0x30 + i, Qt::Key_0 + i, false, 0x30u + i});
  for (int i = 0; i < 24; ++i) t.push_back({0x70 + i, Qt::Key_F1 + i, false, 0xffbeu + i});
  for (int i = 0; i < 10; ++i) t.push_back({0x60 + i, Qt::Key_0 + i, true, 0xffb0u + i});  // keypad digits
  const TKeyRow rest[] = {
      {0x08, Qt::Key_Backspace, false, 0xff08},  {0x09, Qt::Key_Tab, false, 0xff09},
      {0x0D, Qt::Key_Return, false, 0xff0d},     {0x13, Qt::Key_Pause, false, 0xff13},
      {0x1B, Qt::Key_Escape, false, 0xff1b},     {0x20, Qt::Key_Space, false, 0x20},
      {0x21, Qt::Key_PageUp, false, 0xff55},     {0x22, Qt::Key_PageDown, false, 0xff56},
      {0x23, Qt::Key_End, false, 0xff57},        {0x24, Qt::Key_Home, false, 0xff50},
      {0x25, Qt::Key_Left, false, 0xff51},       {0x26, Qt::Key_Up, false, 0xff52},
      {0x27, Qt::Key_Right, false, 0xff53},      {0x28, Qt::Key_Down, false, 0xff54},
      {0x2C, Qt::Key_Print, false, 0xff61},      {0x2D, Qt::Key_Insert, false, 0xff63},
      {0x2E, Qt::Key_Delete, false, 0xffff},     {0x6A, Qt::Key_Asterisk, true, 0xffaa},
      {0x6B, Qt::Key_Plus, true, 0xffab},        {0x6D, Qt::Key_Minus, true, 0xffad},
      {0x6E, Qt::Key_Period, true, 0xffae},      {0x6F, Qt::Key_Slash, true, 0xffaf},
      {0x91, Qt::Key_ScrollLock, false, 0xff14}, {0xBA, Qt::Key_Semicolon, false, 0x3b},
      {0xBB, Qt::Key_Equal, false, 0x3d},        {0xBC, Qt::Key_Comma, false, 0x2c},
      {0xBD, Qt::Key_Minus, false, 0x2d},        {0xBE, Qt::Key_Period, false, 0x2e},
      {0xBF, Qt::Key_Slash, false, 0x2f},        {0xC0, Qt::Key_QuoteLeft, false, 0x60},
      {0xDB, Qt::Key_BracketLeft, false, 0x5b},  {0xDC, Qt::Key_Backslash, false, 0x5c},
      {0xDD, Qt::Key_BracketRight, false, 0x5d}, {0xDE, Qt::Key_Apostrophe, false, 0x27},
  };
  t.insert(t.end(), std::begin(rest), std::end(rest));
  return t;
}

const std::vector<TKeyRow>& Table() {
  static const std::vector<TKeyRow> table = BuildTable();
  return table;
}

const TKeyRow* ByVk(int32_t vk) {
  for (const TKeyRow& r : Table())
    if (r.Vk == vk) return &r;
  return nullptr;
}
}  // namespace

QKeyCombination HotKeyToQt(int32_t value) {
  // Only the low byte picks the key; a value with modifier bits but code 0 finds no row and gives
  // Key_unknown.
  const TKeyRow* row = ByVk(value & 0xFF);
  if (value == 0 || !row) return QKeyCombination(Qt::Key_unknown);
  Qt::KeyboardModifiers mods;
  if (value & HotKeyShift) mods |= Qt::ShiftModifier;
  if (value & HotKeyCtrl) mods |= Qt::ControlModifier;
  if (value & HotKeyAlt) mods |= Qt::AltModifier;
  // Keypad rows get KeypadModifier back: stored 0x65 gives Qt::Key_5 with the keypad modifier,
  // which HotKeyFromQt maps back to 0x65.
  if (row->Keypad) mods |= Qt::KeypadModifier;
  return QKeyCombination(mods, static_cast<Qt::Key>(row->QtKey));
}

int32_t HotKeyFromQt(QKeyCombination combination) {
  const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
  const bool keypad = mods & Qt::KeypadModifier;
  int key = combination.key();
  // Backtab is what Shift+Tab reports.
  if (key == Qt::Key_Backtab) key = Qt::Key_Tab;
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  const TKeyRow* found = nullptr;
  // An exact keypad match ends the search; otherwise the first row with the key is kept. Key_Enter
  // on the keypad becomes Key_Return, finds only the main row and stores its code; Key_Asterisk
  // without the keypad modifier finds only the keypad row.
  for (const TKeyRow& r : Table()) {
    if (r.QtKey != key) continue;
    if (r.Keypad == keypad) {
      found = &r;
      break;
    }
    if (!found) found = &r;  // a keypad key without its own row: the main key
  }
  if (!found) return 0;
  // Example: Ctrl+Shift+F2 finds the row Qt::Key_F1 + 1 with code 0x71, and the result is 0x71 |
  // 0x2000 | 0x4000 = 0x6071.
  int32_t value = found->Vk;
  if (mods & Qt::ShiftModifier) value |= HotKeyShift;
  if (mods & Qt::ControlModifier) value |= HotKeyCtrl;
  if (mods & Qt::AltModifier) value |= HotKeyAlt;
  return value;
}

uint32_t HotKeyKeySym(int32_t value) {
  const TKeyRow* row = ByVk(value & 0xFF);
  return row ? row->KeySym : 0;
}

int HotKeyTableSize() { return static_cast<int>(Table().size()); }
// at() throws std::out_of_range for an index outside 0 to HotKeyTableSize() - 1.
int32_t HotKeyTableCode(int index) { return Table().at(index).Vk; }
