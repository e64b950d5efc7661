/*
 * Reads accelerator text into a Sneltoets: each word before a '+' must be a known modifier and
 * sets ctrl, shift or alt, and what remains must be a single letter, digit or punctuation key, the
 * word Plus, or F1 to F24.
 */
#include "common/waarden.hpp"

#include <algorithm>

namespace crewdesk {

namespace {

std::string hoofdletters(std::string_view tekst) {
  std::string uit(tekst);
  std::transform(uit.begin(), uit.end(), uit.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return uit;
}

}  // namespace

std::optional<Sneltoets> lees_sneltoets(std::string_view tekst) {
  Sneltoets uit;
  while (true) {
    // "-" is itself a key, so split at '+' only: "CmdOrCtrl+-" is Ctrl with minus.
    const std::size_t plus = tekst.find('+');
    if (plus == std::string_view::npos || plus == 0) break;
    const std::string deel = hoofdletters(tekst.substr(0, plus));
    if (deel == "CMDORCTRL" || deel == "COMMANDORCONTROL" || deel == "CTRL" || deel == "CONTROL") {
      uit.ctrl = true;
    } else if (deel == "SHIFT") {
      uit.shift = true;
    } else if (deel == "ALT" || deel == "OPTION") {
      uit.alt = true;
    } else {
      // An unknown modifier rejects the whole text instead of being skipped.
      return std::nullopt;
    }
    tekst.remove_prefix(plus + 1);
  }
  if (tekst.empty() || tekst.find('+') != std::string_view::npos) return std::nullopt;
  if (tekst.size() == 1) {
    const char c = tekst[0];
    const bool letter_of_cijfer = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_of_cijfer && std::string_view("-=,./;'[]\\`").find(c) == std::string_view::npos) return std::nullopt;
    // Single letters are stored upper-cased, so "ctrl+p" gives toets "P".
    uit.toets = hoofdletters(tekst);
    return uit;
  }
  const std::string naam = hoofdletters(tekst);
  if (naam == "PLUS") {
    uit.toets = "Plus";
    return uit;
  }
  // Accepts F1 to F24: the leading-zero test refuses "F0" and "F01", and the stoi bound refuses
  // "F25".
  if (naam.size() >= 2 && naam.size() <= 3 && naam[0] == 'F') {
    const std::string nummer = naam.substr(1);
    if (std::all_of(nummer.begin(), nummer.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        nummer[0] != '0' && std::stoi(nummer) <= 24) {
      uit.toets = naam;
      return uit;
    }
  }
  return std::nullopt;
}

}  // namespace crewdesk
