// Receiving a downloaded installer straight into a file of its private folder,
// verified as it arrives, so that a large installer is never held in memory.
//
// Until the signature has been verified the bytes sit under a fixed receiving
// name, private to the user and not executable: nothing can run them. Only a
// verified file is planned (its kind read from its first bytes, a zip read
// from the file), made executable and moved to the plan's fixed name, through
// the descriptor or handle it was written with, so that nothing planted in the
// folder can redirect any step. The digest and the verdict are the same
// everywhere (installerbestand.cpp); the file itself has one POSIX and one
// Win32 implementation (installerbestand_posix.cpp, installerbestand_win32.cpp).
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "update/installer.hpp"
#include "update/minisign.hpp"

namespace crewdesk {

class Installerontvangst {
 public:
  // The name the bytes are received under, never an installer's name.
  static constexpr std::string_view ontvangstnaam = "download.part";

  // Creates the receiving file in `map` (the fresh private folder) with
  // exclusive, no-follow creation, private to the user and not executable
  // (mode 0600; on Windows an access list naming the user alone, and no
  // sharing: nobody else can open it until it is handed over). Only a
  // prehashed signature can be checked this way; with a legacy one, or when
  // the file cannot be made, nothing.
  static std::optional<Installerontvangst> open(const std::filesystem::path& map, const PubliekeSleutel& sleutel,
                                                const Handtekening& handtekening);

  Installerontvangst(Installerontvangst&& ander) noexcept;
  Installerontvangst& operator=(Installerontvangst&&) = delete;
  Installerontvangst(const Installerontvangst&) = delete;
  Installerontvangst& operator=(const Installerontvangst&) = delete;
  ~Installerontvangst();

  // Writes one piece and adds it to the digest; false when it could not be
  // written whole (the download must then end).
  bool voeg_toe(std::span<const std::byte> stuk);

  // The verdict over everything received (decided once, at the first call).
  Verificatie verifieer();

  // For a verified file only: plans the installation, puts the installer
  // under the plan's fixed name and makes it executable, then closes the file
  // so that it can be started. Nothing on any failure, and then no file has
  // the plan's name.
  std::optional<Installatieplan> maak_uitvoerbaar(std::string_view doel_os, InstallatieModus modus,
                                                  std::span<const std::string> programma_argumenten,
                                                  std::span<const std::string> installer_argumenten,
                                                  std::optional<std::string_view> systemroot);

 private:
  // The open folder and receiving file, per system: the folder, so that every
  // name is resolved inside it; the file, read and write, until it is handed
  // over.
  struct Bestand;

  Installerontvangst(std::filesystem::path map, std::unique_ptr<Bestand> bestand,
                     Voorgehashte_verificatie verificatie);

  // Per system: whether the receiving file is still open, and writing one
  // piece of it whole.
  static bool is_open(const Bestand& bestand);
  static bool schrijf(Bestand& bestand, std::span<const std::byte> stuk);

  std::filesystem::path map_;
  std::unique_ptr<Bestand> bestand_;
  Voorgehashte_verificatie verificatie_;
  std::optional<Verificatie> uitkomst_;
  bool schrijffout_ = false;
};

}  // namespace crewdesk
