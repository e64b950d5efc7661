/*
 * Writes the one fatal start message to standard error.
 */
#include "kern/fatale_fout.hpp"

#include <cstdio>

#include "kern/identiteit.hpp"

namespace crewdesk {

void meld_fatale_fout(const std::string& melding) {
  // Printed with an explicit length, because a string_view need not end in a null.
  std::fprintf(stderr, "error while running %.*s: %s\n", static_cast<int>(productnaam.size()), productnaam.data(),
               melding.c_str());
}

}  // namespace crewdesk
