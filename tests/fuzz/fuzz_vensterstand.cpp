// The window-state file. Whatever reads must survive the program's own write:
// the file it writes reads back as the same state.
#include "fuzz.hpp"
#include "window/vensterstand.hpp"

using namespace crewdesk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto stand = lees_vensterstand(fuzz::als_tekst(data, size));
  if (!stand) return 0;
  const auto opnieuw = lees_vensterstand(schrijf_vensterstand(*stand));
  fuzz::moet(opnieuw && *opnieuw == *stand);
  return 0;
}
