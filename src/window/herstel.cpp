#include "window/herstel.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/url.hpp"
#include "window/navigatie.hpp"

namespace crewdesk {

namespace {

// GLib's GIOErrorEnum, GResolverError and WebKit's error codes, as numbers:
// this layer sees no toolkit header.
constexpr int io_geannuleerd = 19;
constexpr int io_tijd_om = 24;
constexpr int io_host_niet_gevonden = 28;
constexpr int io_gedeeltelijke_invoer = 34;
constexpr int io_host_onbereikbaar = 37;
constexpr int io_netwerk_onbereikbaar = 38;
constexpr int io_verbinding_geweigerd = 39;
constexpr int io_proxy_mislukt = 40;
constexpr int io_verbinding_verbroken = 44;  // G_IO_ERROR_CONNECTION_CLOSED (a reset, a broken pipe)
constexpr int io_niet_verbonden = 45;

constexpr int webkit_transport = 300;
constexpr int webkit_geannuleerd = 302;
constexpr int webkit_beleidswijziging = 102;
constexpr int webkit_plugin_neemt_over = 204;

bool is_een_van(int code, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void tel(Herstelstaat& staat) { ++staat.generatie; }

bool is_webadres(std::string_view url) {
  const auto u = parse_url(url);
  return u && (u->scheme == "https" || u->scheme == "http");
}

KaartTonen kaart(Herstelstaat& staat, std::string url, std::chrono::milliseconds wacht) {
  ++staat.pogingen;
  staat.kaart_voor = url;
  return KaartTonen{std::move(url), staat.pogingen, wacht};
}

}  // namespace

Foutsoort foutsoort(const Laadfout& fout) {
  if (fout.domein == "g-tls-error-quark") return Foutsoort::tls;
  if (fout.domein == "g-resolver-error-quark") return Foutsoort::netwerk;
  if (fout.domein == "g-io-error-quark") {
    if (fout.code == io_geannuleerd) return Foutsoort::gestopt;
    if (is_een_van(fout.code, {io_tijd_om, io_host_niet_gevonden, io_gedeeltelijke_invoer, io_host_onbereikbaar,
                               io_netwerk_onbereikbaar, io_verbinding_geweigerd, io_proxy_mislukt,
                               io_verbinding_verbroken, io_niet_verbonden})) {
      return Foutsoort::netwerk;
    }
    return Foutsoort::anders;
  }
  if (fout.domein == "WebKitNetworkError") {
    if (fout.code == webkit_geannuleerd) return Foutsoort::gestopt;
    if (fout.code == webkit_transport) return Foutsoort::netwerk;
    return Foutsoort::anders;
  }
  if (fout.domein == "WebKitPolicyError" && fout.code == webkit_beleidswijziging) return Foutsoort::gestopt;
  if (fout.domein == "WebKitPluginError" && fout.code == webkit_plugin_neemt_over) return Foutsoort::gestopt;
  return Foutsoort::anders;
}

std::chrono::seconds wachttijd(unsigned poging) {
  return std::chrono::seconds(std::min<unsigned>(5U * std::max(poging, 1U), 30U));
}

void bij_getoond(Herstelstaat& staat, std::string_view url) {
  tel(staat);
  staat.laatste_url = std::string(url);
  staat.pogingen = 0;
  staat.kaart_voor.reset();
}

Herstelactie bij_procesweg(Herstelstaat& staat, Vensterrol rol, Tijdstip nu) {
  tel(staat);
  std::erase_if(staat.procesweg, [nu](Tijdstip t) { return nu - t >= crashvenster || t > nu; });
  staat.procesweg.push_back(nu);
  const bool crashlus = staat.procesweg.size() >= crashlus_aantal;

  if (rol == Vensterrol::start) {
    // The start page retries on its own; only a loop is slowed down.
    const auto wacht = crashlus ? wachttijd(unsigned(staat.procesweg.size() - crashlus_aantal + 1))
                                : std::chrono::seconds(0);
    return Herladen{staat.laatste_url, wacht};
  }
  if (staat.kaart_voor) {
    // The card's own process ended: it cannot help itself, so it comes back
    // on the schedule, never at once.
    const auto wacht = wachttijd(staat.pogingen);
    return kaart(staat, *staat.kaart_voor, wacht);
  }
  if (!crashlus) return Herladen{staat.laatste_url, std::chrono::milliseconds(0)};
  // The card goes back to a web address; a window on anything else (a blank
  // pop-up) is only slowed down.
  if (!is_webadres(staat.laatste_url)) {
    return Herladen{staat.laatste_url, wachttijd(unsigned(staat.procesweg.size() - crashlus_aantal + 1))};
  }
  return kaart(staat, staat.laatste_url, std::chrono::milliseconds(0));
}

Herstelactie bij_laadfout(Herstelstaat& staat, Vensterrol rol, std::string_view url, Foutsoort soort,
                          std::string_view host_naam) {
  tel(staat);
  if (rol != Vensterrol::hoofdvenster || soort != Foutsoort::netwerk) return NietsDoen{};
  const auto u = parse_url(url);
  if (!u || u->scheme != "https" || !op_webapp_host(*u, host_naam)) return NietsDoen{};
  return kaart(staat, std::string(url), std::chrono::milliseconds(0));
}

Herstelactie bij_netwerk_terug(Herstelstaat& staat) {
  if (!staat.kaart_voor) return NietsDoen{};
  tel(staat);
  // One retry at a time: until it fails (the card again) or a page shows.
  std::string url = std::move(*staat.kaart_voor);
  staat.kaart_voor.reset();
  return Herladen{std::move(url), std::chrono::milliseconds(0)};
}

}  // namespace crewdesk
