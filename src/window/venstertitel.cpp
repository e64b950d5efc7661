#include "window/venstertitel.hpp"

#include "kern/identiteit.hpp"
#include "common/unicode.hpp"

namespace crewdesk {

std::string venstertitel(std::string_view documenttitel) {
  // Titles come from web pages; a broken byte sequence must not end up in a
  // window title, and the white-space test needs well-formed text.
  const std::string tekst = unicode::to_utf8_lossy(documenttitel);
  const std::string_view t = unicode::trim(tekst);
  if (t.empty() || t.starts_with("Pelmora Software |") || t.starts_with("Pelmora Software \u2013")) {
    return std::string(productnaam);
  }
  if (t.find(productnaam) != std::string_view::npos) return std::string(t);
  std::string titel(t);
  titel.append(" \u2014 ");
  titel.append(productnaam);
  return titel;
}

}  // namespace crewdesk
