// Desktop notifications over the session bus (org.freedesktop.Notifications),
// sent without waiting for the notification server: a slow or hung server
// must never hold up the event loop and with it every window.
#pragma once

#include <string>

namespace crewdesk::gtk {

// Sends a notification with this title and body, from the named program. False when no session bus
// can be had; the server's answer arrives later and is only logged.
// Loop thread.
bool stuur_melding(const std::string& afzender, const std::string& titel, const std::string& tekst);

}  // namespace crewdesk::gtk
