// The program's side of its web-process extension (see uitbreiding.cpp).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace crewdesk::gtk::webproces {

// Loads the extension into every web process of `context`, when it is
// installed beside the executable. False when it is missing: pages then run
// their scripts from their content manager (pop-ups see their opener's),
// every followed link counts as the window's own, and no pop-up or mail link
// counts as the top-level document's own request (each needs the user's click).
bool koppel(WebKitWebContext* context);

// Gives a page the scripts it runs at the start of each top-level document:
// web processes yet to start get them in their start data, running ones
// hear them now, before the page loads anything.
void geef_paginascripts(WebKitWebContext* context, std::uint64_t pagina, const std::vector<std::string>& scripts);

}  // namespace crewdesk::gtk::webproces
