// The HTTPS client on Linux: libcurl.
#include "update/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <new>

namespace crewdesk {

namespace {

struct Ontvangst {
  CURL* curl;
  std::string* body;
  std::size_t max_bytes;
};

// Room for the announced body at once, within the cap: an installer of
// 100 MiB then lands in one buffer, instead of being copied from buffer to
// buffer as it grows (which costs a third more memory at the peak, and time).
// The announcement is only a hint; the count below still decides.
void reserveer_aangekondigd(const Ontvangst& o) {
  curl_off_t lengte = -1;
  if (curl_easy_getinfo(o.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &lengte) != CURLE_OK || lengte <= 0) return;
  const auto bytes = static_cast<std::size_t>(lengte);
  if (o.max_bytes != 0 && bytes > o.max_bytes) return;
  o.body->reserve(bytes);
}

std::size_t ontvang(char* data, std::size_t grootte, std::size_t aantal, void* doel) {
  auto* o = static_cast<Ontvangst*>(doel);
  const std::size_t n = grootte * aantal;
  // Counted while reading: a server may send more than it announced.
  if (o->max_bytes != 0 && o->body->size() + n > o->max_bytes) return 0;
  try {
    if (o->body->empty()) reserveer_aangekondigd(*o);
    o->body->append(data, n);
  } catch (const std::bad_alloc&) {
    return 0;  // no exception may pass through libcurl's C frames: the request fails instead
  }
  return n;
}

// What libcurl hands over at a time when the body is passed on: larger than
// its 16 KiB default, so that a download of hundreds of megabytes is written
// and hashed in a few thousand pieces instead of tens of thousands, at the
// cost of this one buffer.
constexpr long stroombuffer = 256 * 1024;

struct Doorgifte {
  const Ontvanger* ontvanger;
  std::size_t max_bytes;
  std::size_t ontvangen = 0;
};

std::size_t geef_door(char* data, std::size_t grootte, std::size_t aantal, void* doel) {
  auto* d = static_cast<Doorgifte*>(doel);
  const std::size_t n = grootte * aantal;
  // Counted while reading: a server may send more than it announced.
  if (d->max_bytes != 0 && d->ontvangen + n > d->max_bytes) return 0;
  d->ontvangen += n;
  try {
    return (*d->ontvanger)(std::as_bytes(std::span(data, n))) ? n : 0;
  } catch (...) {
    return 0;  // no exception may pass through libcurl's C frames: the request fails instead
  }
}

struct CurlVrij {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LijstVrij {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

namespace {

// One GET with every rule of these requests; the body goes to `schrijf`.
// The status of the final answer, or nothing on a transport failure.
std::optional<long> voer_uit(const std::string& url, std::string_view accept, const Httplimieten& limieten,
                             curl_write_callback schrijf, void* schrijfdoel, long buffergrootte,
                             const std::function<void(CURL*)>& ken_handvat = {}) {
  static std::once_flag begonnen;
  std::call_once(begonnen, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, CurlVrij> curl(curl_easy_init());
  if (!curl) return std::nullopt;
  CURL* c = curl.get();
  if (ken_handvat) ken_handvat(c);
  const std::string accept_kop = "Accept: " + std::string(accept);
  std::unique_ptr<curl_slist, LijstVrij> koppen(curl_slist_append(nullptr, accept_kop.c_str()));
  const std::string agent = user_agent();

  bool goed = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_MAXREDIRS, limieten.max_omleidingen) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;  // worker threads
  goed = goed && curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_HTTPHEADER, koppen.get()) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limieten.verbinden_s) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_TIMEOUT, limieten.totaal_s) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limieten.min_bytes_per_s) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limieten.traag_s) == CURLE_OK;
  if (limieten.max_bytes != 0) {
    goed = goed &&
           curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limieten.max_bytes)) == CURLE_OK;
  }
  if (buffergrootte > 0) goed = goed && curl_easy_setopt(c, CURLOPT_BUFFERSIZE, buffergrootte) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, schrijf) == CURLE_OK;
  goed = goed && curl_easy_setopt(c, CURLOPT_WRITEDATA, schrijfdoel) == CURLE_OK;
  if (!goed || curl_easy_perform(c) != CURLE_OK) return std::nullopt;
  long status = 0;
  if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return std::nullopt;
  return status;
}

}  // namespace

std::optional<Httpantwoord> https_get(const std::string& url, std::string_view accept, const Httplimieten& limieten) {
  Httpantwoord antwoord;
  Ontvangst ontvangst{nullptr, &antwoord.body, limieten.max_bytes};
  const auto status =
      voer_uit(url, accept, limieten, ontvang, &ontvangst, 0, [&ontvangst](CURL* c) { ontvangst.curl = c; });
  if (!status) return std::nullopt;
  antwoord.status = *status;
  return antwoord;
}

std::optional<long> https_get_stromend(const std::string& url, std::string_view accept, const Httplimieten& limieten,
                                       const Ontvanger& ontvanger) {
  Doorgifte doorgifte{&ontvanger, limieten.max_bytes};
  return voer_uit(url, accept, limieten, geef_door, &doorgifte, stroombuffer);
}

}  // namespace crewdesk
