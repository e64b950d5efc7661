// What the main window does with a navigation or a pop-up: stay inside, go to
// the default browser, become a document window or a download. Pure
// decisions; the caller keeps the process-wide flag and counter and talks to
// the platform.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/url.hpp"
#include "common/waarden.hpp"

namespace crewdesk {

// True when the URL's host (lower case for http and https, without port or
// user information) equals the web application host name byte for byte.
// A URL without a host never matches.
bool op_webapp_host(const Url& url, std::string_view host_name);

struct NavigatieUitkomst {
  bool toestaan = false;                     // let the navigation proceed in the window
  bool sso_actief = false;                   // the new value of the process-wide sign-on flag
  std::optional<std::string> extern_openen;  // URL for open_extern; only when cancelled
  friend bool operator==(const NavigatieUitkomst&, const NavigatieUitkomst&) = default;
};

// Decides a navigation of the main window. A URL that does not parse is
// cancelled and nothing is opened outside.
NavigatieUitkomst navigatie_toegestaan(std::string_view url, std::string_view host_name, bool sso_actief);

struct VensterKenmerken {
  std::optional<LogischePositie> positie;
  std::optional<LogischeGrootte> grootte;
};

// open_extern(url), and deny the pop-up.
struct ExternOpenen {
  std::string url;
  friend bool operator==(const ExternOpenen&, const ExternOpenen&) = default;
};

// Evaluate the script in the main window (if it exists), and deny the pop-up.
struct HoofdvensterNavigeren {
  std::string script;
  friend bool operator==(const HoofdvensterNavigeren&, const HoofdvensterNavigeren&) = default;
};

// Build a document window and deliver the pop-up into it.
struct DocumentvensterMaken {
  std::string url;
  std::string titel;
  LogischeGrootte grootte;
  LogischeGrootte min_grootte;
  std::optional<LogischePositie> positie;
  friend bool operator==(const DocumentvensterMaken&, const DocumentvensterMaken&) = default;
};

// Deny the pop-up and open nothing (the requested URL does not parse).
struct Weigeren {
  friend bool operator==(const Weigeren&, const Weigeren&) = default;
};

using PopupBesluit = std::variant<ExternOpenen, HoofdvensterNavigeren, DocumentvensterMaken, Weigeren>;

// Decides a pop-up requested by the main window. `document_naam` is the
// interface text for "Document" in the current language. A pop-up to the
// program's own origin is refused; one to a mail or phone address goes to the
// desktop's handler.
PopupBesluit nieuw_venster_verzoek(std::string_view url, const VensterKenmerken& kenmerken,
                                   std::string_view host_name, std::string_view document_naam);

// "window.location.assign(<url as a JSON string literal>)".
std::string navigeer_script(std::string_view url);

// Inner size of a document window for the size a pop-up asked for.
LogischeGrootte documentvenster_grootte(const std::optional<LogischeGrootte>& gevraagd);

// "document-{n}".
std::string document_label(std::uint32_t n);

// The process-wide document window counter: each call numbers one window with
// the value before the atomic increment.
class Documentteller {
 public:
  std::string volgend_label();

 private:
  std::atomic<std::uint32_t> n_{0};
};

// Only mailto, tel, http and https URLs may be handed to the desktop's default
// handler. The decision is taken on the parsed URL, so hand the handler the
// parsed URL's href, not the raw text.
bool mag_extern_openen(std::string_view url);

}  // namespace crewdesk
