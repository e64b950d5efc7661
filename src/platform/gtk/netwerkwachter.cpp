#include "platform/gtk/netwerkwachter.hpp"

#include "platform/gtk/gobject.hpp"

namespace crewdesk::gtk {

namespace {

constexpr const char* login1_naam = "org.freedesktop.login1";
constexpr const char* login1_pad = "/org/freedesktop/login1";
constexpr const char* login1_interface = "org.freedesktop.login1.Manager";

}  // namespace

Netwerkwachter::Netwerkwachter(std::function<void()> terug) : terug_(std::move(terug)) {
  monitor_ = G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()));
  netwerk_id_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(bij_netwerk), this);
  // The system bus may be slow or absent; the loop never waits for it.
  annuleren_ = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SYSTEM, annuleren_, bij_systeembus, this);
}

Netwerkwachter::~Netwerkwachter() {
  g_cancellable_cancel(annuleren_);
  g_object_unref(annuleren_);
  if (netwerk_id_ != 0) g_signal_handler_disconnect(monitor_, netwerk_id_);
  g_object_unref(monitor_);
  if (systeembus_ != nullptr) {
    if (abonnement_ != 0) g_dbus_connection_signal_unsubscribe(systeembus_, abonnement_);
    g_object_unref(systeembus_);
  }
  if (naamwacht_ != 0) g_bus_unwatch_name(naamwacht_);
}

void Netwerkwachter::bij_netwerk(GNetworkMonitor*, gboolean beschikbaar, gpointer data) {
  if (beschikbaar) static_cast<Netwerkwachter*>(data)->terug_();
}

void Netwerkwachter::bij_systeembus(GObject*, GAsyncResult* resultaat, gpointer data) {
  GError* fout = nullptr;
  GDBusConnection* bus = g_bus_get_finish(resultaat, &fout);
  if (bus == nullptr) {
    // Cancelled with the watcher (which is gone then), or no system bus:
    // the network monitor alone tells.
    const bool geannuleerd = g_error_matches(fout, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    GErrorPtr weg(fout);
    if (!geannuleerd) g_debug("no system bus (%s): the return from suspend goes unnoticed", weg->message);
    return;
  }
  auto* self = static_cast<Netwerkwachter*>(data);
  // A system bus that goes away must not end the program (GDBus's default
  // for the shared connection).
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  self->systeembus_ = bus;
  self->naamwacht_ = g_bus_watch_name_on_connection(bus, login1_naam, G_BUS_NAME_WATCHER_FLAGS_NONE, bij_eigenaar,
                                                    bij_geen_eigenaar, self, nullptr);
  self->abonnement_ = g_dbus_connection_signal_subscribe(bus, login1_naam, login1_interface, "PrepareForSleep",
                                                         login1_pad, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, bij_slaap,
                                                         self, nullptr);
}

void Netwerkwachter::bij_eigenaar(GDBusConnection*, const gchar*, const gchar* eigenaar, gpointer data) {
  static_cast<Netwerkwachter*>(data)->login1_eigenaar_ = eigenaar != nullptr ? eigenaar : "";
}

void Netwerkwachter::bij_geen_eigenaar(GDBusConnection*, const gchar*, gpointer data) {
  static_cast<Netwerkwachter*>(data)->login1_eigenaar_.clear();
}

void Netwerkwachter::bij_slaap(GDBusConnection*, const gchar* afzender, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer data) {
  auto* self = static_cast<Netwerkwachter*>(data);
  // A signal sent straight to this connection passes the bus's match rule
  // whoever sent it: only the name's owner itself counts.
  if (afzender == nullptr || self->login1_eigenaar_.empty() || self->login1_eigenaar_ != afzender) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean gaat_slapen = TRUE;
  g_variant_get(parameters, "(b)", &gaat_slapen);
  if (!gaat_slapen) self->terug_();
}

}  // namespace crewdesk::gtk
