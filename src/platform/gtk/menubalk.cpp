/*
 * Builds GTK menu bars from a tree of Menupunt entries and wires each entry to the platform.
 * GtkMenubalk::bouw makes an accelerator group and a bar, then maak turns each entry into a
 * widget, recursing into submenus. Editing entries run a WebKit command on the view of the window
 * named by `venster`, and plain entries report their id to GtkPlatform::meld_menukeuze. Plain
 * entries also get a GtkMenupunt handle in punten_, keyed by id. punt, voeg_punt_in,
 * voeg_scheiding_in and the handles do their work through the UI thread's voer_uit, with false or
 * null as the fallback value.
 */
#include "platform/gtk/menubalk.hpp"

#include <webkit2/webkit2.h>

#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/webvenster.hpp"

namespace crewdesk::gtk {

namespace {

// A menu item the program may change later, from any thread.
class GtkMenupunt final : public platform::Menupunthandvat {
 public:
  // Takes a reference of its own, so the widget stays valid for as long as this handle lives, even
  // after the menu lets it go.
  GtkMenupunt(const UiDraad& ui, GtkWidget* item) : ui_(ui), item_(GTK_WIDGET(g_object_ref(item))) {}
  ~GtkMenupunt() override {
    GtkWidget* item = item_;
    // The unref is posted to the UI thread; only when posting fails and the destructor already
    // runs there is it done at once.
    if (!ui_.post([item] { g_object_unref(item); }) && ui_.is_ui()) g_object_unref(item);
  }
  GtkMenupunt(const GtkMenupunt&) = delete;
  GtkMenupunt& operator=(const GtkMenupunt&) = delete;

  bool zet_tekst(const std::string& tekst) override {
    // The label change runs through voer_uit on the UI thread, with false as the fallback value.
    return ui_.voer_uit<bool>(
        [&] {
          gtk_menu_item_set_label(GTK_MENU_ITEM(item_), tekst.c_str());
          return true;
        },
        false);
  }
  bool zet_ingeschakeld(bool aan) override {
    return ui_.voer_uit<bool>(
        [&] {
          gtk_widget_set_sensitive(item_, aan ? TRUE : FALSE);
          return true;
        },
        false);
  }

 private:
  const UiDraad& ui_;
  GtkWidget* item_;
};

// Heap data of a plain entry's activate handler, freed by the handler's destroy notify when the
// handler is disconnected or the item is destroyed.
struct Keuze {
  GtkPlatform* platform;
  std::string id;
};

// Data of an editing entry's handler: the bar, so its window can be looked up at activation, and
// the WebKit command name.
struct Bewerking {
  GtkMenubalk* balk;
  const char* opdracht;
};

// The visible flag decides whether GTK shows this key in the item's label; the extra keys for the
// same entry are added hidden.
void voeg_sneltoets_toe(GtkWidget* item, GtkAccelGroup* groep, guint toets, GdkModifierType mods, bool zichtbaar) {
  gtk_widget_add_accelerator(item, "activate", groep, toets, mods, zichtbaar ? GTK_ACCEL_VISIBLE : GtkAccelFlags(0));
}

// The accelerator text of a menu entry as keys. Plus, minus and 0 are also
// reached from the numeric keypad, and plus also as Ctrl with '=' where it
// needs Shift, so that every keyboard gets there.
void koppel_sneltoets(GtkWidget* item, GtkAccelGroup* groep, const std::string& tekst) {
  const auto s = lees_sneltoets(tekst);
  if (!s) return;  // unreadable: the item simply has no shortcut
  // The ctrl, shift and alt flags are ORed into one GDK mask; alt maps to GDK_MOD1_MASK.
  auto mods = GdkModifierType(0);
  if (s->ctrl) mods = GdkModifierType(mods | GDK_CONTROL_MASK);
  if (s->shift) mods = GdkModifierType(mods | GDK_SHIFT_MASK);
  if (s->alt) mods = GdkModifierType(mods | GDK_MOD1_MASK);
  // Only the first binding of each key is visible, so the label shows a single shortcut.
  if (s->toets == "Plus") {
    voeg_sneltoets_toe(item, groep, GDK_KEY_plus, mods, true);
    voeg_sneltoets_toe(item, groep, GDK_KEY_KP_Add, mods, false);
    voeg_sneltoets_toe(item, groep, GDK_KEY_equal, mods, false);
    return;
  }
  if (s->toets == "-") {
    voeg_sneltoets_toe(item, groep, GDK_KEY_minus, mods, true);
    voeg_sneltoets_toe(item, groep, GDK_KEY_KP_Subtract, mods, false);
    return;
  }
  if (s->toets == "0") {
    voeg_sneltoets_toe(item, groep, GDK_KEY_0, mods, true);
    voeg_sneltoets_toe(item, groep, GDK_KEY_KP_0, mods, false);
    return;
  }
  guint toets = 0;
  // A single character is lowercased first, so 'S' becomes the keyval of 's'; Shift comes only
  // from the shift flag. Longer texts are looked up as GDK key names.
  if (s->toets.size() == 1) {
    toets = gdk_unicode_to_keyval(static_cast<guint32>(g_ascii_tolower(s->toets[0])));
  } else {
    toets = gdk_keyval_from_name(s->toets.c_str());
  }
  // A name GDK does not know yields 0 or VoidSymbol, and then no accelerator is added.
  if (toets != 0 && toets != GDK_KEY_VoidSymbol) voeg_sneltoets_toe(item, groep, toets, mods, true);
}

struct Bewerkingsinfo {
  const char* label;
  const char* opdracht;
  guint toets;
  GdkModifierType mods;
};

// Maps each editing kind to a mnemonic label, a WebKit command and its usual shortcut; any other
// kind gives nothing, so maak treats it as a plain entry.
std::optional<Bewerkingsinfo> bewerking(Menusoort soort) {
  const auto ctrl = GDK_CONTROL_MASK;
  switch (soort) {
    case Menusoort::ongedaan_maken: return Bewerkingsinfo{"_Undo", WEBKIT_EDITING_COMMAND_UNDO, GDK_KEY_z, ctrl};
    case Menusoort::opnieuw_doen:
      return Bewerkingsinfo{"_Redo", WEBKIT_EDITING_COMMAND_REDO, GDK_KEY_z, GdkModifierType(ctrl | GDK_SHIFT_MASK)};
    case Menusoort::knippen: return Bewerkingsinfo{"Cu_t", WEBKIT_EDITING_COMMAND_CUT, GDK_KEY_x, ctrl};
    case Menusoort::kopieren: return Bewerkingsinfo{"_Copy", WEBKIT_EDITING_COMMAND_COPY, GDK_KEY_c, ctrl};
    case Menusoort::plakken: return Bewerkingsinfo{"_Paste", WEBKIT_EDITING_COMMAND_PASTE, GDK_KEY_v, ctrl};
    case Menusoort::alles_selecteren:
      return Bewerkingsinfo{"Select _All", WEBKIT_EDITING_COMMAND_SELECT_ALL, GDK_KEY_a, ctrl};
    default: return std::nullopt;
  }
}

}  // namespace

GtkMenubalk::GtkMenubalk(GtkPlatform& platform) : platform_(platform) {}

// The pointers are copied first, so that a posted lambda never reaches into the destroyed object.
GtkMenubalk::~GtkMenubalk() {
  GtkWidget* balk = balk_;
  GtkAccelGroup* groep = sneltoetsen_;
  auto weg = [balk, groep] {
    if (balk != nullptr) g_object_unref(balk);
    if (groep != nullptr) g_object_unref(groep);
  };
  if (platform_.ui().is_ui()) {
    weg();
  } else {
    platform_.ui().post(weg);
  }
}

platform::Menubalkuitkomst GtkMenubalk::bouw(GtkPlatform& platform, const std::vector<Menupunt>& boom) {
  // Held in a shared_ptr from the start: on a Menufout return it is dropped, and its destructor
  // releases whatever was made so far.
  std::shared_ptr<GtkMenubalk> balk(new GtkMenubalk(platform));
  balk->sneltoetsen_ = gtk_accel_group_new();
  balk->balk_ = gtk_menu_bar_new();
  if (balk->sneltoetsen_ == nullptr || balk->balk_ == nullptr) {
    return platform::Menufout{"GTK could not create a menu bar"};
  }
  // Sinks the floating reference, so the bar holds a full reference that the destructor's unref
  // matches.
  g_object_ref_sink(balk->balk_);
  for (const auto& punt : boom) {
    GtkWidget* w = balk->maak(punt);
    if (w == nullptr) return platform::Menufout{"GTK could not create the menu entry '" + punt.tekst + "'"};
    gtk_menu_shell_append(GTK_MENU_SHELL(balk->balk_), w);
  }
  // Shows every nested item at once; items inserted later are shown by voeg_punt_in itself.
  gtk_widget_show_all(balk->balk_);
  return balk;
}

GtkWidget* GtkMenubalk::maak(const Menupunt& punt) {
  if (punt.soort == Menusoort::scheidingslijn) return gtk_separator_menu_item_new();
  if (punt.soort == Menusoort::submenu) {
    GtkWidget* item = gtk_menu_item_new_with_label(punt.tekst.c_str());
    GtkWidget* menu = gtk_menu_new();
    // Nested entries put their shortcuts in the one group the bar owns.
    gtk_menu_set_accel_group(GTK_MENU(menu), sneltoetsen_);
    for (const auto& kind : punt.kinderen) {
      GtkWidget* w = maak(kind);
      // A child failed: the unattached item and menu are still floating, so a ref_sink followed by
      // an unref destroys them together with the children already appended.
      if (w == nullptr) {
        g_object_ref_sink(item);
        g_object_unref(item);
        g_object_ref_sink(menu);
        g_object_unref(menu);
        return nullptr;
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    return item;
  }
  if (const auto b = bewerking(punt.soort)) {
    // The toolkit's own editing entries, acting on the focused web content.
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(b->label);
    voeg_sneltoets_toe(item, sneltoetsen_, b->toets, b->mods, true);
    // Redo is also reachable through a hidden Ctrl+Y beside the visible Ctrl+Shift+Z.
    if (punt.soort == Menusoort::opnieuw_doen) voeg_sneltoets_toe(item, sneltoetsen_, GDK_KEY_y, GDK_CONTROL_MASK, false);
    auto* data = new Bewerking{this, b->opdracht};
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer d) {
          auto* bw = static_cast<Bewerking*>(d);
          // The window is looked up by label at each activation, so the entry acts on whatever
          // `venster` names then, and does nothing when no such window exists.
          if (WebVenster* w = bw->balk->platform_.zoek(bw->balk->venster)) {
            webkit_web_view_execute_editing_command(w->view, bw->opdracht);
          }
        }),
        data, [](gpointer d, GClosure*) { delete static_cast<Bewerking*>(d); }, GConnectFlags(0));
    return item;
  }
  GtkWidget* item = gtk_menu_item_new_with_label(punt.tekst.c_str());
  if (!punt.sneltoets.empty()) koppel_sneltoets(item, sneltoetsen_, punt.sneltoets);
  // The id on the item names it for whoever walks the bar's widgets.
  g_object_set_data_full(G_OBJECT(item), menu_id_sleutel, g_strdup(punt.id.c_str()), g_free);
  auto* keuze = new Keuze{&platform_, punt.id};
  g_signal_connect_data(
      item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer d) {
        auto* k = static_cast<Keuze*>(d);
        k->platform->meld_menukeuze(k->id);
      }),
      keuze, [](gpointer d, GClosure*) { delete static_cast<Keuze*>(d); }, GConnectFlags(0));
  // Only plain entries get a handle; a repeated id replaces the earlier handle.
  punten_[punt.id] = std::make_shared<GtkMenupunt>(platform_.ui(), item);
  return item;
}

std::shared_ptr<platform::Menupunthandvat> GtkMenubalk::punt(const std::string& id) {
  return platform_.ui().voer_uit<std::shared_ptr<platform::Menupunthandvat>>(
      [&]() -> std::shared_ptr<platform::Menupunthandvat> {
        const auto it = punten_.find(id);
        // Null for an unknown id, and for the id of an entry that has no handle.
        return it == punten_.end() ? nullptr : it->second;
      },
      nullptr);
}

std::shared_ptr<platform::Menupunthandvat> GtkMenubalk::voeg_punt_in(std::size_t positie, const Menupunt& punt) {
  return platform_.ui().voer_uit<std::shared_ptr<platform::Menupunthandvat>>(
      [&]() -> std::shared_ptr<platform::Menupunthandvat> {
        GtkWidget* w = maak(punt);
        if (w == nullptr) return nullptr;
        gtk_menu_shell_insert(GTK_MENU_SHELL(balk_), w, static_cast<gint>(positie));
        gtk_widget_show_all(w);
        // The handle is looked up by id after maak, so inserting a submenu or an editing entry
        // returns null even though the widget was inserted.
        const auto it = punten_.find(punt.id);
        return it == punten_.end() ? nullptr : it->second;
      },
      nullptr);
}

bool GtkMenubalk::voeg_scheiding_in(std::size_t positie) {
  return platform_.ui().voer_uit<bool>(
      [&] {
        GtkWidget* w = gtk_separator_menu_item_new();
        gtk_menu_shell_insert(GTK_MENU_SHELL(balk_), w, static_cast<gint>(positie));
        // Shown by hand, because the bar's show_all ran only when it was built.
        gtk_widget_show(w);
        return true;
      },
      false);
}

}  // namespace crewdesk::gtk
