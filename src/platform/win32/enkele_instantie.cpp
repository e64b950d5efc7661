#include "platform/win32/enkele_instantie.hpp"

#include <chrono>
#include <thread>

#include "platform/win32/tekst.hpp"

namespace crewdesk::win32 {

namespace {

// How long a second start waits for a first one that is still starting.
constexpr auto wachttijd = std::chrono::seconds(5);
constexpr auto stap = std::chrono::milliseconds(50);

// The forwarded text: the command line, a NUL, the working folder. The
// receiver only needs to know that a start happened; the text travels so a
// later version can use it.
std::wstring bericht() {
  std::wstring tekst = GetCommandLineW();
  tekst.push_back(L'\0');
  wchar_t map[MAX_PATH + 1] = {};
  const DWORD lengte = GetCurrentDirectoryW(MAX_PATH + 1, map);
  if (lengte > 0 && lengte <= MAX_PATH) tekst.append(map, lengte);
  return tekst;
}

}  // namespace

Instantie neem_instantie(const std::wstring& app_id, const std::wstring& klasse, const std::wstring& titel) {
  // Backslashes would name another namespace; the id is reverse-domain text.
  for (const wchar_t c : app_id) {
    if (c == L'\\') return InstantieFout{"the application id cannot name a mutex: " + smal(app_id)};
  }
  const std::wstring naam = L"Local\\" + app_id;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, naam.c_str());
  const DWORD fout = GetLastError();
  if (mutex == nullptr) {
    return InstantieFout{"the single-instance mutex could not be made (error " + std::to_string(fout) + ")"};
  }
  if (fout != ERROR_ALREADY_EXISTS) return EersteInstantie{mutex};
  CloseHandle(mutex);

  const std::wstring tekst = bericht();
  COPYDATASTRUCT gegevens{};
  gegevens.dwData = doorgestuurde_start;
  gegevens.cbData = static_cast<DWORD>(tekst.size() * sizeof(wchar_t));
  gegevens.lpData = const_cast<wchar_t*>(tekst.data());
  const auto einde = std::chrono::steady_clock::now() + wachttijd;
  while (true) {
    if (HWND eerste = FindWindowW(klasse.c_str(), titel.c_str()); eerste != nullptr) {
      DWORD_PTR antwoord = 0;
      if (SendMessageTimeoutW(eerste, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&gegevens), SMTO_ABORTIFHUNG,
                              5000, &antwoord) != 0 &&
          antwoord == TRUE) {
        return TweedeInstantie{};
      }
    }
    if (std::chrono::steady_clock::now() >= einde) break;
    std::this_thread::sleep_for(stap);
  }
  return InstantieFout{"another instance is running but does not answer"};
}

bool is_doorgestuurde_start(const COPYDATASTRUCT& gegevens) {
  return gegevens.dwData == doorgestuurde_start && gegevens.cbData % sizeof(wchar_t) == 0;
}

}  // namespace crewdesk::win32
