// Keyboard mapping: Qt's key events turned into Windows' key messages
// (virtual key, scan code and flags) and the characters a key types in
// code page 1251.

#include <QGuiApplication>
#include <QKeyEvent>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/detail/Layer.h"

namespace {

// Keys by their position on the keyboard (evdev codes), so that shortcuts
// work whatever the layout.
Word VkFromEvdev(quint32 code) {
  // Indexed by the evdev code itself, so the order of entries is the mapping: 16 is 'Q', 44 is
  // 'Z', and the last entry is 53. An entry added or dropped in the middle would shift every key
  // after it.
  static const Word table[] = {
      0, VK_ESCAPE, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS,
      VK_BACK, VK_TAB, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6,
      VK_RETURN, VK_CONTROL, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7,
      VK_OEM_3, VK_SHIFT, VK_OEM_5, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA,
      VK_OEM_PERIOD, VK_OEM_2};
  if (code < sizeof(table) / sizeof(table[0])) return table[code];
  if (code == 86) return VK_OEM_102;
  return 0;
}

// A Cyrillic letter on the standard Russian layout and the key it lies on.
Word VkFromCyrillic(char32_t upper) {
  // The two arrays run in parallel: the letter at index 23, Я, lies on the key at index 23, 'Z'.
  // Only upper-case letters are listed, so the caller must convert first.
  static const char32_t letters[] = U"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
  static const Word keys[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4,
                              VK_OEM_6, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1,
                              VK_OEM_7, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA,
                              VK_OEM_PERIOD, VK_OEM_3};
  // Bounded by keys, which leaves out the terminating 0 of letters.
  for (size_t i = 0; i < sizeof(keys) / sizeof(keys[0]); ++i)
    if (letters[i] == upper) return keys[i];
  return 0;
}

// Translates Qt's key to a virtual key, 0 when it has none. Qt reports the character a key gives,
// so shifted symbols are led back to their key on the US keyboard: '!' to '1', '?' to VK_OEM_2.
// The keypad modifier picks between keys that give the same character.
Word VkFromQtKey(int key, Qt::KeyboardModifiers mods) {
  bool keypad = mods & Qt::KeypadModifier;
  // Qt's codes for digits and letters equal the virtual keys, so outside the keypad they pass
  // unchanged; a keypad 5 becomes VK_NUMPAD0 + 5.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Asterisk: return keypad ? Word(VK_MULTIPLY) : Word('8');
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
  }
  // Qt gives Cyrillic letters as their Unicode values. A letter missing from the Russian table
  // answers 0, which lets KeyMessageFromQt fall back on the key's position.
  if (key >= 0x400 && key <= 0x4FF) return VkFromCyrillic(QChar(key).toUpper().unicode());
  return 0;
}

// True for keys whose character depends on the layout: digits, letters and punctuation.
// KeyMessageFromQt replaces just these by position; Enter, arrows or function keys stay as Qt
// named them.
bool LayoutDependent(Word vk) {
  return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= VK_OEM_1 && vk <= VK_OEM_3) ||
         (vk >= VK_OEM_4 && vk <= VK_OEM_7) || vk == VK_OEM_102;
}

// Finds a scan code for events that bring none of their own. The main block is searched backwards
// through VkFromEvdev, whose codes there equal the scan codes; the rest is listed by hand. The
// extended bit is not part of the answer: VK_HOME and VK_NUMPAD7 both give 0x47.
Word ScanFromVk(Word vk) {
  for (quint32 c = 1; c < 87; ++c)
    if (VkFromEvdev(c) == vk) return static_cast<Word>(c);
  switch (vk) {
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_UP: return 0x48;
    case VK_DOWN: return 0x50;
    case VK_HOME: return 0x47;
    case VK_END: return 0x4F;
    case VK_PRIOR: return 0x49;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    case VK_SPACE: return 0x39;
    case VK_MENU: return 0x38;
  }
  if (vk >= VK_F1 && vk <= VK_F10) return static_cast<Word>(0x3B + vk - VK_F1);
  // The keypad's own keys.
  static const Word pad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return pad[vk - VK_NUMPAD0];
  switch (vk) {
    case VK_MULTIPLY: return 0x37;
    case VK_SUBTRACT: return 0x4A;
    case VK_ADD: return 0x4E;
    case VK_DECIMAL: return 0x53;
    case VK_DIVIDE: return 0x35;
    case VK_CLEAR: return 0x4C;
  }
  return 0;
}

// The range from VK_PRIOR to VK_DOWN covers Page Up, Page Down, End, Home and the four arrows. It
// holds for keys outside the keypad; the caller decides keypad keys separately.
bool Extended(Word vk) {
  return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE ||
         vk == VK_NUMLOCK;
}

// Text of a key press as 1251 bytes, with the control characters Windows
// produces.
AnsiString KeyText(Word vk, const QString& text, Qt::KeyboardModifiers mods) {
  bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  // These keys are settled before the text is looked at, because their character depends on the
  // key and Ctrl alone.
  if (vk == VK_BACK) return ctrl ? AnsiString(1, '\x7F') : AnsiString(1, '\b');
  if (vk == VK_RETURN) return ctrl ? AnsiString(1, '\n') : AnsiString(1, '\r');
  if (vk == VK_ESCAPE) return AnsiString(1, '\x1B');
  if (vk == VK_TAB) return ctrl ? AnsiString() : AnsiString(1, '\t');
  // Ctrl with a letter gives its place in the alphabet: Ctrl+A is 1, Ctrl+Z is 26. Other Ctrl
  // combinations except the three below type nothing. Ctrl with Alt goes on to the typed text,
  // since AltGr can arrive that way.
  if (ctrl && !alt) {
    if (vk >= 'A' && vk <= 'Z') return AnsiString(1, static_cast<char>(vk - 'A' + 1));
    if (vk == VK_OEM_4) return AnsiString(1, '\x1B');
    if (vk == VK_OEM_5) return AnsiString(1, '\x1C');
    if (vk == VK_OEM_6) return AnsiString(1, '\x1D');
    return {};
  }
  // A character outside 1251 is kept as its name escape, for the window
  // that holds names; TranslateMessage gives other windows "?" for it. Only
  // whole characters go into the 7 bytes a key message carries.
  std::u16string typed;
  for (QChar c : text)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F) typed.push_back(c.unicode());
  const AnsiString all = WideToName(typed);
  size_t keep = 0;
  // An escape takes 7 bytes and any other character 1. One escape alone just fits; a plain letter
  // followed by an escape would need 8, so only the letter is kept.
  for (size_t i = 0; i < all.size();) {
    char32_t cp;
    const size_t next = i + (ReadNameEscape(all, i, cp) ? 7 : 1);
    if (next > 7) break;
    keep = i = next;
  }
  return all.substr(0, keep);
}

// Packs the length into the lowest byte and up to 7 characters above it: "ab" becomes 0x626102.
// The cast to unsigned char matters for bytes from 0x80 up, whose sign would otherwise spill over
// the higher characters.
std::uint64_t PackText(const AnsiString& s) {
  const std::uint64_t n = std::min<std::uint64_t>(s.size(), 7);
  std::uint64_t v = n;
  for (size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i])) << (8 * (i + 1));
  return v;
}
// The inverse of PackText. The bound of 7 keeps the shift within 64 bits whatever the length byte
// says; 0 gives an empty string.
AnsiString UnpackText(std::uint64_t v) {
  AnsiString s;
  int n = static_cast<int>(v & 0xFF);
  for (int i = 0; i < n && i < 7; ++i) s += static_cast<char>((v >> (8 * (i + 1))) & 0xFF);
  return s;
}

}  // namespace

namespace layer {

// Fills message, wParam and lParam, and for a press the packed text; the other fields of msg stay
// the caller's. False means the event has no key message, and msg is then untouched.
bool KeyMessageFromQt(const QKeyEvent* k, MSG& msg) {
  Word vk = VkFromQtKey(k->key(), k->modifiers());
  // A key of a non-Latin layout (Cyrillic and the rest) is the key at its
  // place on the keyboard, as Windows has it, so that Ctrl+Z, Ctrl+C ...
  // keep working; a Latin layout keeps its own letters. X11 and Wayland
  // report evdev codes + 8.
  if (k->nativeScanCode() > 8 && QGuiApplication::platformName() != QLatin1String("windows")) {
    Word phys = VkFromEvdev(k->nativeScanCode() - 8);
    bool latin = k->key() < 0x80 && k->key() >= 0x20;
    // On a French layout é has no virtual key, so its position gives '2', while the A on the US
    // keyboard's Q key is Latin and stays 'A'.
    if (phys && (vk == 0 || (LayoutDependent(vk) && !latin))) vk = phys;
  }
  if (vk == 0) {
    // Text without a known key still arrives as characters.
    if (k->type() != QEvent::KeyPress || k->text().isEmpty()) return false;
  }
  bool up = k->type() == QEvent::KeyRelease;
  // Ctrl+Alt is left out so that characters typed with AltGr do not turn into system key messages.
  bool alt = (k->modifiers() & Qt::AltModifier) && !(k->modifiers() & Qt::ControlModifier);
  msg.message = alt || vk == VK_MENU || vk == VK_F10 ? UINT(up ? WM_SYSKEYUP : WM_SYSKEYDOWN)
                                                     : UINT(up ? WM_KEYUP : WM_KEYDOWN);
  if (vk == VK_MENU && up) msg.message = WM_SYSKEYUP;
  msg.wParam = vk;
  Word scan = k->nativeScanCode() > 8 ? static_cast<Word>(k->nativeScanCode() - 8) : ScanFromVk(vk);
  // The low word is a repeat count of 1 and bits 16-23 hold the scan code: pressing A, scan code
  // 0x1E, starts as 0x001E0001.
  LPARAM l = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  // The keypad's navigation keys (Num Lock off) share their scan codes with
  // the grey keys, which alone are extended.
  const bool keypad = k->modifiers() & Qt::KeypadModifier;
  if (keypad ? (vk == VK_DIVIDE || vk == VK_RETURN || vk == VK_NUMLOCK) : Extended(vk)) l |= 1 << 24;
  if (k->modifiers() & Qt::AltModifier) l |= 1 << 29;
  // Bit 30 says the key was already down, true of a release and of an auto-repeated press; bit 31
  // marks the release.
  if (up) l |= (1L << 30) | (1L << 31);
  else if (k->isAutoRepeat()) l |= 1L << 30;
  msg.lParam = l;
  if (!up) msg.lPrivate = PackText(KeyText(vk, k->text(), k->modifiers()));
  return true;
}

// Meaningful only for a press that KeyMessageFromQt filled, since it reads the packed form from
// lPrivate.
AnsiString KeyMessageText(const MSG& msg) { return UnpackText(msg.lPrivate); }

// Splits text into the character messages to send, in order, as pairs of message and wParam. An
// escape becomes one message: WM_UNICHAR with the code point if charMsg is WM_CHAR and the target
// holds names, else charMsg with '?'.
std::vector<std::pair<UINT, WPARAM>> TypedChars(HWND target, std::string_view text, UINT charMsg) {
  const bool names = charMsg == WM_CHAR && EditHoldsNames(target);
  std::vector<std::pair<UINT, WPARAM>> out;
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    if (ReadNameEscape(text, i, cp)) {
      out.emplace_back(names ? UINT{WM_UNICHAR} : charMsg, names ? WPARAM{cp} : WPARAM{'?'});
      i += 7;
    } else {
      // Through unsigned char, so that a 1251 byte such as 0xFF arrives as 255 and not as a huge
      // sign-extended value.
      out.emplace_back(charMsg, static_cast<unsigned char>(text[i++]));
    }
  }
  return out;
}

}  // namespace layer
