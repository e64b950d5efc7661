#include "common/vensterkenmerken.hpp"

#include <string>

namespace crewdesk {

namespace {

bool is_witruimte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_scheiding(char c) { return is_witruimte(c) || c == '=' || c == ','; }

std::string ascii_klein(std::string_view tekst) {
  std::string uit(tekst);
  for (char& c : uit) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return uit;
}

}  // namespace

// The tokenizer of the HTML standard for window.open's features: names and
// values are runs between separators (white space, '=' and ','); a name is
// followed by its value only across white space and one run holding '='.
bool kenmerken_geven_positie(std::string_view kenmerken) {
  std::size_t i = 0;
  const std::size_t n = kenmerken.size();
  while (i < n) {
    while (i < n && is_scheiding(kenmerken[i])) ++i;
    const std::size_t begin = i;
    while (i < n && !is_scheiding(kenmerken[i])) ++i;
    const std::string naam = ascii_klein(kenmerken.substr(begin, i - begin));
    if (naam == "left" || naam == "top" || naam == "screenx" || naam == "screeny") return true;
    while (i < n && kenmerken[i] != '=' && kenmerken[i] != ',' && is_witruimte(kenmerken[i])) ++i;
    if (i < n && is_scheiding(kenmerken[i])) {
      while (i < n && is_scheiding(kenmerken[i]) && kenmerken[i] != ',') ++i;
      while (i < n && !is_scheiding(kenmerken[i])) ++i;  // the value
    }
  }
  return false;
}

}  // namespace crewdesk
