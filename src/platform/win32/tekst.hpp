// UTF-8 (the interface's strings) to UTF-16 (the W functions) and back.
// Invalid input never fails a call: an unpaired surrogate or a bad byte
// becomes U+FFFD, as the system's own converters do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace crewdesk::win32 {

std::wstring breed(std::string_view utf8);
std::string smal(std::wstring_view utf16);

// At most `eenheden` UTF-16 units of `tekst`, never ending inside a
// surrogate pair: for the fixed-size text fields of the shell (tooltips,
// balloon titles), which cut wherever their limit falls.
std::wstring ingekort(std::wstring tekst, std::size_t eenheden);

// Copies `tekst` into a fixed field of `capaciteit` units, terminator
// included, shortened safely when it is too long.
template <std::size_t N>
void kopieer_naar_veld(wchar_t (&veld)[N], std::wstring_view tekst) {
  const std::wstring kort = ingekort(std::wstring(tekst), N - 1);
  kort.copy(veld, kort.size());
  veld[kort.size()] = L'\0';
}

}  // namespace crewdesk::win32
