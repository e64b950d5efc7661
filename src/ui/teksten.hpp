// The client's own interface texts in its three languages. Every native text
// the program shows comes from one of these records; a missing text is a
// compile error, not a blank label.
#pragma once

#include <string>
#include <string_view>

namespace crewdesk {

struct Teksten {
  std::string_view menu_openen;
  std::string_view menu_afsluiten;
  std::string_view menu_bestand;
  std::string_view menu_afdrukken;
  std::string_view menu_beeld;
  std::string_view menu_vernieuwen;
  std::string_view menu_inzoomen;
  std::string_view menu_uitzoomen;
  std::string_view menu_werkelijke_grootte;
  std::string_view menu_volledig_scherm;
  std::string_view menu_bewerken;
  std::string_view menu_help;
  std::string_view menu_controleren;
  std::string_view menu_over;
  std::string_view nieuwste_titel;
  std::string_view nieuwste_uitleg;
  std::string_view installeren_titel;
  std::string_view installeren_uitleg;
  std::string_view over_uitleg;
  std::string_view download_opgeslagen;
  std::string_view download_mislukt;
  std::string_view document_naam;
  std::string_view systeemvak_titel;
  std::string_view systeemvak_uitleg;
  std::string_view bijwerken_knop;
  std::string_view bijwerken_bezig;
  std::string_view nieuwe_versie_titel;
  std::string_view nieuwe_versie_uitleg;
  std::string_view nieuwe_versie_tooltip;
  std::string_view bijwerken_mislukt_titel;
  std::string_view bijwerken_mislukt_uitleg;
};

extern const Teksten TEKSTEN_NL;
extern const Teksten TEKSTEN_EN;
extern const Teksten TEKSTEN_TR;

// The table for a language code: "tr" and "en" have their own, anything else is Dutch.
const Teksten& teksten_voor(std::string_view taalcode);

// Replaces every "{versie}" in `sjabloon` by `versie`, as plain text: the
// inserted version is never filled again, whatever it contains.
std::string vul_versie(std::string_view sjabloon, std::string_view versie);

}  // namespace crewdesk
