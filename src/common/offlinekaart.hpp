// The offline card: the start page put in card mode by a prelude, shown in a
// window whose address cannot be reached. Built by the backend that serves
// the start page, from the program's description of the card.
#pragma once

#include <string>
#include <string_view>

#include "common/waarden.hpp"

namespace crewdesk {

// The script that puts the start page in card mode, run before the page's
// own script: `<script>` element included, safe for any address.
std::string kaart_voorwerk(const Offlinekaart& kaart);

// The start page with the card's prelude at the start of its head.
std::string kaart_pagina(std::string_view startpagina, const Offlinekaart& kaart);

}  // namespace crewdesk
