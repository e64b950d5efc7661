// Receiving an installer into its private folder on Windows: until the
// signature has been verified the bytes are a file that only the user may
// open, that nobody can run, and that no other handle can open at all, under
// a name that is no installer's; only a verified installer gets the fixed
// installer name and becomes executable. The signatures are made by the
// minisign tool itself at test time (the CTest fixture minisign_fixtures).
#include "update/installerbestand.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tijdelijke_map.hpp"

namespace crewdesk {
namespace {

namespace fs = std::filesystem;

const std::string ontvangen(Installerontvangst::ontvangstnaam);
constexpr std::string_view installernaam = "installer.exe";

std::string lees(const fs::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const std::byte> als_bytes(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }

std::set<std::string> namen(const fs::path& map) {
  std::set<std::string> uit;
  for (const auto& e : fs::directory_iterator(map)) uit.insert(e.path().filename().string());
  return uit;
}

// Whether another handle could open the file to change it or to delete or
// rename it, whatever sharing it offers itself.
bool door_ander_te_openen(const fs::path& pad) {
  for (const DWORD toegang : {static_cast<DWORD>(GENERIC_WRITE), static_cast<DWORD>(DELETE)}) {
    const HANDLE h = CreateFileW(pad.c_str(), toegang, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return true;
    }
  }
  return false;
}

// What the file's access list allows: whether it is a protected list that
// names this user alone, and whether the user may run the file.
struct Toegang {
  bool alleen_gebruiker = false;
  bool uitvoeren = false;
  bool operator==(const Toegang&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Toegang& t) {
  return os << "{alleen_gebruiker=" << t.alleen_gebruiker << ", uitvoeren=" << t.uitvoeren << "}";
}

std::vector<std::byte> gebruiker_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD grootte = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &grootte);
  std::vector<std::byte> buffer(grootte);
  const bool gelukt = grootte > 0 && GetTokenInformation(token, TokenUser, buffer.data(), grootte, &grootte);
  CloseHandle(token);
  if (!gelukt) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  std::vector<std::byte> uit(GetLengthSid(sid));
  CopySid(static_cast<DWORD>(uit.size()), uit.data(), sid);
  return uit;
}

Toegang toegang_van(const fs::path& pad) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(pad.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &sd) != ERROR_SUCCESS) {
    ADD_FAILURE() << "no access list for " << pad.string();
    return {};
  }
  SECURITY_DESCRIPTOR_CONTROL besturing = 0;
  DWORD revisie = 0;
  GetSecurityDescriptorControl(sd, &besturing, &revisie);
  auto gebruiker = gebruiker_sid();
  Toegang uit;
  uit.alleen_gebruiker = dacl != nullptr && dacl->AceCount > 0 && (besturing & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    GetAce(dacl, i, &ace);
    const auto* kop = static_cast<const ACE_HEADER*>(ace);
    const auto* toegestaan = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    const PSID sid = const_cast<DWORD*>(&toegestaan->SidStart);
    if (kop->AceType != ACCESS_ALLOWED_ACE_TYPE || gebruiker.empty() || !EqualSid(sid, gebruiker.data())) {
      uit.alleen_gebruiker = false;
      continue;
    }
    if ((toegestaan->Mask & (FILE_EXECUTE | GENERIC_EXECUTE | GENERIC_ALL)) != 0) uit.uitvoeren = true;
  }
  LocalFree(sd);
  return uit;
}

// Whether the file system keeps the access list a file was created with.
// Debian's Wine does not: it reports a list made up from the Unix mode bits
// (the system and the user may do everything), so there the lists cannot be
// looked at and only real Windows checks them.
bool toegangslijsten_bewaard() {
  static const bool bewaard = [] {
    const auto sid = gebruiker_sid();
    LPWSTR tekst = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(const_cast<std::byte*>(sid.data()), &tekst)) return false;
    const std::wstring sddl = L"D:P(A;;FR;;;" + std::wstring(tekst) + L")";
    LocalFree(tekst);
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) return false;
    SECURITY_ATTRIBUTES attributen{sizeof(SECURITY_ATTRIBUTES), sd, FALSE};
    const test_double::TijdelijkeMap map;
    const fs::path proef = map.pad() / "proef";
    const HANDLE h = CreateFileW(proef.c_str(), GENERIC_WRITE, 0, &attributen, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(sd);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    PSECURITY_DESCRIPTOR gelezen = nullptr;
    if (GetNamedSecurityInfoW(proef.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &gelezen) != ERROR_SUCCESS) {
      return false;
    }
    SECURITY_DESCRIPTOR_CONTROL besturing = 0;
    DWORD revisie = 0;
    const bool beschermd = GetSecurityDescriptorControl(gelezen, &besturing, &revisie) &&
                           (besturing & SE_DACL_PROTECTED) != 0;
    LocalFree(gelezen);
    return beschermd;
  }();
  return bewaard;
}

void verwacht_toegang(const fs::path& pad, Toegang verwacht, std::string_view waar = "") {
  if (toegangslijsten_bewaard()) {
    EXPECT_EQ(toegang_van(pad), verwacht) << pad.string() << " " << waar;
  }
}

struct Fixtures {
  std::string fout;  // why the fixtures are missing, if they are
  PubliekeSleutel sleutel;
  std::string installer, leeg, tekst, zip;
  Handtekening installer_sig, leeg_sig, tekst_sig, zip_sig, rechtstreeks_sig, andere_sleutel_sig;
};

const Fixtures& fixtures() {
  static const Fixtures gelezen = [] {
    Fixtures f;
    const fs::path map(CREWDESK_MINISIGN_FIXTURES);
    const auto sleutel = lees_sleutelbestand(lees(map / "a.pub"));
    const auto handtekening = [&map](const char* naam) { return lees_handtekeningbestand(lees(map / naam)); };
    const auto ed = handtekening("ED.sig");
    const auto leeg = handtekening("leeg-ED.sig");
    const auto tekst = handtekening("notities-ED.sig");
    const auto zip = handtekening("zip-ED.sig");
    const auto rechtstreeks = handtekening("Ed.sig");
    const auto b = handtekening("b.sig");
    if (!sleutel || !ed || !leeg || !tekst || !zip || !rechtstreeks || !b) {
      f.fout = "no fixtures in " + map.string() + " (made by the CTest fixture minisign_fixtures)";
      return f;
    }
    f.sleutel = *sleutel;
    f.installer = lees(map / "installer.bin");
    f.leeg = lees(map / "leeg.bin");
    f.tekst = lees(map / "notities.txt");
    f.zip = lees(map / "installer.zip");
    f.installer_sig = *ed;
    f.leeg_sig = *leeg;
    f.tekst_sig = *tekst;
    f.zip_sig = *zip;
    f.rechtstreeks_sig = *rechtstreeks;
    // Signed by the other key but claiming this key's id: only the key
    // itself differs, so the signature check is what must refuse it.
    f.andere_sleutel_sig = *b;
    f.andere_sleutel_sig.sleutel_id = f.sleutel.sleutel_id;
    return f;
  }();
  return gelezen;
}

class InstallerbestandWin32 : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fixtures().fout, "");
    ASSERT_TRUE(fs::create_directory(map_));
  }

  void nieuwe_map() {
    fs::remove_all(map_);
    ASSERT_TRUE(fs::create_directory(map_));
  }

  // Receives `bytes` in pieces, looking at the folder after each piece.
  std::optional<Installerontvangst> ontvang(const Handtekening& handtekening, std::string_view bytes) {
    auto ontvangst = Installerontvangst::open(map_, fixtures().sleutel, handtekening);
    if (!ontvangst) return std::nullopt;
    verwacht_toegang(map_ / ontvangen, {.alleen_gebruiker = true, .uitvoeren = false});
    for (std::size_t begin = 0; begin < bytes.size(); begin += 1000) {
      EXPECT_TRUE(ontvangst->voeg_toe(als_bytes(bytes.substr(begin, 1000))));
      EXPECT_EQ(namen(map_), std::set{ontvangen}) << "while receiving, at " << begin;
      EXPECT_FALSE(door_ander_te_openen(map_ / ontvangen)) << "while receiving, at " << begin;
    }
    return ontvangst;
  }

  std::optional<Installatieplan> maak_uitvoerbaar(Installerontvangst& ontvangst) {
    return ontvangst.maak_uitvoerbaar("windows", InstallatieModus::passive, {}, {}, "C:\\windows");
  }

  test_double::TijdelijkeMap tijdelijk_;
  const fs::path map_ = tijdelijk_.pad() / "crewdesk-update-test";
};

TEST_F(InstallerbestandWin32, AVerifiedInstallerGetsItsNameAndBecomesExecutableOnlyThen) {
  const auto& f = fixtures();
  auto ontvangst = ontvang(f.installer_sig, f.installer);
  ASSERT_TRUE(ontvangst);
  ASSERT_TRUE(ontvangst->verifieer().geverifieerd());
  EXPECT_EQ(namen(map_), std::set{ontvangen}) << "verified, not yet handed over";
  EXPECT_FALSE(door_ander_te_openen(map_ / ontvangen)) << "between the verdict and the hand-over";

  const auto plan = maak_uitvoerbaar(*ontvangst);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->bestandsnaam, installernaam);
  EXPECT_EQ(fs::path(plan->programma), map_ / installernaam);
  EXPECT_EQ(namen(map_), std::set{std::string(installernaam)});
  EXPECT_EQ(lees(map_ / installernaam), f.installer);
  verwacht_toegang(map_ / installernaam, {.alleen_gebruiker = true, .uitvoeren = true});
}

// Nothing but a verified installer for this system is handed over: whatever
// stops the verification, or a verified file that is no installer here, the
// received file stays where it is and nothing gets the installer's name.
TEST_F(InstallerbestandWin32, NothingButAVerifiedInstallerIsHandedOver) {
  const auto& f = fixtures();
  std::string veranderd = f.installer;
  veranderd[2000] = static_cast<char>(veranderd[2000] ^ 0x01);
  Handtekening ander_commentaar = f.installer_sig;
  ander_commentaar.vertrouwd_commentaar = "crewdesk 9.9.9 windows-x86_64";
  using U = Verificatie::Uitkomst;
  struct Geval {
    const char* naam;
    Handtekening handtekening;
    std::string bytes;
    std::optional<U> oordeel;  // nothing: the verdict is not asked for
  };
  const Geval gevallen[] = {
      {"a byte changed on the way", f.installer_sig, veranderd, U::handtekening_klopt_niet},
      {"cut short", f.installer_sig, f.installer.substr(0, f.installer.size() - 1), U::handtekening_klopt_niet},
      {"signed by another key", f.andere_sleutel_sig, f.installer, U::handtekening_klopt_niet},
      {"trusted comment changed", ander_commentaar, f.installer, U::commentaar_klopt_niet},
      {"no verdict asked for", f.installer_sig, f.installer, std::nullopt},
      {"verified, but no installer", f.tekst_sig, f.tekst, U::geldig},
      {"verified, but empty", f.leeg_sig, f.leeg, U::geldig},
      {"verified, but a zip archive", f.zip_sig, f.zip, U::geldig},
  };
  for (const auto& g : gevallen) {
    nieuwe_map();
    auto ontvangst = ontvang(g.handtekening, g.bytes);
    ASSERT_TRUE(ontvangst) << g.naam;
    if (g.oordeel) {
      EXPECT_EQ(ontvangst->verifieer().uitkomst, *g.oordeel) << g.naam;
    }
    EXPECT_FALSE(maak_uitvoerbaar(*ontvangst)) << g.naam;
    EXPECT_EQ(namen(map_), std::set{ontvangen}) << g.naam;
    verwacht_toegang(map_ / ontvangen, {.alleen_gebruiker = true, .uitvoeren = false}, g.naam);
  }
}

// Names that were already taken in the folder are never written through or
// replaced: the receiving name, and the installer's name.
TEST_F(InstallerbestandWin32, ANameTakenInTheFolderIsNeverReplaced) {
  const auto& f = fixtures();
  std::ofstream(map_ / ontvangen, std::ios::binary) << "planted";
  EXPECT_FALSE(Installerontvangst::open(map_, f.sleutel, f.installer_sig));
  EXPECT_EQ(lees(map_ / ontvangen), "planted");

  nieuwe_map();
  std::ofstream(map_ / installernaam, std::ios::binary) << "planted";
  auto ontvangst = Installerontvangst::open(map_, f.sleutel, f.installer_sig);
  ASSERT_TRUE(ontvangst);
  ASSERT_TRUE(ontvangst->voeg_toe(als_bytes(f.installer)));
  ASSERT_TRUE(ontvangst->verifieer().geverifieerd());
  EXPECT_FALSE(maak_uitvoerbaar(*ontvangst));
  EXPECT_EQ(lees(map_ / installernaam), "planted");
}

TEST_F(InstallerbestandWin32, ALegacySignatureIsNotReceivedThisWay) {
  EXPECT_FALSE(Installerontvangst::open(map_, fixtures().sleutel, fixtures().rechtstreeks_sig));
  EXPECT_TRUE(fs::is_empty(map_));
}

}  // namespace
}  // namespace crewdesk
