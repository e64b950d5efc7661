// Choosing the interface language once per run: Dutch, English or Turkish.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/teksten.hpp"

namespace crewdesk {

// Where the language can come from. An environment variable that is unset is
// nullopt; one that is set holds its raw bytes (possibly empty, possibly not
// UTF-8). The locale query runs a command and hands back its standard output;
// it is only consulted when neither variable gives a value.
struct Taalbronnen {
  std::optional<std::string> lang;
  std::optional<std::string> language;
  std::function<std::optional<std::string>()> landinstelling_opvragen;
};

// "nl", "en" or "tr" (static storage) for the given sources.
std::string_view bepaal_taalcode(const Taalbronnen& bronnen);

// The code for a raw language value such as "en_US.UTF-8", "tr-TR" or "".
std::string_view taalcode_uit_waarde(std::string_view ruwe_waarde);

// The locale name from the output of the Windows registry query: its last
// white-space separated word, with ill-formed UTF-8 replaced first.
std::string landinstelling_uit_uitvoer(std::string_view uitvoer);

// The Windows command that prints the user's locale name: "cmd" with exactly
// the two arguments "/C" and the reg query text.
struct Opdracht {
  std::string programma;
  std::vector<std::string> argumenten;
};
Opdracht landinstelling_opdracht();

// The process-wide language, fixed once per run: by the first call of
// `leg_taal_vast` (the environment, then the desktop's locale query), or by
// the first call of `taalcode` before it (the environment alone; nothing set
// means Dutch). The same answer for the rest of the run, on every thread.
const Teksten& leg_taal_vast(const std::function<std::optional<std::string>()>& landinstelling_opvragen);
std::string_view taalcode();
const Teksten& teksten();

}  // namespace crewdesk
