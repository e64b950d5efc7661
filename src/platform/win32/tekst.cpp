/*
 * Converts between UTF-8 and UTF-16 with the system converters in two passes: the first call, with
 * no buffer, measures the result, and the second fills a string of exactly that size. Empty input,
 * input longer than an int can count, or a failed measure gives an empty string.
 */
#include "platform/win32/tekst.hpp"

#include <windows.h>

#include <climits>

namespace crewdesk::win32 {

std::wstring breed(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int lengte = static_cast<int>(utf8.size());
  const int nodig = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), lengte, nullptr, 0);
  if (nodig <= 0) return {};
  std::wstring uit(static_cast<std::size_t>(nodig), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), lengte, uit.data(), nodig);
  return uit;
}

std::string smal(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > INT_MAX) return {};
  const int lengte = static_cast<int>(utf16.size());
  const int nodig = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), lengte, nullptr, 0, nullptr, nullptr);
  if (nodig <= 0) return {};
  std::string uit(static_cast<std::size_t>(nodig), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), lengte, uit.data(), nodig, nullptr, nullptr);
  return uit;
}

std::wstring ingekort(std::wstring tekst, std::size_t eenheden) {
  if (tekst.size() <= eenheden) return tekst;
  std::size_t einde = eenheden;
  // A high surrogate as the last unit would lose its partner.
  if (einde > 0 && tekst[einde - 1] >= 0xD800 && tekst[einde - 1] <= 0xDBFF) --einde;
  tekst.resize(einde);
  return tekst;
}

}  // namespace crewdesk::win32
