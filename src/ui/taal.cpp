#include "ui/taal.hpp"

#include <cstdlib>
#include <mutex>

#include "common/unicode.hpp"

namespace crewdesk {

namespace {

// An environment value only counts when it is valid Unicode; otherwise the
// next source is asked.
std::optional<std::string_view> bruikbaar(const std::optional<std::string>& waarde) {
  if (!waarde || !unicode::is_valid_utf8(*waarde)) return std::nullopt;
  return std::string_view(*waarde);
}

char ascii_klein(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::string> omgevingsvariabele(const char* naam) {
  const char* waarde = std::getenv(naam);
  if (waarde == nullptr) return std::nullopt;
  return std::string(waarde);
}

}  // namespace

std::string_view taalcode_uit_waarde(std::string_view ruwe_waarde) {
  // Only the first two bytes decide, and no character outside ASCII lowers to
  // an ASCII letter in "tr" or "en", so lowering those two ASCII bytes gives
  // the same answer as lowering the whole text.
  if (ruwe_waarde.size() < 2) return "nl";
  const char a = ascii_klein(ruwe_waarde[0]);
  const char b = ascii_klein(ruwe_waarde[1]);
  if (a == 't' && b == 'r') return "tr";
  if (a == 'e' && b == 'n') return "en";
  return "nl";
}

std::string landinstelling_uit_uitvoer(std::string_view uitvoer) {
  const std::string tekst = unicode::to_utf8_lossy(uitvoer);
  const auto woorden = unicode::split_white_space(tekst);
  return woorden.empty() ? std::string() : std::string(woorden.back());
}

std::string_view bepaal_taalcode(const Taalbronnen& bronnen) {
  if (const auto lang = bruikbaar(bronnen.lang)) return taalcode_uit_waarde(*lang);
  if (const auto language = bruikbaar(bronnen.language)) return taalcode_uit_waarde(*language);
  if (bronnen.landinstelling_opvragen) {
    if (const auto uitvoer = bronnen.landinstelling_opvragen()) {
      return taalcode_uit_waarde(landinstelling_uit_uitvoer(*uitvoer));
    }
  }
  return taalcode_uit_waarde("");
}

Opdracht landinstelling_opdracht() {
  return {"cmd", {"/C", R"(reg query "HKCU\Control Panel\International" /v LocaleName)"}};
}

namespace {

std::once_flag taal_gekozen;
std::string_view gekozen_code;

}  // namespace

const Teksten& leg_taal_vast(const std::function<std::optional<std::string>()>& landinstelling_opvragen) {
  // Exactly once; concurrent first callers wait for it.
  std::call_once(taal_gekozen, [&] {
    gekozen_code = bepaal_taalcode(Taalbronnen{
        .lang = omgevingsvariabele("LANG"),
        .language = omgevingsvariabele("LANGUAGE"),
        .landinstelling_opvragen = landinstelling_opvragen,
    });
  });
  return teksten_voor(gekozen_code);
}

std::string_view taalcode() {
  leg_taal_vast(nullptr);
  return gekozen_code;
}

const Teksten& teksten() { return teksten_voor(taalcode()); }

}  // namespace crewdesk
