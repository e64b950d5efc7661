#include "platform/win32/sneltoetsen.hpp"

#include <string_view>

namespace crewdesk::win32 {

namespace {

// Virtual keys of the punctuation keys of a US layout, where the
// accelerator texts name them.
WORD leesteken(char c) {
  switch (c) {
    case '-': return VK_OEM_MINUS;
    case '=': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '.': return VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case ';': return VK_OEM_1;
    case '\'': return VK_OEM_7;
    case '[': return VK_OEM_4;
    case ']': return VK_OEM_6;
    case '\\': return VK_OEM_5;
    case '`': return VK_OEM_3;
    default: return 0;
  }
}

}  // namespace

std::vector<ACCEL> accelerators(const Sneltoets& toets, WORD opdracht) {
  BYTE soort = FVIRTKEY;
  if (toets.ctrl) soort |= FCONTROL;
  if (toets.shift) soort |= FSHIFT;
  if (toets.alt) soort |= FALT;
  std::vector<WORD> toetsen;
  const std::string_view t = toets.toets;
  if (t == "Plus") {
    // The key with '+' on it (shifted '=') and the number pad's plus; the
    // unshifted '=' too, as browsers take Ctrl+= for zooming in.
    toetsen = {VK_OEM_PLUS, VK_ADD};
  } else if (t.size() == 1 && ((t[0] >= 'A' && t[0] <= 'Z'))) {
    toetsen = {static_cast<WORD>(t[0])};
  } else if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') {
    toetsen = {static_cast<WORD>(t[0]), static_cast<WORD>(VK_NUMPAD0 + (t[0] - '0'))};
  } else if (t == "-") {
    toetsen = {VK_OEM_MINUS, VK_SUBTRACT};
  } else if (t.size() == 1 && leesteken(t[0]) != 0) {
    toetsen = {leesteken(t[0])};
  } else if (t.size() >= 2 && t.size() <= 3 && t[0] == 'F') {
    int nummer = 0;
    for (const char c : t.substr(1)) {
      if (c < '0' || c > '9') return {};
      nummer = nummer * 10 + (c - '0');
    }
    if (nummer < 1 || nummer > 24) return {};
    toetsen = {static_cast<WORD>(VK_F1 + nummer - 1)};
  }
  std::vector<ACCEL> uit;
  for (const WORD vk : toetsen) {
    uit.push_back(ACCEL{soort, vk, opdracht});
    // Ctrl+Plus is typed with Shift on most layouts; the accelerator answers
    // with and without it.
    if (t == "Plus" && vk == VK_OEM_PLUS && !toets.shift) {
      uit.push_back(ACCEL{static_cast<BYTE>(soort | FSHIFT), vk, opdracht});
    }
  }
  return uit;
}

std::wstring sneltoetstekst(const Sneltoets& toets) {
  std::wstring uit;
  if (toets.ctrl) uit += L"Ctrl+";
  if (toets.shift) uit += L"Shift+";
  if (toets.alt) uit += L"Alt+";
  if (toets.toets == "Plus") {
    uit += L"+";
  } else {
    for (const char c : toets.toets) uit.push_back(static_cast<wchar_t>(c));
  }
  return uit;
}

}  // namespace crewdesk::win32
