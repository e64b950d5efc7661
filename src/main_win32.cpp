// Pelmora Crewdesk: the desktop client's entry point on Windows.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/opstart.hpp"
#include "platform/win32/tekst.hpp"
#include "platform/win32/win32_platform.hpp"

namespace {

// The program's own arguments in UTF-8, without the program's name. The
// command line is read whole and split the way Windows programs split it,
// so that an argument with spaces or quotes reaches an installer unchanged.
std::vector<std::string> argumenten() {
  std::vector<std::string> uit;
  int aantal = 0;
  LPWSTR* lijst = CommandLineToArgvW(GetCommandLineW(), &aantal);
  if (lijst == nullptr) return uit;
  for (int i = 1; i < aantal; ++i) uit.push_back(crewdesk::win32::smal(lijst[i]));
  LocalFree(static_cast<HLOCAL>(lijst));
  return uit;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  crewdesk::win32::Win32Platform platform;
  // The program has no options of its own; its arguments only travel on to
  // an installer, so that the new version starts the way this one did.
  const int code = crewdesk::opstarten(platform, argumenten());
  // A fatal message went to stderr: a GUI program has no console, but a
  // caller that captures the stream (or Wine's terminal) still sees it.
  std::fflush(nullptr);
  // Worker threads may still wait on the network; the process ends here
  // without unwinding them.
  std::_Exit(code);
}
