// The update feed: a body as the host might serve it, read for both target
// systems. Whatever the body, a found update is newer than the running version
// and is downloaded over https.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz.hpp"
#include "update/feed.hpp"
#include "update/versie.hpp"

using namespace crewdesk;

namespace {
bool begint_met_https(std::string_view url) {
  constexpr std::string_view https = "https://";
  if (url.size() < https.size()) return false;
  for (std::size_t i = 0; i < https.size(); ++i) {
    const char c = url[i];
    const char klein = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (klein != https[i]) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body{fuzz::als_tekst(data, size)};
  const std::vector<std::string> endpoints{"https://werk.example/latest.json"};
  const FeedOphalen ophalen = [&body](const std::string&) {
    return std::optional<FeedAntwoord>{FeedAntwoord{200, body}};
  };
  const auto huidige = lees_versie("1.4.1");
  for (const auto* os : {"windows", "linux"}) {
    const auto sleutels = platform_sleutels(*doelplatform(os));
    const auto uitkomst = zoek_in_feed(endpoints, ophalen, "1.4.1", sleutels);
    if (const auto* gevonden = std::get_if<Gevonden>(&uitkomst)) {
      const auto versie = lees_versie(gevonden->record.versie);
      fuzz::moet(versie && is_nieuwer(*versie, *huidige));
      fuzz::moet(begint_met_https(gevonden->record.url));
    }
  }
  return 0;
}
