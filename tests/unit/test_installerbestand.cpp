// Receiving an installer into its private folder: until the signature has
// been verified the bytes are a private file that nothing can run, under a
// name that is no installer's; only a verified installer gets the fixed
// installer name and becomes executable. Signatures are made here with a key
// pair of the test's own, in the prehashed form minisign writes.
#include "update/installerbestand.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tijdelijke_map.hpp"
#include "zip_bouwer.hpp"

namespace crewdesk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view installernaam = "crewdesk-installer.run";
const std::string script = "#!/bin/sh\necho installing version 1.4.2\n" + std::string(70000, '#') + "\n";

std::span<const std::byte> als_bytes(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }

struct Sleutelpaar {
  PubliekeSleutel publiek;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> geheim{};
};

Sleutelpaar maak_sleutelpaar() {
  Sleutelpaar paar;
  EXPECT_EQ(crypto_sign_keypair(paar.publiek.sleutel.data(), paar.geheim.data()), 0);
  randombytes_buf(paar.publiek.sleutel_id.data(), paar.publiek.sleutel_id.size());
  return paar;
}

// A prehashed signature: Ed25519 over the BLAKE2b-512 digest, and the global
// signature over signature and trusted comment.
Handtekening onderteken(const Sleutelpaar& paar, std::string_view bytes, std::string commentaar = "version:1.4.2") {
  Handtekening h;
  h.algoritme = Handtekening::Algoritme::voorgehasht;
  h.sleutel_id = paar.publiek.sleutel_id;
  h.vertrouwd_commentaar = std::move(commentaar);
  std::array<unsigned char, crypto_generichash_BYTES_MAX> samenvatting{};
  crypto_generichash(samenvatting.data(), samenvatting.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size(), nullptr, 0);
  crypto_sign_detached(h.handtekening.data(), nullptr, samenvatting.data(), samenvatting.size(), paar.geheim.data());
  std::string gedekt(reinterpret_cast<const char*>(h.handtekening.data()), h.handtekening.size());
  gedekt += h.vertrouwd_commentaar;
  crypto_sign_detached(h.globale_handtekening.data(), nullptr, reinterpret_cast<const unsigned char*>(gedekt.data()),
                       gedekt.size(), paar.geheim.data());
  return h;
}

std::string lees(const fs::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder's entries: name and permission bits, links not followed.
std::map<std::string, mode_t> inhoud_van(const fs::path& map) {
  std::map<std::string, mode_t> uit;
  for (const auto& e : fs::directory_iterator(map)) {
    struct stat st {};
    EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
    uit[e.path().filename().string()] = st.st_mode & 07777;
  }
  return uit;
}

class Installerbestand : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    ASSERT_EQ(::mkdir(map_.c_str(), 0700), 0);
  }

  // Receives `bytes` in pieces, looking at the folder after each piece.
  std::optional<Installerontvangst> ontvang(const Handtekening& handtekening, std::string_view bytes) {
    auto ontvangst = Installerontvangst::open(map_, paar_.publiek, handtekening);
    if (!ontvangst) return std::nullopt;
    for (std::size_t begin = 0; begin < bytes.size(); begin += 16384) {
      EXPECT_TRUE(ontvangst->voeg_toe(als_bytes(bytes.substr(begin, 16384))));
      const std::map<std::string, mode_t> verwacht{{std::string(Installerontvangst::ontvangstnaam), 0600}};
      EXPECT_EQ(inhoud_van(map_), verwacht) << "while receiving, at " << begin;
    }
    return ontvangst;
  }

  std::optional<Installatieplan> maak_uitvoerbaar(Installerontvangst& ontvangst) {
    return ontvangst.maak_uitvoerbaar("linux", InstallatieModus::passive, {}, {}, std::nullopt);
  }

  test_double::TijdelijkeMap tijdelijk_;
  const fs::path map_ = tijdelijk_.pad() / "crewdesk-update-test";
  Sleutelpaar paar_ = maak_sleutelpaar();
};

TEST_F(Installerbestand, AVerifiedInstallerGetsItsNameAndBecomesExecutableOnlyThen) {
  auto ontvangst = ontvang(onderteken(paar_, script), script);
  ASSERT_TRUE(ontvangst);
  ASSERT_TRUE(ontvangst->verifieer().geverifieerd());
  const std::map<std::string, mode_t> nog_niet{{std::string(Installerontvangst::ontvangstnaam), 0600}};
  EXPECT_EQ(inhoud_van(map_), nog_niet) << "verified, not yet handed over";

  const auto plan = maak_uitvoerbaar(*ontvangst);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->bestandsnaam, installernaam);
  EXPECT_EQ(plan->programma, (map_ / installernaam).string());
  const std::map<std::string, mode_t> daarna{{std::string(installernaam), 0700}};
  EXPECT_EQ(inhoud_van(map_), daarna);
  EXPECT_EQ(lees(map_ / installernaam), script);
}

// Whatever stops the verification, no byte ever becomes runnable: the
// received file stays private and not executable, and nothing appears under
// the installer's name.
TEST_F(Installerbestand, AnUnverifiedDownloadIsNeverRunnable) {
  std::string veranderd = script;
  veranderd[40000] = static_cast<char>(veranderd[40000] ^ 0x01);
  Handtekening ander_commentaar = onderteken(paar_, script);
  ander_commentaar.vertrouwd_commentaar = "version:9.9.9";
  const Sleutelpaar ander = maak_sleutelpaar();
  Handtekening andere_sleutel = onderteken(ander, script);
  andere_sleutel.sleutel_id = paar_.publiek.sleutel_id;  // only the key itself differs
  struct Geval {
    const char* naam;
    Handtekening handtekening;
    std::string bytes;
    Verificatie::Uitkomst verwacht;
  };
  const Geval gevallen[] = {
      {"a byte changed on the way", onderteken(paar_, script), veranderd,
       Verificatie::Uitkomst::handtekening_klopt_niet},
      {"cut short", onderteken(paar_, script), script.substr(0, script.size() - 1),
       Verificatie::Uitkomst::handtekening_klopt_niet},
      {"signed by another key", andere_sleutel, script, Verificatie::Uitkomst::handtekening_klopt_niet},
      {"trusted comment changed", ander_commentaar, script, Verificatie::Uitkomst::commentaar_klopt_niet},
  };
  for (const auto& g : gevallen) {
    fs::remove_all(map_);
    ASSERT_EQ(::mkdir(map_.c_str(), 0700), 0);
    auto ontvangst = ontvang(g.handtekening, g.bytes);
    ASSERT_TRUE(ontvangst) << g.naam;
    EXPECT_EQ(ontvangst->verifieer().uitkomst, g.verwacht) << g.naam;
    EXPECT_FALSE(maak_uitvoerbaar(*ontvangst)) << g.naam;
    const std::map<std::string, mode_t> verwacht{{std::string(Installerontvangst::ontvangstnaam), 0600}};
    EXPECT_EQ(inhoud_van(map_), verwacht) << g.naam;
  }
}

// Without asking for the verdict first nothing is handed over either, and a
// verified file that is no installer for this system stays where it is.
TEST_F(Installerbestand, OnlyAVerifiedInstallerIsHandedOver) {
  auto ongevraagd = ontvang(onderteken(paar_, script), script);
  ASSERT_TRUE(ongevraagd);
  EXPECT_FALSE(maak_uitvoerbaar(*ongevraagd));
  fs::remove_all(map_);

  const std::string windows = "MZ windows installer";
  ASSERT_EQ(::mkdir(map_.c_str(), 0700), 0);
  auto geen_installer = ontvang(onderteken(paar_, windows), windows);
  ASSERT_TRUE(geen_installer && geen_installer->verifieer().geverifieerd());
  EXPECT_FALSE(maak_uitvoerbaar(*geen_installer));
  const std::map<std::string, mode_t> verwacht{{std::string(Installerontvangst::ontvangstnaam), 0600}};
  EXPECT_EQ(inhoud_van(map_), verwacht);
}

// A verified zip is read from its file; the installer inside becomes the
// executable file and the archive goes.
TEST_F(Installerbestand, TheInstallerInAVerifiedZipIsTakenFromTheFile) {
  test_double::ZipBuilder zip;
  zip.file("readme.txt", "notes");
  zip.file("crewdesk-1.4.2.run", script);
  const auto archief = zip.finish();
  const std::string bytes(reinterpret_cast<const char*>(archief.data()), archief.size());
  auto ontvangst = ontvang(onderteken(paar_, bytes), bytes);
  ASSERT_TRUE(ontvangst && ontvangst->verifieer().geverifieerd());
  const auto plan = maak_uitvoerbaar(*ontvangst);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->uit_zip);
  const std::map<std::string, mode_t> verwacht{{std::string(installernaam), 0700}};
  EXPECT_EQ(inhoud_van(map_), verwacht);
  EXPECT_EQ(lees(map_ / installernaam), script);
}

// Names that were already taken in the folder are never written through or
// replaced: the receiving name, and the installer's name.
TEST_F(Installerbestand, ANamePlantedInTheFolderIsNeverFollowedOrReplaced) {
  const fs::path buiten = tijdelijk_.pad() / "elders";
  {
    std::ofstream(buiten) << "untouched";
  }
  fs::create_symlink(buiten, map_ / Installerontvangst::ontvangstnaam);
  EXPECT_FALSE(Installerontvangst::open(map_, paar_.publiek, onderteken(paar_, script)));
  EXPECT_EQ(lees(buiten), "untouched");

  fs::remove_all(map_);
  ASSERT_EQ(::mkdir(map_.c_str(), 0700), 0);
  fs::create_symlink(buiten, map_ / installernaam);
  auto ontvangst = Installerontvangst::open(map_, paar_.publiek, onderteken(paar_, script));
  ASSERT_TRUE(ontvangst);
  ASSERT_TRUE(ontvangst->voeg_toe(als_bytes(script)));
  ASSERT_TRUE(ontvangst->verifieer().geverifieerd());
  EXPECT_FALSE(maak_uitvoerbaar(*ontvangst));
  EXPECT_TRUE(fs::is_symlink(map_ / installernaam));
  EXPECT_EQ(lees(buiten), "untouched");
}

TEST_F(Installerbestand, ALegacySignatureIsNotReceivedThisWay) {
  Handtekening legacy = onderteken(paar_, script);
  legacy.algoritme = Handtekening::Algoritme::rechtstreeks;
  EXPECT_FALSE(Installerontvangst::open(map_, paar_.publiek, legacy));
  EXPECT_TRUE(fs::is_empty(map_));
}

}  // namespace
}  // namespace crewdesk
