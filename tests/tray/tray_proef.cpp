// The tray on its own, for test_tray.py: makes the tray icon with a 16 x 16
// image and the Dutch tray menu, runs the GLib loop, and prints one line for
// everything that reaches the program ("linksklik", "gekozen <id>").
//
// Commands come one a line through the named pipe given as the argument. They
// run on a thread of their own, so every change goes through the handles from
// a thread other than the loop's, as the update watcher does it:
//   getoond              -> "getoond 0|1"
//   update TEXT          -> inserts the update entry at 0 and a separator at 1: "update <item> <separator>"
//   tekst TEXT | uit | aan  -> the update entry's text / enabled state: "<command> 0|1"
//   punt ID              -> "punt ID 0|1"
//   tooltip TEXT         -> "tooltip 0|1"
//   sync                 -> "sync" once the loop has run everything queued before it
//   sloop                -> destroys the tray; then uses the old entry handle: "sloop <its answer>"
//   stop                 -> ends the loop; the program exits with 0
#include <glib.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/gtk/systeemvak.hpp"
#include "platform/gtk/ui_draad.hpp"
#include "ui/menu_boom.hpp"
#include "ui/teksten.hpp"

namespace {

using crewdesk::gtk::Systeemvak;
using crewdesk::gtk::UiDraad;

std::mutex uitvoer_slot;

void meld(const std::string& regel) {
  const std::lock_guard<std::mutex> slot(uitvoer_slot);
  std::cout << regel << std::endl;
}

const char* ja_nee(bool b) { return b ? "1" : "0"; }

// A pixel pattern in which every byte says where it sits, so that a swapped
// byte order or a mirrored row shows.
crewdesk::Afbeelding proefbeeld() {
  crewdesk::Afbeelding beeld{16, 16, {}};
  for (unsigned i = 0; i < 256; ++i) {
    beeld.rgba.push_back(static_cast<std::uint8_t>(i));
    beeld.rgba.push_back(static_cast<std::uint8_t>(255 - i));
    beeld.rgba.push_back(static_cast<std::uint8_t>((i * 7) % 256));
    beeld.rgba.push_back(static_cast<std::uint8_t>(128 + i / 2));
  }
  return beeld;
}

// Waits until the loop has run everything queued before this call, including
// the idle work of the menu export.
void wacht_op_lus() {
  std::promise<void> klaar;
  auto* belofte = &klaar;
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        static_cast<std::promise<void>*>(data)->set_value();
        return G_SOURCE_REMOVE;
      },
      belofte, nullptr);
  klaar.get_future().wait();
}

void voer_opdrachten_uit(const char* pijp, std::unique_ptr<Systeemvak>& vak, const UiDraad& ui,
                         GMainLoop* lus) {
  std::ifstream invoer(pijp);
  std::shared_ptr<crewdesk::platform::Menupunthandvat> updatepunt;
  const auto menu = vak->menu();
  std::string regel;
  while (std::getline(invoer, regel)) {
    const auto spatie = regel.find(' ');
    const std::string opdracht = regel.substr(0, spatie);
    const std::string rest = spatie == std::string::npos ? std::string() : regel.substr(spatie + 1);
    if (!vak && opdracht != "stop") {
      meld("weg " + opdracht);
    } else if (opdracht == "getoond") {
      meld(std::string("getoond ") + ja_nee(vak->getoond()));
    } else if (opdracht == "update") {
      updatepunt = menu->voeg_punt_in(0, crewdesk::systeemvak_updatepunt(rest));
      const bool scheiding = menu->voeg_scheiding_in(1);
      meld(std::string("update ") + ja_nee(updatepunt != nullptr) + " " + ja_nee(scheiding));
    } else if (opdracht == "tekst") {
      meld(std::string("tekst ") + ja_nee(updatepunt && updatepunt->zet_tekst(rest)));
    } else if (opdracht == "uit" || opdracht == "aan") {
      meld(opdracht + " " + ja_nee(updatepunt && updatepunt->zet_ingeschakeld(opdracht == "aan")));
    } else if (opdracht == "punt") {
      meld("punt " + rest + " " + ja_nee(menu->punt(rest) != nullptr));
    } else if (opdracht == "tooltip") {
      meld(std::string("tooltip ") + ja_nee(vak->zet_tooltip(rest)));
    } else if (opdracht == "sync") {
      wacht_op_lus();
      meld("sync");
    } else if (opdracht == "sloop") {
      ui.voer_uit<bool>([&] { vak.reset(); return true; }, false);
      meld(std::string("sloop ") + ja_nee(updatepunt && updatepunt->zet_tekst("weg")) + " " +
           ja_nee(menu->punt("open") != nullptr));
    } else if (opdracht == "stop") {
      break;
    } else {
      meld("onbekend " + opdracht);
    }
  }
  ui.post([lus] { g_main_loop_quit(lus); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tray_proef PIPE\n";
    return 2;
  }
  UiDraad ui;
  ui.markeer_huidige_draad();
  GMainLoop* lus = g_main_loop_new(nullptr, FALSE);

  crewdesk::platform::Systeemvakopties opties;
  opties.id = "main-tray";
  opties.icoon = proefbeeld();
  opties.titel = "Pelmora Crewdesk";
  opties.tooltip = "Pelmora Crewdesk";
  opties.menu = crewdesk::systeemvak_boom(crewdesk::TEKSTEN_NL);
  opties.linksklik = [] { meld("linksklik"); };
  // An image that is not 4 bytes a pixel makes no tray.
  auto kapot = opties;
  kapot.icoon.rgba.pop_back();
  if (Systeemvak::maak(kapot, [](const std::string&) {}, ui) != nullptr) {
    std::cerr << "tray_proef: a tray from a broken image\n";
    return 1;
  }
  auto vak = Systeemvak::maak(opties, [](const std::string& id) { meld("gekozen " + id); }, ui);
  if (!vak) {
    std::cerr << "tray_proef: no tray\n";
    return 1;
  }
  meld("klaar " + vak->busnaam());

  std::thread opdrachten(voer_opdrachten_uit, argv[1], std::ref(vak), std::cref(ui), lus);
  g_main_loop_run(lus);
  opdrachten.join();
  ui.stop();
  vak.reset();
  g_main_loop_unref(lus);
  return 0;
}
