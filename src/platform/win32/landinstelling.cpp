#include <chrono>
#include <string>

#include "platform/win32/bureaublad.hpp"
#include "platform/win32/tekst.hpp"

namespace crewdesk::win32 {

namespace {

// A registry query that takes longer than this is not waited for.
constexpr auto grens = std::chrono::seconds(10);

class Handvat {
 public:
  Handvat() = default;
  Handvat(const Handvat&) = delete;
  Handvat& operator=(const Handvat&) = delete;
  ~Handvat() { sluit(); }
  HANDLE* adres() { return &h_; }
  HANDLE get() const { return h_; }
  void sluit() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace

std::optional<std::string> lees_landinstelling() {
  SECURITY_ATTRIBUTES erfelijk{};
  erfelijk.nLength = sizeof(erfelijk);
  erfelijk.bInheritHandle = TRUE;
  Handvat lezen;
  Handvat schrijven;
  if (CreatePipe(lezen.adres(), schrijven.adres(), &erfelijk, 0) == 0) return std::nullopt;
  // Only the child's end is inherited.
  SetHandleInformation(lezen.get(), HANDLE_FLAG_INHERIT, 0);
  Handvat niets;
  *niets.adres() = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &erfelijk, OPEN_EXISTING, 0,
                               nullptr);

  STARTUPINFOW start{};
  start.cb = sizeof(start);
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = niets.get();
  start.hStdOutput = schrijven.get();
  start.hStdError = niets.get();
  PROCESS_INFORMATION proces{};
  // The application name stays NULL: the system then finds cmd itself,
  // which it does not for a bare "cmd" given as the application name.
  std::wstring regel = L"cmd /C reg query \"HKCU\\Control Panel\\International\" /v LocaleName";
  if (CreateProcessW(nullptr, regel.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &start,
                     &proces) == 0) {
    return std::nullopt;
  }
  CloseHandle(proces.hThread);
  // The child holds its copy; ours must go or the pipe never ends.
  schrijven.sluit();

  std::string uitvoer;
  const auto einde = std::chrono::steady_clock::now() + grens;
  bool te_laat = false;
  while (true) {
    DWORD beschikbaar = 0;
    if (PeekNamedPipe(lezen.get(), nullptr, 0, nullptr, &beschikbaar, nullptr) == 0) break;  // closed: all read
    if (beschikbaar > 0) {
      char blok[4096];
      DWORD gelezen = 0;
      if (ReadFile(lezen.get(), blok, sizeof(blok), &gelezen, nullptr) == 0) break;
      uitvoer.append(blok, gelezen);
      if (uitvoer.size() > 65536) break;  // not what the query prints
      continue;
    }
    if (std::chrono::steady_clock::now() >= einde) {
      TerminateProcess(proces.hProcess, 1);
      te_laat = true;
      break;
    }
    WaitForSingleObject(proces.hProcess, 20);
  }
  DWORD code = 1;
  WaitForSingleObject(proces.hProcess, 1000);
  GetExitCodeProcess(proces.hProcess, &code);
  CloseHandle(proces.hProcess);
  if (te_laat || code != 0 || uitvoer.empty()) return std::nullopt;
  // The console programs write in the OEM code page.
  const int nodig = MultiByteToWideChar(CP_OEMCP, 0, uitvoer.data(), static_cast<int>(uitvoer.size()), nullptr, 0);
  if (nodig <= 0) return std::nullopt;
  std::wstring breed_(static_cast<std::size_t>(nodig), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, uitvoer.data(), static_cast<int>(uitvoer.size()), breed_.data(), nodig);
  return smal(breed_);
}

}  // namespace crewdesk::win32
