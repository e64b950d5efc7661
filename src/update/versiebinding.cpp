/*
 * Checks a signed trusted comment against the version the feed offers. The feed version is parsed
 * first. The comment is then split into words at spaces and tabs, and each word starting with
 * "version:" is parsed and compared as a whole version. The first unreadable or differing version
 * ends the scan; otherwise the result is gelijk if any word matched, else geen_versie.
 */
#include "update/versiebinding.hpp"

#include <optional>

#include "update/versie.hpp"

namespace crewdesk {

namespace {

constexpr std::string_view voorvoegsel = "version:";

bool is_scheiding(char c) { return c == ' ' || c == '\t'; }

}  // namespace

Versiebinding toets_versiebinding(std::string_view vertrouwd_commentaar, std::string_view feedversie) {
  const std::optional<Versie> aangeboden = lees_feedversie(feedversie);
  // An unreadable feed version gives onleesbaar even when the comment names no version at all.
  if (!aangeboden) return Versiebinding::onleesbaar;

  Versiebinding uitkomst = Versiebinding::geen_versie;
  std::string_view rest = vertrouwd_commentaar;
  while (!rest.empty()) {
    while (!rest.empty() && is_scheiding(rest.front())) rest.remove_prefix(1);
    std::size_t lengte = 0;
    while (lengte < rest.size() && !is_scheiding(rest[lengte])) ++lengte;
    const std::string_view woord = rest.substr(0, lengte);
    rest.remove_prefix(lengte);
    if (!woord.starts_with(voorvoegsel)) continue;

    const std::optional<Versie> genoemd = lees_feedversie(woord.substr(voorvoegsel.size()));
    if (!genoemd) return Versiebinding::onleesbaar;
    // The whole version counts, build metadata included: 1.4.2+7 is another build than 1.4.2.
    if (*genoemd != *aangeboden) return Versiebinding::andere_versie;
    uitkomst = Versiebinding::gelijk;
  }
  return uitkomst;
}

}  // namespace crewdesk
