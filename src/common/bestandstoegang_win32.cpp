// The file access on Win32. "Private" here means a protected access list
// that names the user alone: nothing is inherited from the folder above, so
// a folder that others may read or write does not pass that on.
#include "common/bestandstoegang.hpp"
#include "common/bestandstoegang_win32.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <random>
#include <vector>

namespace crewdesk {

namespace win32 {

namespace {

// The user this process runs as, as SDDL text ("S-1-5-21-…").
std::wstring gebruiker_sid() {
  static const std::wstring sid = [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
    const Handvat eigen(token);
    DWORD grootte = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &grootte);
    std::vector<std::byte> buffer(grootte);
    if (grootte == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), grootte, &grootte)) return std::wstring();
    TOKEN_USER gebruiker{};
    std::memcpy(&gebruiker, buffer.data(), sizeof gebruiker);
    LPWSTR tekst = nullptr;
    if (!ConvertSidToStringSidW(gebruiker.User.Sid, &tekst)) return std::wstring();
    const std::unique_ptr<wchar_t, LokaalVrij> vrij(tekst);
    return std::wstring(tekst);
  }();
  return sid;
}

}  // namespace

PriveBeveiliging::PriveBeveiliging(DWORD rechten) {
  const std::wstring sid = gebruiker_sid();
  if (sid.empty()) return;
  std::array<wchar_t, 16> hex{};
  swprintf(hex.data(), hex.size(), L"0x%lX", rechten);  // DWORD is unsigned long here
  // D:P — a protected list; the user's own ACE is inherited by what a
  // private folder holds (OI: files, CI: folders).
  const std::wstring sddl = L"D:P(A;OICI;" + std::wstring(hex.data()) + L";;;" + sid + L")";
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) {
    sd_.reset(sd);
    attributen_.nLength = sizeof attributen_;
    attributen_.lpSecurityDescriptor = sd;
    attributen_.bInheritHandle = FALSE;
  }
}

PACL PriveBeveiliging::dacl() const {
  if (!sd_) return nullptr;
  BOOL aanwezig = FALSE;
  BOOL standaard = FALSE;
  PACL lijst = nullptr;
  if (!GetSecurityDescriptorDacl(sd_.get(), &aanwezig, &lijst, &standaard) || !aanwezig) return nullptr;
  return lijst;
}

bool schrijf_alles(HANDLE h, std::span<const std::byte> inhoud) {
  while (!inhoud.empty()) {
    const DWORD stuk = static_cast<DWORD>(std::min<std::size_t>(inhoud.size(), 1U << 20U));
    DWORD geschreven = 0;
    if (!WriteFile(h, inhoud.data(), stuk, &geschreven, nullptr) || geschreven == 0) return false;
    inhoud = inhoud.subspan(geschreven);
  }
  return true;
}

}  // namespace win32

using win32::alles_behalve_uitvoeren;
using win32::Handvat;
using win32::LokaalVrij;
using win32::PriveBeveiliging;
using win32::gebruiker_sid;

namespace {

std::span<const std::byte> als_bytes(std::string_view tekst) {
  return std::as_bytes(std::span(tekst.data(), tekst.size()));
}

std::wstring willekeurig_achtervoegsel() {
  std::random_device bron;
  std::wstring uit;
  static constexpr wchar_t tekens[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < 12; ++i) uit.push_back(tekens[bron() % 36U]);
  return uit;
}

bool is_gebruiker_of_systeem(PSID sid, PSID gebruiker) {
  if (EqualSid(sid, gebruiker)) return true;
  // Local System, the Administrators group, CREATOR OWNER and OWNER RIGHTS
  // may write anywhere or stand for the owner; they open no way in to others.
  for (const WELL_KNOWN_SID_TYPE soort :
       {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinCreatorOwnerSid, WinCreatorOwnerRightsSid}) {
    if (IsWellKnownSid(sid, soort)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> lees_bestand(const std::filesystem::path& pad, std::size_t max_bytes) {
  // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; a pipe or a
  // device is turned away by its type before anything is read.
  Handvat h(CreateFileW(pad.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.geldig() || GetFileType(h.get()) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER grootte{};
  if (!GetFileSizeEx(h.get(), &grootte) || grootte.QuadPart < 0 ||
      static_cast<std::uint64_t>(grootte.QuadPart) > max_bytes) {
    return std::nullopt;
  }
  // The size is checked again while reading: the file may grow meanwhile.
  std::string inhoud;
  std::array<char, 8192> buffer{};
  for (;;) {
    DWORD gelezen = 0;
    if (!ReadFile(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &gelezen, nullptr)) return std::nullopt;
    if (gelezen == 0) break;
    if (gelezen > max_bytes - inhoud.size()) return std::nullopt;
    inhoud.append(buffer.data(), gelezen);
  }
  return inhoud;
}

bool vervang_bestand_atomair(const std::filesystem::path& pad, std::string_view inhoud) {
  const std::filesystem::path naam = pad.filename();
  if (naam.empty() || naam == "." || naam == "..") return false;
  std::filesystem::path map = pad.parent_path();
  if (map.empty()) map = ".";

  // CREATE_NEW never opens a name that exists, a link included; the new
  // file is the user's alone.
  const std::filesystem::path tijdelijk = map / (L"." + naam.wstring() + L"." + willekeurig_achtervoegsel());
  PriveBeveiliging beveiliging(alles_behalve_uitvoeren);
  if (beveiliging.attributen() == nullptr) return false;
  Handvat h(CreateFileW(tijdelijk.c_str(), GENERIC_WRITE, 0, beveiliging.attributen(), CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.geldig()) return false;
  const bool geschreven = win32::schrijf_alles(h.get(), als_bytes(inhoud)) && FlushFileBuffers(h.get()) != 0;
  const bool gesloten = h.sluit();
  // MoveFileEx replaces a link at the target instead of following it.
  if (!geschreven || !gesloten ||
      !MoveFileExW(tijdelijk.c_str(), pad.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(tijdelijk.c_str());
    return false;
  }
  return true;
}

bool schrijf_nieuw_bestand(const std::filesystem::path& pad, std::span<const std::byte> inhoud, bool uitvoerbaar) {
  PriveBeveiliging beveiliging(uitvoerbaar ? FILE_ALL_ACCESS : alles_behalve_uitvoeren);
  if (beveiliging.attributen() == nullptr) return false;
  Handvat h(CreateFileW(pad.c_str(), GENERIC_WRITE, 0, beveiliging.attributen(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr));
  if (!h.geldig()) return false;
  const bool geschreven = win32::schrijf_alles(h.get(), inhoud) && FlushFileBuffers(h.get()) != 0;
  if (!h.sluit() || !geschreven) {
    DeleteFileW(pad.c_str());
    return false;
  }
  return true;
}

std::optional<Bestandsblik> bekijk_bestand(const std::filesystem::path& pad, std::size_t begin_lengte) {
  // The name itself is opened, not what a link there points to.
  Handvat h(CreateFileW(pad.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.geldig()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  Bestandsblik blik;
  blik.gewoon_bestand = GetFileType(h.get()) == FILE_TYPE_DISK &&
                        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (!blik.gewoon_bestand || begin_lengte == 0) return blik;
  blik.begin.resize(begin_lengte);
  std::size_t gelezen = 0;
  while (gelezen < begin_lengte) {
    DWORD n = 0;
    if (!ReadFile(h.get(), blik.begin.data() + gelezen, static_cast<DWORD>(begin_lengte - gelezen), &n, nullptr)) {
      return std::nullopt;
    }
    if (n == 0) break;
    gelezen += n;
  }
  blik.begin.resize(gelezen);
  return blik;
}

bool geschikte_privebasis(const std::filesystem::path& basis) {
  const DWORD attributen = GetFileAttributesW(basis.c_str());
  if (attributen == INVALID_FILE_ATTRIBUTES || (attributen & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributen & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  PSID gebruiker = nullptr;
  const std::wstring sid_tekst = gebruiker_sid();
  if (sid_tekst.empty() || !ConvertStringSidToSidW(sid_tekst.c_str(), &gebruiker)) return false;
  const std::unique_ptr<void, LokaalVrij> gebruiker_vrij(gebruiker);

  PSID eigenaar = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(basis.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &eigenaar, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    return false;
  }
  const std::unique_ptr<void, LokaalVrij> sd_vrij(sd);
  // The user's own folder, and no entry that lets anyone else add or change
  // what is in it (a missing list lets everybody in).
  if (eigenaar == nullptr || !is_gebruiker_of_systeem(eigenaar, gebruiker) || dacl == nullptr) return false;
  constexpr DWORD schrijfrechten = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                   FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return false;
    const auto* kop = static_cast<const ACE_HEADER*>(ace);
    if (kop->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* toegestaan = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    const PSID sid = const_cast<DWORD*>(&toegestaan->SidStart);
    if ((toegestaan->Mask & schrijfrechten) != 0 && !is_gebruiker_of_systeem(sid, gebruiker)) return false;
  }
  return true;
}

void maak_mappen_prive(const std::filesystem::path& pad) {
  PriveBeveiliging beveiliging(FILE_ALL_ACCESS);
  if (beveiliging.attributen() == nullptr) return;
  std::filesystem::path tot;
  for (const auto& deel : pad) {
    tot /= deel;
    if (!tot.has_relative_path()) continue;  // the drive or root itself
    if (!CreateDirectoryW(tot.c_str(), beveiliging.attributen()) && GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

std::optional<std::filesystem::path> maak_unieke_privemap(const std::filesystem::path& basis,
                                                         std::string_view voorvoegsel) {
  PriveBeveiliging beveiliging(FILE_ALL_ACCESS);
  if (beveiliging.attributen() == nullptr) return std::nullopt;
  const std::string tekst(voorvoegsel);
  const std::filesystem::path begin(std::u8string(tekst.begin(), tekst.end()));
  // A name that exists already is never taken over; a few tries find a free one.
  for (int poging = 0; poging < 16; ++poging) {
    const std::filesystem::path map = basis / (begin.wstring() + willekeurig_achtervoegsel());
    if (CreateDirectoryW(map.c_str(), beveiliging.attributen())) return map;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace crewdesk
