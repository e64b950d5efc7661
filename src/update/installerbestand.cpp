// The receiving file's digest and verdict, the same on every system: each
// piece is hashed only once it is in the file, and a file that missed a piece
// is never verified.
#include "update/installerbestand.hpp"

namespace crewdesk {

bool Installerontvangst::voeg_toe(std::span<const std::byte> stuk) {
  // Nothing is added once the verdict is known: the file must hold exactly
  // the bytes that were verified.
  if (!bestand_ || !is_open(*bestand_) || schrijffout_ || uitkomst_) return false;
  if (!schrijf(*bestand_, stuk)) {
    schrijffout_ = true;
    return false;
  }
  verificatie_.voeg_toe(stuk);
  return true;
}

Verificatie Installerontvangst::verifieer() {
  if (!uitkomst_) {
    // A piece that did not reach the file leaves it different from what was
    // hashed: such a file is never verified.
    const bool heel = !schrijffout_ && bestand_ && is_open(*bestand_);
    uitkomst_ = heel ? verificatie_.klaar() : Verificatie{Verificatie::Uitkomst::handtekening_klopt_niet};
  }
  return *uitkomst_;
}

}  // namespace crewdesk
