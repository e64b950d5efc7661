/*
 * Hands a desktop notification to the session bus's notification service with an asynchronous
 * Notify call, so the loop never waits on the server. stuur_melding builds the arguments and
 * queues the call; bij_antwoord later receives the reply, logs a refusal with its reason and
 * otherwise just releases the reply.
 */
#include "platform/gtk/melding.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include "platform/gtk/gobject.hpp"

namespace crewdesk::gtk {

namespace {

constexpr const char* meldingdienst = "org.freedesktop.Notifications";
constexpr const char* meldingpad = "/org/freedesktop/Notifications";

void bij_antwoord(GObject* bron, GAsyncResult* uitkomst, gpointer) {
  GError* fout = nullptr;
  GVariant* antwoord = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bron), uitkomst, &fout);
  GErrorPtr weg(fout);
  if (antwoord == nullptr) {
    g_message("the desktop did not take a notification: %s", fout != nullptr ? fout->message : "no reason given");
    return;
  }
  g_variant_unref(antwoord);
}

}  // namespace

bool stuur_melding(const std::string& afzender, const std::string& titel, const std::string& tekst) {
  GError* fout = nullptr;
  // Only getting the session bus connection blocks; without a connection no notification can be
  // sent and the caller gets false.
  GPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &fout));
  GErrorPtr weg(fout);
  if (!bus) return false;
  const std::string& naam = afzender;
  const gchar* const geen_acties[] = {nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Lets the desktop tie the notification to this program's windows.
  g_variant_builder_add(&hints, "{sv}", "sender-pid", g_variant_new_int64(getpid()));
  // No replaced notification, no icon of its own, the server's own timeout.
  GVariant* argumenten = g_variant_new("(susss^asa{sv}i)", naam.c_str(), 0U, "", titel.c_str(), tekst.c_str(),
                                       geen_acties, &hints, -1);
  g_dbus_connection_call(bus.get(), meldingdienst, meldingpad, meldingdienst, "Notify", argumenten,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, bij_antwoord, nullptr);
  // True means the call was queued, not that the desktop showed it.
  return true;
}

}  // namespace crewdesk::gtk
