/*
 * Plain rules for the main window's navigation, for what a window.open request becomes, and for
 * the size and label of a document window. Each rule parses its URL once. The host check is exact
 * equality with the configured host name. Sign-on detection is a case-insensitive substring search
 * over the query and the path. The results are values (NavigatieUitkomst, the PopupBesluit
 * alternatives) that the caller carries out.
 */
#include "window/navigatie.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "kern/configuratie.hpp"
#include "kern/identiteit.hpp"

namespace crewdesk {

namespace {

// Query and path texts that show a single sign-on step; an identity
// provider's pages stay in the window while the sign-on runs.
constexpr std::array<std::string_view, 6> kSsoQueryMarkers{
    "client_id=", "samlrequest=", "redirect_uri=", "response_type=", "sso=", "saml=",
};
// Matched anywhere in the lowercased path, so "/api/oauth2/x" counts as well.
constexpr std::array<std::string_view, 3> kSsoPathMarkers{"saml", "oauth", "openid"};

// Used when window.open gave no usable size.
constexpr LogischeGrootte kStandaardGrootte{1100, 820};
// Floor for a requested size.
constexpr LogischeGrootte kKleinsteGevraagd{720, 560};
// Handed to every document window as its minimum size.
constexpr LogischeGrootte kMinimumGrootte{480, 360};

bool is_web_scheme(const Url& url) { return url.scheme == "http" || url.scheme == "https"; }

// Only A–Z are folded; every other byte, including UTF-8 sequences, is copied unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

bool contains_any(std::string_view text, const auto& markers) {
  return std::any_of(markers.begin(), markers.end(),
                     [text](std::string_view m) { return text.find(m) != std::string_view::npos; });
}

// A missing query searches as empty; "?Client_ID=x" lowercases to "client_id=x" and matches.
bool is_sso_step(const Url& url) {
  return contains_any(ascii_lower(url.query.value_or("")), kSsoQueryMarkers) ||
         contains_any(ascii_lower(url.path), kSsoPathMarkers);
}

// One non-finite coordinate discards the whole position.
std::optional<LogischePositie> eindige_positie(const std::optional<LogischePositie>& positie) {
  if (positie && std::isfinite(positie->x) && std::isfinite(positie->y)) return positie;
  return std::nullopt;
}

}  // namespace

// Exact match only, so "a.example" is not on the host "example".
bool op_webapp_host(const Url& url, std::string_view host_name) {
  return url.host.has_value() && *url.host == host_name;
}

// Checked in order: unparseable is refused and the flag kept; a non-web scheme is allowed with the
// flag kept; the own host is allowed and ends the sign-on; a running sign-on or a marker is
// allowed and sets the flag; anything else is refused and handed out by href. Once the flag is
// set, every external page stays in the window until a navigation returns to the host.
NavigatieUitkomst navigatie_toegestaan(std::string_view url, std::string_view host_name, bool sso_actief) {
  const auto u = parse_url(url);
  if (!u) return {.toestaan = false, .sso_actief = sso_actief, .extern_openen = std::nullopt};
  if (!is_web_scheme(*u)) return {.toestaan = true, .sso_actief = sso_actief, .extern_openen = std::nullopt};
  if (op_webapp_host(*u, host_name)) return {.toestaan = true, .sso_actief = false, .extern_openen = std::nullopt};
  if (sso_actief || is_sso_step(*u)) return {.toestaan = true, .sso_actief = true, .extern_openen = std::nullopt};
  return {.toestaan = false, .sso_actief = false, .extern_openen = u->href};
}

PopupBesluit nieuw_venster_verzoek(std::string_view url, const VensterKenmerken& kenmerken,
                                   std::string_view host_name, std::string_view document_naam) {
  const auto u = parse_url(url);
  if (!u) return Weigeren{};
  // The program's own pages (the start page and its bridge) are never a
  // remote page's pop-up.
  if (u->scheme == lokaal_schema) return Weigeren{};
  // A window cannot show a mail or phone address (it would stay empty); the
  // desktop's mail or phone program can, as for a link in the window.
  if (u->scheme == "mailto" || u->scheme == "tel") return ExternOpenen{u->href};
  const bool op_host = op_webapp_host(*u, host_name);
  if (is_web_scheme(*u) && !op_host) return ExternOpenen{u->href};
  // "/download" anywhere in an on-host path sends the main window there instead of opening a
  // document window.
  if (op_host && u->path.find("/download") != std::string::npos) {
    return HoofdvensterNavigeren{navigeer_script(u->href)};
  }
  std::string titel(document_naam);
  titel += " \u2014 ";
  titel += productnaam;
  return DocumentvensterMaken{
      .url = u->href,
      .titel = std::move(titel),
      .grootte = documentvenster_grootte(kenmerken.grootte),
      .min_grootte = kMinimumGrootte,
      .positie = eindige_positie(kenmerken.positie),
  };
}

std::string navigeer_script(std::string_view url) {
  // A JSON string is a valid JavaScript string literal; the replace handler substitutes invalid
  // UTF-8 instead of throwing.
  const std::string literal =
      nlohmann::json(std::string(url)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "window.location.assign(" + literal + ")";
}

LogischeGrootte documentvenster_grootte(const std::optional<LogischeGrootte>& gevraagd) {
  // A size that is not a number is no size at all.
  if (!gevraagd || !std::isfinite(gevraagd->breedte) || !std::isfinite(gevraagd->hoogte)) {
    return kStandaardGrootte;
  }
  // Each side is raised on its own, with no upper limit: 600×900 becomes 720×900.
  return {std::max(gevraagd->breedte, kKleinsteGevraagd.breedte), std::max(gevraagd->hoogte, kKleinsteGevraagd.hoogte)};
}

std::string document_label(std::uint32_t n) { return "document-" + std::to_string(n); }

// fetch_add returns the value before the increment, so concurrent calls each get a distinct
// number.
std::string Documentteller::volgend_label() { return document_label(n_.fetch_add(1)); }

// Any scheme other than these four, or an unparseable address, stays inside.
bool mag_extern_openen(std::string_view url) {
  const auto u = parse_url(url);
  return u && (u->scheme == "mailto" || u->scheme == "tel" || u->scheme == "http" || u->scheme == "https");
}

}  // namespace crewdesk
