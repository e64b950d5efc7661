#include "common/startbericht.hpp"

#include <nlohmann/json.hpp>

namespace crewdesk {

namespace {

bool zonder_nul(const std::string& tekst) { return tekst.find('\0') == std::string::npos; }

}  // namespace

std::optional<std::string> schrijf_startbericht(const Startbericht& bericht) {
  if (bericht.argumenten.size() > startbericht_max_argumenten) return std::nullopt;
  nlohmann::json j{{"map", bericht.map}, {"argumenten", bericht.argumenten}};
  std::string tekst;
  try {
    tekst = j.dump() + "\n";  // throws on text that is not UTF-8
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  if (tekst.size() > startbericht_max_bytes || !lees_startbericht(tekst)) return std::nullopt;
  return tekst;
}

std::optional<Startbericht> lees_startbericht(std::string_view bytes) {
  if (bytes.size() > startbericht_max_bytes || bytes.empty() || bytes.back() != '\n') return std::nullopt;
  bytes.remove_suffix(1);
  // One line: a newline inside would mean a second message. A raw NUL has no
  // place in JSON text (and the parser would take it for the end).
  if (bytes.find('\n') != std::string_view::npos || bytes.find('\0') != std::string_view::npos) return std::nullopt;
  const auto j = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object() || j.size() != 2 || !j.contains("map") || !j.contains("argumenten")) return std::nullopt;
  const auto& map = j.at("map");
  const auto& argumenten = j.at("argumenten");
  if (!map.is_string() || !argumenten.is_array() || argumenten.size() > startbericht_max_argumenten) {
    return std::nullopt;
  }
  Startbericht bericht;
  bericht.map = map.get<std::string>();
  if (!zonder_nul(bericht.map)) return std::nullopt;
  for (const auto& a : argumenten) {
    if (!a.is_string()) return std::nullopt;
    bericht.argumenten.push_back(a.get<std::string>());
    if (!zonder_nul(bericht.argumenten.back())) return std::nullopt;
  }
  return bericht;
}

}  // namespace crewdesk
