// window.open's features text, as a page hands it over. Reading it never
// runs past the text, and a name after a comma is always read as a name,
// whatever came before it: no earlier text hides a position.
#include <string>

#include "common/vensterkenmerken.hpp"
#include "fuzz.hpp"

using namespace crewdesk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string kenmerken(fuzz::als_tekst(data, size));
  (void)kenmerken_geven_positie(kenmerken);
  fuzz::moet(kenmerken_geven_positie(kenmerken + ",top"));
  fuzz::moet(kenmerken_geven_positie(kenmerken + ", screenX=0"));
  return 0;
}
