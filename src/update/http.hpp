// HTTPS requests of the updater: GET only, TLS checks always on against the
// system's certificate store, no credentials, and limits on time, size and
// redirects so that a slow, silent or endless server ends as a failure.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace crewdesk {

struct Httplimieten {
  long verbinden_s = 10;      // to establish the connection
  long totaal_s = 0;          // the whole request; 0: no overall limit
  long traag_s = 30;          // longer than this below min_bytes_per_s is a failure
  long min_bytes_per_s = 1;   // 1: only a stall ends the request
  std::size_t max_bytes = 0;  // more body than this is a failure
  long max_omleidingen = 3;   // redirects are followed only to https
};

// The limits of the two requests: the feed is small and must answer quickly;
// the installer may take long, but never stall or trickle: a network that
// sends a few bytes a second would otherwise hold the installation (and the
// update entries) for hours.
Httplimieten feedlimieten();
Httplimieten downloadlimieten();

struct Httpantwoord {
  long status = 0;
  std::string body;
};

// Nothing on a transport failure (no connection, TLS refused, a limit hit).
std::optional<Httpantwoord> https_get(const std::string& url, std::string_view accept, const Httplimieten& limieten);

// Hands the body to `ontvanger` piece by piece as it arrives, instead of
// collecting it; a `false` from the receiver ends the request as a failure.
// The size limit is counted the same way. The status of the final answer, or
// nothing on a transport failure; the body of an answer outside 200-299 is
// passed on too, so the caller judges it by the status before using it.
using Ontvanger = std::function<bool(std::span<const std::byte>)>;
std::optional<long> https_get_stromend(const std::string& url, std::string_view accept, const Httplimieten& limieten,
                                       const Ontvanger& ontvanger);

// "pelmora-crewdesk/1.4.1".
std::string user_agent();

}  // namespace crewdesk
