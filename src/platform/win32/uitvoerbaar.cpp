#include <algorithm>
#include <cwctype>
#include <string>

#include "platform/win32/bureaublad.hpp"

namespace crewdesk::win32 {

namespace {

std::wstring kleine_letters(std::wstring tekst) {
  std::transform(tekst.begin(), tekst.end(), tekst.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return tekst;
}

}  // namespace

std::optional<bool> heeft_uitvoerbare_extensie(const std::filesystem::path& bestand) {
  std::wstring naam = bestand.filename().wstring();
  // Windows drops trailing dots and spaces from a name: "setup.exe. " is "setup.exe".
  while (!naam.empty() && (naam.back() == L'.' || naam.back() == L' ')) naam.pop_back();
  if (naam.empty()) return std::nullopt;
  const auto punt = naam.rfind(L'.');
  if (punt == std::wstring::npos) return false;
  const std::wstring extensie = kleine_letters(naam.substr(punt));

  // The system's default list always counts: a PATHEXT that leaves out
  // ".exe" does not make a program safe to open.
  std::wstring lijst = L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";
  wchar_t waarde[2048];
  const DWORD lengte = GetEnvironmentVariableW(L"PATHEXT", waarde, 2048);
  if (lengte > 0 && lengte < 2048) lijst += L";" + std::wstring(waarde, lengte);
  lijst = kleine_letters(lijst) + L";";
  std::size_t begin = 0;
  for (std::size_t eind = lijst.find(L';'); eind != std::wstring::npos; begin = eind + 1, eind = lijst.find(L';', begin)) {
    if (lijst.compare(begin, eind - begin, extensie) == 0) return true;
  }
  return false;
}

}  // namespace crewdesk::win32
