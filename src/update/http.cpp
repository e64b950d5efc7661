// The limits and the identity of the updater's requests, shared by the HTTPS
// client of each system (http_curl.cpp on Linux, http_winhttp.cpp on Windows).
#include "update/http.hpp"

#include "kern/identiteit.hpp"
#include "update/feed.hpp"

namespace crewdesk {

Httplimieten feedlimieten() {
  return {.verbinden_s = 10, .totaal_s = 30, .traag_s = 15, .min_bytes_per_s = 1, .max_bytes = max_feed_bytes,
          .max_omleidingen = 3};
}

Httplimieten downloadlimieten() {
  // An installer is tens of megabytes; 512 MiB leaves room and still bounds memory.
  // Below 1 KiB/s for a minute: even a poor mobile link does a hundred times that.
  return {.verbinden_s = 10, .totaal_s = 0, .traag_s = 60, .min_bytes_per_s = 1024,
          .max_bytes = std::size_t{512} << 20, .max_omleidingen = 3};
}

std::string user_agent() { return std::string(pakketnaam) + "/" + std::string(programmaversie); }

}  // namespace crewdesk
