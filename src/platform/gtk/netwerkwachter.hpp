// Tells when the web content may reach its host again: GIO's network monitor
// reports the network available after a change, or logind reports the return
// from suspend (PrepareForSleep(false) on the system bus, accepted only from
// the process that owns org.freedesktop.login1).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace crewdesk::gtk {

class Netwerkwachter {
 public:
  // `terug` runs on the loop thread, once per report.
  explicit Netwerkwachter(std::function<void()> terug);
  ~Netwerkwachter();
  Netwerkwachter(const Netwerkwachter&) = delete;
  Netwerkwachter& operator=(const Netwerkwachter&) = delete;

 private:
  static void bij_netwerk(GNetworkMonitor* monitor, gboolean beschikbaar, gpointer data);
  static void bij_systeembus(GObject* bron, GAsyncResult* resultaat, gpointer data);
  static void bij_eigenaar(GDBusConnection* bus, const gchar* naam, const gchar* eigenaar, gpointer data);
  static void bij_geen_eigenaar(GDBusConnection* bus, const gchar* naam, gpointer data);
  static void bij_slaap(GDBusConnection* bus, const gchar* afzender, const gchar* pad, const gchar* interface,
                        const gchar* signaal, GVariant* parameters, gpointer data);

  std::function<void()> terug_;
  GNetworkMonitor* monitor_ = nullptr;
  gulong netwerk_id_ = 0;
  GCancellable* annuleren_ = nullptr;
  GDBusConnection* systeembus_ = nullptr;
  guint naamwacht_ = 0;
  guint abonnement_ = 0;
  // The unique bus name that owns org.freedesktop.login1 now; empty: nobody.
  std::string login1_eigenaar_;
};

}  // namespace crewdesk::gtk
