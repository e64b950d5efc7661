// The one message a start that cannot go on leaves behind.
#pragma once

#include <string>

namespace crewdesk {

// Reports an error that ends the start: "error while running <product>: <melding>".
void meld_fatale_fout(const std::string& melding);

}  // namespace crewdesk
