#include "update/feed.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "common/url.hpp"
#include "update/rfc3339.hpp"

namespace crewdesk {
namespace {

using nlohmann::json;

// ---- Addresses --------------------------------------------------------------

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != ascii_lower(prefix[i])) return false;
  }
  return true;
}

// The scheme of an absolute http(s) address ("http" or "https", lower case),
// or nothing. Enough to refuse relative paths, other schemes, addresses
// without a host and text with spaces or control characters in it; the
// network layer parses the address in full before it connects.
std::optional<std::string_view> http_scheme(std::string_view url) {
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return std::nullopt;
  }
  std::string_view scheme;
  if (starts_with_ignoring_case(url, "https://")) {
    scheme = "https";
  } else if (starts_with_ignoring_case(url, "http://")) {
    scheme = "http";
  } else {
    return std::nullopt;
  }
  auto authority = url.substr(scheme.size() + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.empty() || authority.front() == ':') return std::nullopt;
  return scheme;
}

// ---- The document -----------------------------------------------------------

// Whether no array or object in `body` opens deeper than `limit`. A single
// pass that only follows strings and brackets, so that a hostile body is
// refused before the parser builds anything from it; whether the body is
// JSON at all is the parser's business.
bool nesting_within(std::string_view body, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : body) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

const json* member(const json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// An optional text member: absent and null both mean "not given"; any other
// type makes the document unusable, so the outer optional is empty then.
std::optional<std::optional<std::string>> optional_text(const json& object, const char* name) {
  const json* value = member(object, name);
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) return std::nullopt;
  return std::optional<std::string>{value->get<std::string>()};
}

// An entry of the feed: an absolute address and a signature text. Which
// addresses this build is willing to download from is decided only for the
// entry it is about to use, so that entries for other platforms (an address
// of a scheme only their updater speaks) do not break the feed for us.
std::optional<Downloadpunt> read_download(const json* url, const json* signature) {
  if (url == nullptr || signature == nullptr || !url->is_string() || !signature->is_string()) {
    return std::nullopt;
  }
  auto text = url->get<std::string>();
  if (!parse_url(text)) return std::nullopt;
  return Downloadpunt{std::move(text), signature->get<std::string>()};
}

std::optional<std::variant<Platformlijst, Downloadpunt>> read_downloads(const json& document) {
  const json* platforms = member(document, "platforms");
  if (platforms == nullptr) {
    auto los = read_download(member(document, "url"), member(document, "signature"));
    if (!los) return std::nullopt;
    return std::variant<Platformlijst, Downloadpunt>{std::move(*los)};
  }
  if (!platforms->is_object()) return std::nullopt;
  // Every entry is read, not only ours: a document with a broken entry is a
  // broken document.
  Platformlijst lijst;
  for (const auto& [sleutel, waarde] : platforms->items()) {
    if (!waarde.is_object()) return std::nullopt;
    auto punt = read_download(member(waarde, "url"), member(waarde, "signature"));
    if (!punt) return std::nullopt;
    lijst.insert_or_assign(sleutel, std::move(*punt));
  }
  return std::variant<Platformlijst, Downloadpunt>{std::move(lijst)};
}

std::optional<Feeddocument> read_document(const json& document) {
  if (!document.is_object()) return std::nullopt;

  const json* version = member(document, "version");
  if (version == nullptr) version = member(document, "name");
  if (version == nullptr || !version->is_string()) return std::nullopt;
  auto versie = lees_feedversie(version->get_ref<const std::string&>());
  if (!versie) return std::nullopt;

  auto notities = optional_text(document, "notes");
  auto pub_date = optional_text(document, "pub_date");
  if (!notities || !pub_date) return std::nullopt;
  if (*pub_date && !is_rfc3339_date_time(**pub_date)) return std::nullopt;

  auto downloads = read_downloads(document);
  if (!downloads) return std::nullopt;

  return Feeddocument{std::move(*versie), std::move(*notities), std::move(*pub_date), std::move(*downloads)};
}

// ---- Template variables -----------------------------------------------------

struct Brackets {
  std::string_view open;
  std::string_view close;
};
constexpr std::array<Brackets, 2> template_brackets{{{"{{", "}}"}, {"%7B%7B", "%7D%7D"}}};

}  // namespace

std::optional<Doelplatform> doelplatform(std::string_view doel_os) {
  if (doel_os == "windows") return Doelplatform{"windows", "x86_64", "nsis"};
  if (doel_os == "linux") return Doelplatform{"linux", "x86_64", "run"};
  return std::nullopt;
}

std::vector<std::string> platform_sleutels(const Doelplatform& platform) {
  const std::string basis = std::string{platform.os} + '-' + std::string{platform.arch};
  return {basis + '-' + std::string{platform.soort}, basis};
}

std::string feed_pad(const Doelplatform& platform) {
  return "/updater/" + std::string{platform.os} + '-' + std::string{platform.arch} + "/latest.json";
}

std::string feed_adres(std::string_view host, const Doelplatform& platform) {
  return "https://" + std::string{host} + feed_pad(platform);
}

std::string vul_sjabloon_in(std::string_view adres, std::string_view huidige_versie,
                            const Doelplatform& platform) {
  const std::array<std::pair<std::string_view, std::string_view>, 4> variables{{
      {"current_version", huidige_versie},
      {"target", platform.os},
      {"arch", platform.arch},
      {"bundle_type", platform.soort},
  }};
  std::string out;
  std::size_t pos = 0;
  while (pos < adres.size()) {
    bool replaced = false;
    for (const auto& brackets : template_brackets) {
      if (!starts_with_ignoring_case(adres.substr(pos), brackets.open)) continue;
      const auto name_start = pos + brackets.open.size();
      for (const auto& [name, value] : variables) {
        const auto rest = adres.substr(name_start);
        if (rest.substr(0, name.size()) == name &&
            starts_with_ignoring_case(rest.substr(name.size()), brackets.close)) {
          out += value;
          pos = name_start + name.size() + brackets.close.size();
          replaced = true;
          break;
        }
      }
      if (replaced) break;
    }
    if (!replaced) out += adres[pos++];
  }
  return out;
}

std::optional<Feeddocument> lees_feeddocument(std::string_view body) {
  if (body.size() > max_feed_bytes || !nesting_within(body, max_feed_nesting)) return std::nullopt;
  try {
    const json document = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return std::nullopt;
    return read_document(document);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::optional<Downloadpunt> kies_downloadpunt(const Feeddocument& document,
                                              std::span<const std::string> sleutels) {
  if (const auto* los = std::get_if<Downloadpunt>(&document.downloads)) return *los;
  const auto& lijst = std::get<Platformlijst>(document.downloads);
  for (const auto& sleutel : sleutels) {
    if (const auto it = lijst.find(sleutel); it != lijst.end()) return it->second;
  }
  return std::nullopt;
}

Zoekuitkomst zoek_in_feed(std::span<const std::string> endpoints, const FeedOphalen& ophalen,
                          std::string_view huidige_versie, std::span<const std::string> sleutels) {
  const auto huidige = lees_versie(huidige_versie);
  if (!huidige) return Mislukt{};

  std::optional<Feeddocument> document;
  for (const auto& adres : endpoints) {
    const auto antwoord = ophalen(adres);
    if (!antwoord || antwoord->status < 200 || antwoord->status > 299) continue;
    if (antwoord->status == 204) return Geen{};
    document = lees_feeddocument(antwoord->body);
    if (document) break;
  }
  if (!document) return Mislukt{};

  // The entry is chosen whatever the versions say: a feed without one for
  // this platform is broken, and the check says so.
  auto punt = kies_downloadpunt(*document, sleutels);
  if (!punt) return Mislukt{};
  if (!is_nieuwer(document->versie, *huidige)) return Geen{};

  // Installers travel only over TLS: the signature binds the file, not its
  // version, so over plain http anyone on the way could hand over an older
  // signed installer instead. Checked on the address that is going to be
  // downloaded, with no spaces or control characters for the network layer
  // to read its own way.
  if (http_scheme(punt->url) != "https") return Mislukt{};
  return Gevonden{UpdateRecord{
      versietekst(document->versie),
      versietekst(*huidige),
      std::move(punt->url),
      std::move(punt->handtekening),
      std::move(document->notities),
      std::move(document->pub_date),
  }};
}

}  // namespace crewdesk
