#include "platform/gtk/systeemvak.hpp"

#include <gio/gio.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>


namespace crewdesk::gtk {

namespace {

constexpr const char* kItemPad = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPad = "/MenuBar";
constexpr const char* kWatcherNaam = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPad = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr gint kWatcherTimeoutMs = 10000;
// Where a dbusmenu item keeps the program's id of the item.
constexpr const char* kIdSleutel = "crewdesk-id";
// An icon larger than this is a mistake of the build, not something to send.
constexpr int kMaxIcoonzijde = 1024;

constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Text for a D-Bus string: GVariant refuses text that is not UTF-8.
std::string geldige_tekst(const std::string& tekst) {
  if (g_utf8_validate(tekst.data(), static_cast<gssize>(tekst.size()), nullptr)) return tekst;
  gchar* heel = g_utf8_make_valid(tekst.data(), static_cast<gssize>(tekst.size()));
  std::string uit(heel);
  g_free(heel);
  return uit;
}

// A dbusmenu label reads "_x" as a mnemonic; our texts are shown as written.
std::string menulabel(const std::string& tekst) {
  std::string uit;
  for (const char c : geldige_tekst(tekst)) {
    if (c == '_') uit += '_';
    uit += c;
  }
  return uit;
}

GVariant* lege_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// The icon as StatusNotifierItem wants it: ARGB32 in network byte order, so
// each RGBA pixel becomes the bytes A, R, G, B.
GVariant* als_pixmaps(const Afbeelding& beeld) {
  std::vector<std::uint8_t> argb(beeld.rgba.size());
  for (std::size_t i = 0; i + 3 < beeld.rgba.size(); i += 4) {
    argb[i] = beeld.rgba[i + 3];
    argb[i + 1] = beeld.rgba[i];
    argb[i + 2] = beeld.rgba[i + 1];
    argb[i + 3] = beeld.rgba[i + 2];
  }
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariant* pixmap = g_variant_new("(ii@ay)", static_cast<gint32>(beeld.breedte),
                                   static_cast<gint32>(beeld.hoogte), bytes);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

bool bruikbaar(const Afbeelding& beeld) {
  if (beeld.breedte <= 0 || beeld.hoogte <= 0) return false;
  if (beeld.breedte > kMaxIcoonzijde || beeld.hoogte > kMaxIcoonzijde) return false;
  const auto pixels = static_cast<std::size_t>(beeld.breedte) * static_cast<std::size_t>(beeld.hoogte);
  return beeld.rgba.size() == pixels * 4;
}

// The program's id of a dbusmenu item ("" for separators and submenus).
std::string programma_id(DbusmenuMenuitem* item) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdSleutel));
  return id == nullptr ? std::string() : std::string(id);
}

// Depth-first search for the item with the program's id `id`. Our own menus
// are a few levels deep at most.
DbusmenuMenuitem* zoek_programma_id(DbusmenuMenuitem* ouder, const std::string& id) {
  for (GList* l = dbusmenu_menuitem_get_children(ouder); l != nullptr; l = l->next) {
    auto* kind = DBUSMENU_MENUITEM(l->data);
    if (programma_id(kind) == id) return kind;
    if (DbusmenuMenuitem* dieper = zoek_programma_id(kind, id)) return dieper;
  }
  return nullptr;
}

// Runs `werk` on the loop thread and hands back its answer; `bij_falen` when
// the loop is gone. Nothing is thrown past this point.
template <typename R, typename F>
R op_lus(const UiDraad* ui, R bij_falen, F&& werk) {
  try {
    return ui->voer_uit<R>(std::forward<F>(werk), bij_falen);
  } catch (const std::exception&) {
    return bij_falen;
  }
}

}  // namespace

// Everything of the tray that lives on the loop thread. Only the Systeemvak
// holds it strongly; handles hold it weakly and look at it only on the loop
// thread, so it is always made and destroyed there.
struct SysteemvakToestand {
  const UiDraad* ui = nullptr;
  std::function<void(const std::string&)> menu_gekozen;
  std::function<void()> linksklik;
  std::string id;
  std::string titel;
  std::string busnaam;
  std::string tooltip;
  GVariant* pixmaps = nullptr;

  DbusmenuMenuitem* wortel = nullptr;
  DbusmenuServer* server = nullptr;

  GDBusConnection* verbinding = nullptr;
  GDBusNodeInfo* interfaces = nullptr;
  GCancellable* annuleren = nullptr;
  guint object_id = 0;
  guint naam_id = 0;
  guint watch_id = 0;
  guint signaal_id = 0;

  // What we know of the tray host. `generatie` counts the watchers seen, so
  // that an answer from a watcher that has since gone is not believed.
  bool naam_verkregen = false;
  std::string watcher;  // unique bus name of the watcher; empty: none
  unsigned generatie = 0;
  bool geregistreerd = false;
  bool host = false;
  std::atomic<bool> getoond{false};

  SysteemvakToestand() = default;
  SysteemvakToestand(const SysteemvakToestand&) = delete;
  SysteemvakToestand& operator=(const SysteemvakToestand&) = delete;
  ~SysteemvakToestand();

  DbusmenuMenuitem* maak_item(const Menupunt& punt);
  void verbind();
  void registreer();
  void vraag_host();
  void werk_getoond_bij() { getoond = !watcher.empty() && geregistreerd && host; }
  void watcher_verschenen(const char* eigenaar);
  void watcher_verdwenen();
};

namespace {

struct Aanvraag {
  SysteemvakToestand* toestand;
  unsigned generatie;
};

// Calls a handler of the program from a GLib callback: nothing may be thrown
// through C frames.
template <typename F>
void roep_aan(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (...) {  // the click is dropped; the tray goes on
  }
}

void bij_gekozen(DbusmenuMenuitem* item, guint /*tijdstempel*/, gpointer data) {
  auto* t = static_cast<SysteemvakToestand*>(data);
  // A host should not send clicks on a disabled item; if one does, it is ignored.
  if (!dbusmenu_menuitem_property_get_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED)) return;
  const std::string id = programma_id(item);
  if (id.empty() || !t->menu_gekozen) return;
  roep_aan([&] { t->menu_gekozen(id); });
}

void ontkoppel_alles(DbusmenuMenuitem* ouder, gpointer data) {
  for (GList* l = dbusmenu_menuitem_get_children(ouder); l != nullptr; l = l->next) {
    g_signal_handlers_disconnect_by_data(l->data, data);
    ontkoppel_alles(DBUSMENU_MENUITEM(l->data), data);
  }
}

void bij_methode(GDBusConnection* /*verbinding*/, const gchar* /*afzender*/, const gchar* /*pad*/,
                 const gchar* /*interface*/, const gchar* methode, GVariant* /*parameters*/,
                 GDBusMethodInvocation* aanroep, gpointer data) {
  auto* t = static_cast<SysteemvakToestand*>(data);
  g_dbus_method_invocation_return_value(aanroep, nullptr);
  // The left click. A right click is the host's business: it shows the
  // exported menu itself. Middle click and scrolling mean nothing here.
  if (g_strcmp0(methode, "Activate") == 0 && t->linksklik) roep_aan([&] { t->linksklik(); });
}

GVariant* bij_eigenschap(GDBusConnection* /*verbinding*/, const gchar* /*afzender*/, const gchar* /*pad*/,
                         const gchar* /*interface*/, const gchar* naam, GError** fout, gpointer data) {
  auto* t = static_cast<SysteemvakToestand*>(data);
  const std::string n = naam;
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(t->id.c_str());
  if (n == "Title") return g_variant_new_string(t->titel.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  if (n == "IconPixmap") return g_variant_ref(t->pixmaps);
  if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return lege_pixmaps();
  if (n == "IconThemePath" || n == "IconName" || n == "OverlayIconName" || n == "AttentionIconName" ||
      n == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (n == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", lege_pixmaps(), t->tooltip.c_str(), "");
  if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (n == "Menu") return g_variant_new_object_path(kMenuPad);
  g_set_error(fout, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", naam);
  return nullptr;
}

const GDBusInterfaceVTable kItemVtable = {bij_methode, bij_eigenschap, nullptr, {}};

void bij_naam_verkregen(GDBusConnection* /*verbinding*/, const gchar* /*naam*/, gpointer data) {
  auto* t = static_cast<SysteemvakToestand*>(data);
  t->naam_verkregen = true;
  t->registreer();
}

void bij_naam_kwijt(GDBusConnection* /*verbinding*/, const gchar* /*naam*/, gpointer data) {
  auto* t = static_cast<SysteemvakToestand*>(data);
  t->naam_verkregen = false;
  t->geregistreerd = false;
  t->werk_getoond_bij();
}

void bij_watcher_verschenen(GDBusConnection* /*verbinding*/, const gchar* /*naam*/, const gchar* eigenaar,
                            gpointer data) {
  static_cast<SysteemvakToestand*>(data)->watcher_verschenen(eigenaar);
}

void bij_watcher_verdwenen(GDBusConnection* /*verbinding*/, const gchar* /*naam*/, gpointer data) {
  static_cast<SysteemvakToestand*>(data)->watcher_verdwenen();
}

void bij_watchersignaal(GDBusConnection* /*verbinding*/, const gchar* afzender, const gchar* /*pad*/,
                        const gchar* /*interface*/, const gchar* signaal, GVariant* /*parameters*/,
                        gpointer data) {
  auto* t = static_cast<SysteemvakToestand*>(data);
  if (t->watcher.empty() || g_strcmp0(afzender, t->watcher.c_str()) != 0) return;
  if (g_strcmp0(signaal, "StatusNotifierHostRegistered") == 0) {
    t->host = true;
  } else if (g_strcmp0(signaal, "StatusNotifierHostUnregistered") == 0) {
    t->host = false;
  } else {
    return;
  }
  t->werk_getoond_bij();
}

// The answer to a call made for `aanvraag` (nothing on an error). `actueel`
// is false when the call was cancelled (the tray may be gone: look at nothing
// of it) or when the watcher it was meant for has changed since.
GVariant* neem_antwoord(GObject* bron, GAsyncResult* resultaat, const Aanvraag& aanvraag, bool& actueel) {
  GError* fout = nullptr;
  GVariant* antwoord = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bron), resultaat, &fout);
  const bool geannuleerd = fout != nullptr && g_error_matches(fout, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (fout != nullptr) g_error_free(fout);
  actueel = !geannuleerd && aanvraag.generatie == aanvraag.toestand->generatie;
  return antwoord;
}

void bij_registratie(GObject* bron, GAsyncResult* resultaat, gpointer data) {
  const std::unique_ptr<Aanvraag> aanvraag(static_cast<Aanvraag*>(data));
  bool actueel = false;
  GVariant* antwoord = neem_antwoord(bron, resultaat, *aanvraag, actueel);
  if (antwoord != nullptr) g_variant_unref(antwoord);
  if (!actueel) return;
  aanvraag->toestand->geregistreerd = antwoord != nullptr;
  aanvraag->toestand->werk_getoond_bij();
}

void bij_hostantwoord(GObject* bron, GAsyncResult* resultaat, gpointer data) {
  const std::unique_ptr<Aanvraag> aanvraag(static_cast<Aanvraag*>(data));
  bool actueel = false;
  GVariant* antwoord = neem_antwoord(bron, resultaat, *aanvraag, actueel);
  if (!actueel) {
    if (antwoord != nullptr) g_variant_unref(antwoord);
    return;
  }
  SysteemvakToestand* t = aanvraag->toestand;
  if (antwoord == nullptr) {
    // A watcher without this property (an older one) cannot say; it does take
    // registrations, so take it that a host shows them.
    t->host = true;
  } else {
    GVariant* waarde = nullptr;
    g_variant_get(antwoord, "(v)", &waarde);
    t->host = g_variant_is_of_type(waarde, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(waarde);
    g_variant_unref(waarde);
    g_variant_unref(antwoord);
  }
  t->werk_getoond_bij();
}

}  // namespace

DbusmenuMenuitem* SysteemvakToestand::maak_item(const Menupunt& punt) {
  DbusmenuMenuitem* item = dbusmenu_menuitem_new();
  switch (punt.soort) {
    case Menusoort::scheidingslijn:
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
      return item;
    case Menusoort::submenu:
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, menulabel(punt.tekst).c_str());
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                     DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
      for (const Menupunt& kind : punt.kinderen) {
        if (DbusmenuMenuitem* k = maak_item(kind)) {
          dbusmenu_menuitem_child_append(item, k);
          g_object_unref(k);
        }
      }
      return item;
    case Menusoort::item:
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, menulabel(punt.tekst).c_str());
      dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
      g_object_set_data_full(G_OBJECT(item), kIdSleutel, g_strdup(punt.id.c_str()), g_free);
      g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(bij_gekozen), this);
      return item;
    case Menusoort::ongedaan_maken:
    case Menusoort::opnieuw_doen:
    case Menusoort::knippen:
    case Menusoort::kopieren:
    case Menusoort::plakken:
    case Menusoort::alles_selecteren:
      break;  // editing entries act on a focused page; a tray menu has none
  }
  g_object_unref(item);
  return nullptr;
}

void SysteemvakToestand::verbind() {
  GError* fout = nullptr;
  verbinding = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &fout);
  if (verbinding == nullptr) {
    g_error_free(fout);
    return;  // no session bus: the tray exists, nobody sees it
  }
  interfaces = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  object_id = g_dbus_connection_register_object(verbinding, kItemPad, interfaces->interfaces[0], &kItemVtable,
                                                this, nullptr, &fout);
  if (object_id == 0) {
    g_error_free(fout);
    return;
  }
  server = dbusmenu_server_new(kMenuPad);
  dbusmenu_server_set_root(server, wortel);

  // Subscribed before the watcher is watched, so that no host change between
  // our question and its answer goes unseen.
  signaal_id = g_dbus_connection_signal_subscribe(verbinding, nullptr, kWatcherInterface, nullptr, kWatcherPad,
                                                  nullptr, G_DBUS_SIGNAL_FLAGS_NONE, bij_watchersignaal, this,
                                                  nullptr);
  naam_id = g_bus_own_name_on_connection(verbinding, busnaam.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                         bij_naam_verkregen, bij_naam_kwijt, this, nullptr);
  watch_id = g_bus_watch_name_on_connection(verbinding, kWatcherNaam, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            bij_watcher_verschenen, bij_watcher_verdwenen, this, nullptr);
}

void SysteemvakToestand::watcher_verschenen(const char* eigenaar) {
  watcher = eigenaar;
  ++generatie;
  geregistreerd = false;
  host = false;
  werk_getoond_bij();
  vraag_host();
  registreer();
}

void SysteemvakToestand::watcher_verdwenen() {
  watcher.clear();
  ++generatie;
  geregistreerd = false;
  host = false;
  werk_getoond_bij();
}

void SysteemvakToestand::registreer() {
  if (verbinding == nullptr || !naam_verkregen || watcher.empty()) return;
  g_dbus_connection_call(verbinding, watcher.c_str(), kWatcherPad, kWatcherInterface, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", busnaam.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         kWatcherTimeoutMs, annuleren, bij_registratie, new Aanvraag{this, generatie});
}

void SysteemvakToestand::vraag_host() {
  g_dbus_connection_call(verbinding, watcher.c_str(), kWatcherPad, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kWatcherTimeoutMs, annuleren,
                         bij_hostantwoord, new Aanvraag{this, generatie});
}

SysteemvakToestand::~SysteemvakToestand() {
  // Answers still on their way come back cancelled and touch nothing of ours.
  g_cancellable_cancel(annuleren);
  if (watch_id != 0) g_bus_unwatch_name(watch_id);
  if (naam_id != 0) g_bus_unown_name(naam_id);
  if (signaal_id != 0) g_dbus_connection_signal_unsubscribe(verbinding, signaal_id);
  if (object_id != 0) g_dbus_connection_unregister_object(verbinding, object_id);
  // A click already queued by dbusmenu must not reach a tray that is gone.
  ontkoppel_alles(wortel, this);
  if (server != nullptr) g_object_unref(server);
  g_object_unref(wortel);
  if (interfaces != nullptr) g_dbus_node_info_unref(interfaces);
  if (verbinding != nullptr) g_object_unref(verbinding);
  g_object_unref(annuleren);
  g_variant_unref(pixmaps);
}

namespace {

class Puntvat final : public platform::Menupunthandvat {
 public:
  Puntvat(std::weak_ptr<SysteemvakToestand> toestand, const UiDraad* ui, gint item_id)
      : toestand_(std::move(toestand)), ui_(ui), item_id_(item_id) {}

  bool zet_tekst(const std::string& tekst) override {
    const std::string label = menulabel(tekst);
    return wijzig([&](DbusmenuMenuitem* item) {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, label.c_str());
    });
  }

  bool zet_ingeschakeld(bool ingeschakeld) override {
    return wijzig([&](DbusmenuMenuitem* item) {
      dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, ingeschakeld ? TRUE : FALSE);
    });
  }

 private:
  template <typename F>
  bool wijzig(F&& f) {
    return op_lus<bool>(ui_, false, [&, zwak = toestand_]() {
      const auto t = zwak.lock();
      if (!t) return false;
      DbusmenuMenuitem* item = dbusmenu_menuitem_find_id(t->wortel, item_id_);
      if (item == nullptr) return false;
      f(item);
      return true;
    });
  }

  std::weak_ptr<SysteemvakToestand> toestand_;
  const UiDraad* ui_;
  gint item_id_;
};

class Menuvat final : public platform::Menuhandvat {
 public:
  Menuvat(std::weak_ptr<SysteemvakToestand> toestand, const UiDraad* ui) : toestand_(std::move(toestand)), ui_(ui) {}

  std::shared_ptr<platform::Menupunthandvat> punt(const std::string& id) override {
    return handvat(op_lus<gint>(ui_, -1, [&, zwak = toestand_]() -> gint {
      const auto t = zwak.lock();
      if (!t || id.empty()) return -1;
      DbusmenuMenuitem* item = zoek_programma_id(t->wortel, id);
      return item == nullptr ? -1 : dbusmenu_menuitem_get_id(item);
    }));
  }

  std::shared_ptr<platform::Menupunthandvat> voeg_punt_in(std::size_t positie, const Menupunt& punt) override {
    return handvat(voeg_in(positie, punt));
  }

  bool voeg_scheiding_in(std::size_t positie) override {
    Menupunt scheiding;
    scheiding.soort = Menusoort::scheidingslijn;
    return voeg_in(positie, scheiding) >= 0;
  }

 private:
  // The dbusmenu id of the new top-level item, or -1. A position past the end
  // appends.
  gint voeg_in(std::size_t positie, const Menupunt& punt) {
    return op_lus<gint>(ui_, -1, [&, zwak = toestand_]() -> gint {
      const auto t = zwak.lock();
      if (!t) return -1;
      DbusmenuMenuitem* item = t->maak_item(punt);
      if (item == nullptr) return -1;
      const std::size_t aantal = g_list_length(dbusmenu_menuitem_get_children(t->wortel));
      const auto plek = static_cast<guint>(std::min({positie, aantal, std::size_t{G_MAXUINT}}));
      const gboolean gelukt = dbusmenu_menuitem_child_add_position(t->wortel, item, plek);
      const gint id = dbusmenu_menuitem_get_id(item);
      g_object_unref(item);
      return gelukt ? id : -1;
    });
  }

  std::shared_ptr<platform::Menupunthandvat> handvat(gint item_id) {
    if (item_id < 0) return nullptr;
    return std::make_shared<Puntvat>(toestand_, ui_, item_id);
  }

  std::weak_ptr<SysteemvakToestand> toestand_;
  const UiDraad* ui_;
};

std::string nieuwe_busnaam() {
  static std::atomic<unsigned> teller{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++teller);
}

}  // namespace

Systeemvak::Systeemvak(std::shared_ptr<SysteemvakToestand> toestand, const UiDraad& ui)
    : toestand_(std::move(toestand)),
      menu_(std::make_shared<Menuvat>(toestand_, &ui)),
      ui_(&ui),
      busnaam_(toestand_->busnaam) {}

std::unique_ptr<Systeemvak> Systeemvak::maak(const platform::Systeemvakopties& opties,
                                             std::function<void(const std::string& id)> menu_gekozen,
                                             const UiDraad& ui) {
  if (!bruikbaar(opties.icoon)) return nullptr;
  auto toestand = op_lus<std::shared_ptr<SysteemvakToestand>>(&ui, nullptr, [&] {
    auto t = std::make_shared<SysteemvakToestand>();
    t->ui = &ui;
    t->menu_gekozen = std::move(menu_gekozen);
    t->linksklik = opties.linksklik;
    t->id = geldige_tekst(opties.id);
    t->titel = geldige_tekst(opties.titel);
    t->busnaam = nieuwe_busnaam();
    t->tooltip = geldige_tekst(opties.tooltip);
    t->pixmaps = g_variant_ref_sink(als_pixmaps(opties.icoon));
    t->annuleren = g_cancellable_new();
    t->wortel = dbusmenu_menuitem_new();
    for (const Menupunt& punt : opties.menu) {
      if (DbusmenuMenuitem* item = t->maak_item(punt)) {
        dbusmenu_menuitem_child_append(t->wortel, item);
        g_object_unref(item);
      }
    }
    t->verbind();
    return t;
  });
  if (!toestand) return nullptr;
  return std::unique_ptr<Systeemvak>(new Systeemvak(std::move(toestand), ui));
}

Systeemvak::~Systeemvak() {
  // The last strong reference goes on the loop thread, where the bus objects live.
  auto toestand = std::move(toestand_);
  op_lus<bool>(ui_, false, [&] {
    toestand.reset();
    return true;
  });
}

bool Systeemvak::zet_tooltip(const std::string& tekst) {
  const std::string geldig = geldige_tekst(tekst);
  return op_lus<bool>(ui_, false, [&, zwak = std::weak_ptr<SysteemvakToestand>(toestand_)] {
    const auto t = zwak.lock();
    if (!t) return false;
    t->tooltip = geldig;
    if (t->object_id != 0) {
      g_dbus_connection_emit_signal(t->verbinding, nullptr, kItemPad, kItemInterface, "NewToolTip", nullptr, nullptr);
    }
    return true;
  });
}

bool Systeemvak::getoond() const { return toestand_->getoond; }

}  // namespace crewdesk::gtk
