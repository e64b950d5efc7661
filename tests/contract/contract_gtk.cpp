// The contract on the GTK backend. Each case builds a GtkApplication of its
// own and must run in a process of its own, in a desktop session with a
// window manager, a session bus and a notification server
// (run_contract_gtk.py).
#include <gtk/gtk.h>

#include "contract.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/menubalk.hpp"
#include "platform/gtk/webvenster.hpp"

namespace crewdesk::contract {

namespace {

using gtk::GtkPlatform;

GtkPlatform& gtk_van(platform::Platform& p) { return dynamic_cast<GtkPlatform&>(p); }

// The menu item with this id in a menu shell, at any depth.
GtkMenuItem* zoek_item(GtkWidget* schil, const std::string& id) {
  GList* kinderen = gtk_container_get_children(GTK_CONTAINER(schil));
  GtkMenuItem* gevonden = nullptr;
  for (GList* k = kinderen; k != nullptr && gevonden == nullptr; k = k->next) {
    auto* kind = GTK_WIDGET(k->data);
    if (!GTK_IS_MENU_ITEM(kind)) continue;
    const auto* eigen = static_cast<const char*>(g_object_get_data(G_OBJECT(kind), gtk::menu_id_sleutel));
    if (eigen != nullptr && id == eigen) {
      gevonden = GTK_MENU_ITEM(kind);
    } else if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(kind))) {
      gevonden = zoek_item(sub, id);
    }
  }
  g_list_free(kinderen);
  return gevonden;
}

Backend gtk_backend() {
  Backend b;
  b.naam = "Gtk";
  b.maak = [] { return std::make_unique<GtkPlatform>(); };
  // As the window manager and the close button would: a move, a resize, a
  // delete event.
  b.gebruiker = [](platform::Platform& p, const std::string& label, platform::Gebeurtenis soort) {
    auto& g = gtk_van(p);
    // The user acts on what is on screen: wait until the window is mapped
    // (the backend takes the geometry it is mapped with as its baseline).
    const auto einde = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g.ui().voer_uit<bool>(
        [&] {
          const gtk::WebVenster* w = g.zoek(label);
          return w == nullptr || w->in_beeld;
        },
        true)) {
      if (std::chrono::steady_clock::now() > einde) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return g.ui().voer_uit<bool>(
        [&] {
          gtk::WebVenster* w = g.zoek(label);
          if (w == nullptr) return false;
          int x = 0;
          int y = 0;
          switch (soort) {
            case platform::Gebeurtenis::verplaatst:
              gtk_window_get_position(w->venster, &x, &y);
              gtk_window_move(w->venster, x + 25, y + 15);
              break;
            case platform::Gebeurtenis::vergroot:
              gtk_window_get_size(w->venster, &x, &y);
              gtk_window_resize(w->venster, x + 40, y + 30);
              break;
            case platform::Gebeurtenis::sluitverzoek:
              gtk_window_close(w->venster);
              break;
          }
          return true;
        },
        false);
  };
  b.kies_menupunt = [](platform::Platform& p, platform::Menuhandvat& menu, const std::string& id) {
    auto* balk = dynamic_cast<gtk::GtkMenubalk*>(&menu);
    if (balk == nullptr) return false;
    return gtk_van(p).ui().voer_uit<bool>(
        [&] {
          GtkMenuItem* item = zoek_item(balk->widget(), id);
          if (item == nullptr) return false;
          gtk_menu_item_activate(item);
          return true;
        },
        false);
  };
  b.argv_schrijver = CREWDESK_CONTRACT_ARGV_SCHRIJVER;
  return b;
}

}  // namespace

CREWDESK_CONTRACT_BACKEND(Gtk, gtk_backend);

}  // namespace crewdesk::contract
