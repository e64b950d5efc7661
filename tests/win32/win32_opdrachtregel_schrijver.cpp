// A stand-in for an installer: writes the command line it was started with
// (UTF-8) into the file named by CREWDESK_PROEF_UITVOER, then ends.
#include <windows.h>

#include <string>

#include "platform/win32/tekst.hpp"

int main() {
  wchar_t pad[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"CREWDESK_PROEF_UITVOER", pad, MAX_PATH) == 0) return 2;
  const std::string regel = crewdesk::win32::smal(GetCommandLineW());
  HANDLE bestand = CreateFileW(pad, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (bestand == INVALID_HANDLE_VALUE) return 3;
  DWORD geschreven = 0;
  WriteFile(bestand, regel.data(), static_cast<DWORD>(regel.size()), &geschreven, nullptr);
  CloseHandle(bestand);
  return 0;
}
