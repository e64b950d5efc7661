// The main window and the handlers at its edges.
#pragma once

#include <optional>
#include <string>

#include "kern/applicatie.hpp"
#include "platform/platform.hpp"

namespace crewdesk {

// Builds the main window, hidden, on the start address, with the desktop
// marker script and its handlers. An error text when the shell refuses.
std::optional<std::string> maak_hoofdvenster(Applicatie& app);

// The handlers, for the main window (all four) and document windows (title and downloads).
bool navigatie_afhandelen(Applicatie& app, const std::string& url);
platform::PopupAntwoord popup_afhandelen(Applicatie& app, const platform::PopupVerzoek& verzoek);
void titel_afhandelen(Applicatie& app, const std::string& label, const std::string& documenttitel);

// Hands a web address (mailto, tel, http, https only) to the desktop's
// default handler. Failures are dropped.
void open_extern(Applicatie& app, const std::string& url);

// A mail or phone address the main window cannot show: a followed link goes
// out once per gesture (the application's own page always may), a script's
// navigation when the navigation rule lets it out.
void extern_adres_afhandelen(Applicatie& app, const std::string& url, const std::optional<Aanvrager>& aanvrager);

// Whether the page's request may start something outside its page (a window,
// the desktop's handler, a download opened); a gesture it starts under is
// used up.
bool starten_toegestaan(Applicatie& app, const Aanvrager& aanvrager);

}  // namespace crewdesk
