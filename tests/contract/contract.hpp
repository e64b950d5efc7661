// What every backend of crewdesk::platform::Platform must do, written once
// against the interface and run per backend. A backend's own file says how to
// make one and how to play the user (move a window, press its close button,
// choose a menu item), and instantiates the suites with
// CREWDESK_CONTRACT_BACKEND.
//
// Standard library, GoogleTest and the interface only: the same cases build
// for every platform.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/waarden.hpp"
#include "platform/platform.hpp"

namespace crewdesk::contract {

struct Backend {
  std::string naam;
  std::function<std::unique_ptr<platform::Platform>()> maak;

  // The user acts on a shown window: moves it, resizes it, or presses its
  // close button (a close request), once the window is on screen. Called
  // from the test's own thread, never the loop's; the effect may arrive
  // later, as it would from the desktop.
  std::function<bool(platform::Platform&, const std::string& label, platform::Gebeurtenis)> gebruiker;
  // The user chooses the item with this id in a menu the backend made
  // (a menu bar of maak_menubalk); false when there is no such item. Called
  // from the test's own thread.
  std::function<bool(platform::Platform&, platform::Menuhandvat& menu, const std::string& id)> kies_menupunt;

  // The helper that writes its arguments to a file (contract_argv_schrijver).
  std::filesystem::path argv_schrijver;
  // For a backend that records detached starts instead of making them: the
  // last start, program first. Empty for a backend that really starts them.
  std::function<std::optional<std::vector<std::string>>(platform::Platform&)> opgenomen_start;
};

// The thread the calls under test come from.
enum class Draad { lus, werker };

struct Opstelling {
  Backend backend;
  Draad draad;
};

// Runs a test's steps on the thread under test and waits for what the loop
// does in between. It runs on a thread of its own (start_draad) while the
// test's main thread runs the loop.
class Regie {
 public:
  Regie(platform::Platform& p, Draad draad, std::thread::id lusdraad) : p_(p), draad_(draad), lusdraad_(lusdraad) {}

  platform::Platform& p() { return p_; }
  std::thread::id lusdraad() const { return lusdraad_; }
  // Runs `stap` on the thread under test and returns when it has.
  void doe(const std::function<void(platform::Platform&)>& stap);
  // Waits until `klaar` holds; a test failure naming `wat` when it never does.
  bool wacht_tot(const std::function<bool()>& klaar, const std::string& wat);
  // Returns once everything posted to the loop before it has run.
  void rondgang();
  // Ends the loop with this code from the thread under test (else it ends with 0).
  void afsluiten(int code);
  bool afgesloten() const { return afgesloten_; }

 private:
  platform::Platform& p_;
  Draad draad_;
  std::thread::id lusdraad_;
  bool afgesloten_ = false;
};

// A window of the given label on a page that needs no network.
platform::Vensteropties venster(const std::string& label, bool zichtbaar = true);
// A small opaque image, for tray icons and badges.
Afbeelding beeld(int zijde);

// Every case that calls the platform from a thread (each twice: from the
// loop thread and from a worker).
class Contract : public testing::TestWithParam<Opstelling> {
 protected:
  platform::Platform& p() { return *platform_; }
  const Backend& backend() const { return GetParam().backend; }
  // Builds the platform (with these registrations and a unique id), runs
  // the loop with a hidden window "anker" besides `vensters`, and runs `script`
  // once `setup` has run. draai's exit code.
  int draai(const std::function<void(Regie&)>& script, platform::Registraties registraties = {},
            std::vector<platform::Vensteropties> vensters = {});

 private:
  std::unique_ptr<platform::Platform> platform_;
};

// Start-up and the end of the loop: cases about `bouw` and `draai` themselves.
class ContractOpstart : public testing::TestWithParam<Backend> {};

std::vector<Opstelling> op_beide_draden(const Backend& backend);
std::string naam_van(const testing::TestParamInfo<Opstelling>& info);
std::string naam_van_backend(const testing::TestParamInfo<Backend>& info);
// A unique application id, so that no single-instance check meets another run.
std::string uniek_app_id();

inline void PrintTo(const Opstelling& o, std::ostream* uit) {
  *uit << o.backend.naam << (o.draad == Draad::lus ? " from the loop thread" : " from a worker thread");
}
inline void PrintTo(const Backend& b, std::ostream* uit) { *uit << b.naam; }

}  // namespace crewdesk::contract

// Instantiates every contract suite for one backend: `maak_backend` is a
// function returning the Backend.
#define CREWDESK_CONTRACT_BACKEND(naam, maak_backend)                                                        \
  INSTANTIATE_TEST_SUITE_P(naam, Contract, testing::ValuesIn(::crewdesk::contract::op_beide_draden(maak_backend())), \
                           ::crewdesk::contract::naam_van);                                                  \
  INSTANTIATE_TEST_SUITE_P(naam, ContractOpstart, testing::Values(maak_backend()),                           \
                           ::crewdesk::contract::naam_van_backend)
