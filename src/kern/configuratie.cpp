/*
 * Turns the build settings into the start address, the marker script and the whole configuration,
 * and refuses any value that does not decode. maak_configuratie checks in a fixed order: the
 * version, then the start URL and its host, then the update feed address for the target system,
 * then the update key. The first check that fails returns its message, and no configuration is
 * assembled. The overload without arguments feeds the compiled-in build values through the same
 * checks.
 */
#include "kern/configuratie.hpp"

#include "kern/identiteit.hpp"
#include "common/url.hpp"
#include "crewdesk/build_settings.hpp"
#include "update/feed.hpp"
#include "update/minisign.hpp"
#include "update/versie.hpp"

namespace crewdesk {

std::string maak_start_adres(std::string_view host, std::string_view marker) {
  std::string adres = "https://";
  adres.append(host);
  adres.append("/?source=");
  adres.append(marker);
  return adres;
}

std::string marker_script(std::string_view versie, std::string_view platform) {
  std::string script = "window.__PELMORA_DESKTOP__ = { version: '";
  script.append(versie);
  script.append("', platform: '");
  script.append(platform);
  script.append("' };");
  return script;
}

namespace {

// This is the only window the shell creates by itself. It is a small fixed dialog, 460 by 520,
// centred, and it cannot be resized or maximised. Its background colour is the shared one.
Vensterinstelling startvenster() {
  return {
      .label = std::string(label_start),
      .inhoud = "index.html",
      .titel = std::string(productnaam),
      .breedte = 460,
      .hoogte = 520,
      .gecentreerd = true,
      .vergrootbaar = false,
      .maximaliseerbaar = false,
      .minimaliseerbaar = true,
      .sluitbaar = true,
      .zichtbaar = true,
      .gefocust = true,
      .decoraties = true,
      .schaduw = true,
      .achtergrond = achtergrondkleur,
      .zoom_sneltoetsen = false,
      .bestanden_slepen = true,
  };
}

// The host test compares the parsed host with this name; it must therefore be
// exactly what the URL parser makes of it, or the main window would treat its
// own application as a foreign site.
std::optional<std::string> host_naam_van(std::string_view start_adres) {
  const auto url = parse_url(start_adres);
  if (!url || url->scheme != "https" || !url->host || url->host->empty()) return std::nullopt;
  return url->host;
}

// Cuts the text at the last colon, so "name:8443" gives "name". A host without a colon comes back
// whole.
std::string_view host_zonder_poort(std::string_view host) {
  const std::size_t dubbelepunt = host.rfind(':');
  return dubbelepunt == std::string_view::npos ? host : host.substr(0, dubbelepunt);
}

}  // namespace

std::variant<Configuratie, Configuratiefout> maak_configuratie(const Bouwinstellingen& b) {
  if (!lees_versie(b.versie)) return Configuratiefout{"the version is not a semantic version"};

  const std::string start_adres = maak_start_adres(b.host, b.marker);
  const auto host_naam = host_naam_van(start_adres);
  // This fails when the address does not parse, is not https, or has no host or an empty host.
  if (!host_naam) return Configuratiefout{"vaste start-URL"};
  // A host the parser changes (upper case, a trailing dot, an encoded form)
  // would never compare equal to the pages it serves.
  if (*host_naam != host_zonder_poort(b.host) || host_naam->ends_with('.')) {
    return Configuratiefout{"vaste start-URL"};
  }

  // An operating system with no known feed is refused before any feed address is built.
  const auto platform = doelplatform(b.doel_os);
  if (!platform) return Configuratiefout{"no update feed is known for this operating system"};
  const std::string feed = feed_adres(b.host, *platform);
  const auto feed_url = parse_url(feed);
  if (!feed_url || feed_url->scheme != "https") return Configuratiefout{"the update feed address is not https"};

  // The key is only checked here to see that it decodes. The configuration keeps the text form
  // that came from the build.
  if (!lees_publieke_sleutel(b.pubkey)) return Configuratiefout{"the update key is not a minisign public key"};

  // The development address is the host's root, without the marker. The updater gets exactly one
  // endpoint, the feed address checked above.
  Configuratie c{
      .productnaam = std::string(productnaam),
      .versie = std::string(b.versie),
      .app_id = std::string(b.app_id),
      .pakketnaam = std::string(pakketnaam),
      .pakketbeschrijving = std::string(pakketbeschrijving),
      .pakketauteurs = std::string(pakketauteurs),
      .host = std::string(b.host),
      .host_naam = *host_naam,
      .start_adres = start_adres,
      .ontwikkel_adres = "https://" + std::string(b.host) + "/",
      .vensters = {startvenster()},
      .iconen = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/256x256.png",
                 "icons/icon.ico"},
      .updater = {.actief = true, .endpoints = {feed}, .pubkey = std::string(b.pubkey)},
  };
  return c;
}

std::variant<Configuratie, Configuratiefout> maak_configuratie() {
  return maak_configuratie(Bouwinstellingen{
      .host = build::host,
      .app_id = build::app_id,
      .marker = build::marker,
      .pubkey = build::update_pubkey,
      .versie = build::version,
      .doel_os = build::target_os,
  });
}

}  // namespace crewdesk
