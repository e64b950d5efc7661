// The receiving file on Win32. The folder is held open (no reparse point,
// and without delete sharing, so that it can be neither renamed, removed nor
// replaced by a junction meanwhile); the file is created new in it, private
// to the user, not executable and shared with nobody, so that from the first
// byte to the hand-over no other process can open it, change it, delete it or
// rename it. The verified file is made executable, renamed through its own
// handle (never over an existing name) and only then closed.
#include "update/installerbestand.hpp"

#include <windows.h>
#include <aclapi.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/bestandstoegang_win32.hpp"

namespace crewdesk {

namespace {

// The full path the system gives an open file or folder now.
std::wstring eindpad(HANDLE h) {
  std::wstring pad(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, pad.data(), static_cast<DWORD>(pad.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return {};
    if (n < pad.size()) {
      pad.resize(n);
      return pad;
    }
    pad.resize(n);  // too small: `n` is the size needed, the terminating NUL included
  }
}

// Whether the open file has the name `naam` directly inside the open folder:
// what a name was resolved to is checked through the handles themselves.
bool ligt_in(HANDLE map, HANDLE bestand, const std::wstring& naam) {
  const std::wstring mappad = eindpad(map);
  const std::wstring bestandspad = eindpad(bestand);
  if (mappad.empty() || bestandspad.empty()) return false;
  std::wstring verwacht = mappad;
  if (verwacht.back() != L'\\') verwacht += L'\\';
  verwacht += naam;
  return CompareStringOrdinal(verwacht.c_str(), static_cast<int>(verwacht.size()), bestandspad.c_str(),
                              static_cast<int>(bestandspad.size()), TRUE) == CSTR_EQUAL;
}

// Renames the open file to `doel` (a full path into its folder), never over
// an existing name: the handle itself is renamed, so nothing put under the
// receiving name meanwhile can take its place.
bool hernoem_exclusief(HANDLE bestand, const std::wstring& doel) {
  // FILE_RENAME_INFO ends in the name; whole structures keep it aligned.
  const std::size_t grootte = sizeof(FILE_RENAME_INFO) + doel.size() * sizeof(wchar_t);
  std::vector<FILE_RENAME_INFO> buffer(grootte / sizeof(FILE_RENAME_INFO) + 1);
  FILE_RENAME_INFO& info = buffer.front();
  info.ReplaceIfExists = FALSE;
  info.RootDirectory = nullptr;
  info.FileNameLength = static_cast<DWORD>(doel.size() * sizeof(wchar_t));
  std::memcpy(reinterpret_cast<std::byte*>(buffer.data()) + offsetof(FILE_RENAME_INFO, FileName), doel.c_str(),
              (doel.size() + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(bestand, FileRenameInfo, buffer.data(), static_cast<DWORD>(grootte)) != 0;
}

// Marks the open file to be removed when its handle is closed.
void verwijder_bij_sluiten(HANDLE bestand) {
  FILE_DISPOSITION_INFO weg{};
  weg.DeleteFile = TRUE;
  SetFileInformationByHandle(bestand, FileDispositionInfo, &weg, sizeof weg);
}

}  // namespace

struct Installerontvangst::Bestand {
  win32::Handvat map;
  win32::Handvat bestand;
};

std::optional<Installerontvangst> Installerontvangst::open(const std::filesystem::path& map,
                                                           const PubliekeSleutel& sleutel,
                                                           const Handtekening& handtekening) {
  if (handtekening.algoritme != Handtekening::Algoritme::voorgehasht) return std::nullopt;
  auto bestand = std::make_unique<Bestand>();

  // The folder itself, not what a link or junction there points to.
  bestand->map.vervang(CreateFileW(map.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!bestand->map.geldig()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(bestand->map.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return std::nullopt;
  }

  // CREATE_NEW never opens a name that exists, a link included.
  win32::PriveBeveiliging beveiliging(win32::alles_behalve_uitvoeren);
  if (beveiliging.attributen() == nullptr) return std::nullopt;
  const std::wstring naam = std::filesystem::path(ontvangstnaam).wstring();
  bestand->bestand.vervang(CreateFileW((map / naam).c_str(),
                                       GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, 0,
                                       beveiliging.attributen(), CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!bestand->bestand.geldig()) return std::nullopt;
  if (!ligt_in(bestand->map.get(), bestand->bestand.get(), naam)) {
    verwijder_bij_sluiten(bestand->bestand.get());
    return std::nullopt;
  }
  return Installerontvangst(map, std::move(bestand), Voorgehashte_verificatie(sleutel, handtekening));
}

Installerontvangst::Installerontvangst(std::filesystem::path map, std::unique_ptr<Bestand> bestand,
                                       Voorgehashte_verificatie verificatie)
    : map_(std::move(map)), bestand_(std::move(bestand)), verificatie_(std::move(verificatie)) {}

Installerontvangst::Installerontvangst(Installerontvangst&& ander) noexcept = default;

Installerontvangst::~Installerontvangst() = default;

bool Installerontvangst::is_open(const Bestand& bestand) { return bestand.bestand.geldig(); }

bool Installerontvangst::schrijf(Bestand& bestand, std::span<const std::byte> stuk) {
  return win32::schrijf_alles(bestand.bestand.get(), stuk);
}

std::optional<Installatieplan> Installerontvangst::maak_uitvoerbaar(std::string_view doel_os, InstallatieModus modus,
                                                                     std::span<const std::string> programma_argumenten,
                                                                     std::span<const std::string> installer_argumenten,
                                                                     std::optional<std::string_view> systemroot) {
  if (!uitkomst_ || !uitkomst_->geverifieerd() || !bestand_ || !bestand_->bestand.geldig()) return std::nullopt;
  const HANDLE h = bestand_->bestand.get();

  // The first bytes, read through the handle the verified bytes were written
  // with (nobody else could open the file since).
  std::array<std::byte, soort_kopgrootte> kop{};
  OVERLAPPED vanaf_begin{};
  DWORD gelezen = 0;
  if (!ReadFile(h, kop.data(), static_cast<DWORD>(kop.size()), &gelezen, &vanaf_begin)) {
    if (GetLastError() != ERROR_HANDLE_EOF) return std::nullopt;
    gelezen = 0;  // an empty file: its kind is unknown
  }
  // The Windows build reads no zip archives (update/zip_installer_win32.cpp):
  // a zip is refused here as it is on the in-memory path.
  const ZipLezer geen_zip = [](std::string_view) { return std::optional<InstallerUitZip>(); };
  auto plan = plan_installatie(std::span(kop).first(gelezen), geen_zip, doel_os, modus, programma_argumenten,
                               installer_argumenten, map_, systemroot);
  if (!plan || plan->uit_zip) return std::nullopt;

  // Executable for the user (the access list names the user alone, as
  // before), then renamed, and only then closed: until the close nobody could
  // open the file, so the bytes started are the bytes verified.
  win32::PriveBeveiliging uitvoerbaar(FILE_ALL_ACCESS);
  const PACL lijst = uitvoerbaar.dacl();
  if (lijst == nullptr) return std::nullopt;
  if (SetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, lijst, nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring naam = std::filesystem::path(plan->bestandsnaam).wstring();
  if (!hernoem_exclusief(h, (map_ / naam).wstring())) return std::nullopt;
  if (!ligt_in(bestand_->map.get(), h, naam)) {
    // Renamed somewhere else than the folder held open: never handed over.
    verwijder_bij_sluiten(h);
    bestand_->bestand.sluit();
    return std::nullopt;
  }
  if (!bestand_->bestand.sluit()) return std::nullopt;
  return plan;
}

}  // namespace crewdesk
