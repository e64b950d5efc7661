#include "platform/win32/bureaublad.hpp"
#include "platform/win32/tekst.hpp"

namespace crewdesk::win32 {

std::optional<std::wstring> opdrachtregel_van(const platform::Startopdracht& opdracht) {
  const std::wstring programma = opdracht.programma.wstring();
  // A program is named by its full path, never left to the search path; a
  // quote cannot be part of a Windows path and could not be quoted.
  if (programma.empty() || !opdracht.programma.is_absolute() || programma.find(L'"') != std::wstring::npos) {
    return std::nullopt;
  }
  std::wstring regel = L"\"" + programma + L"\"";
  // The parameters are already quoted for their reader (NSIS, msiexec):
  // passed on exactly, never quoted again.
  if (!opdracht.windows_opdrachtregel.empty()) regel += L" " + breed(opdracht.windows_opdrachtregel);
  // CreateProcessW takes at most 32767 characters.
  if (regel.size() >= 32767) return std::nullopt;
  return regel;
}

bool start_losgekoppeld(const platform::Startopdracht& opdracht) {
  auto regel = opdrachtregel_van(opdracht);
  if (!regel) return false;
  const std::wstring programma = opdracht.programma.wstring();
  STARTUPINFOW start{};
  start.cb = sizeof(start);
  PROCESS_INFORMATION proces{};
  // No console, a process group of its own and no inherited handles: the
  // installer outlives this process, which ends right after.
  if (CreateProcessW(programma.c_str(), regel->data(), nullptr, nullptr, FALSE,
                     DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &start,
                     &proces) == 0) {
    return false;
  }
  CloseHandle(proces.hThread);
  CloseHandle(proces.hProcess);
  return true;
}

}  // namespace crewdesk::win32
