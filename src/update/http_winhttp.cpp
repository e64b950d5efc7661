// The HTTPS client on Windows: WinHTTP, synchronous, one session per request
// (the updater makes a handful of requests a day, on worker threads).
//
// WinHTTP checks the server's certificate against the system's store by
// default; nothing here ever relaxes that (no SECURITY_FLAG_IGNORE_*).
// WinHTTP has no overall time limit and no low-speed limit of its own: both
// are kept by the read loop, with the receive timeout bounding every wait.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "update/http.hpp"

namespace crewdesk {

namespace {

using Klok = std::chrono::steady_clock;

struct HandvatVrij {
  void operator()(void* h) const { WinHttpCloseHandle(h); }
};
using Handvat = std::unique_ptr<void, HandvatVrij>;

// What WinHTTP hands over at a time when the body is passed on (see
// http_curl.cpp: few large pieces for a large installer).
constexpr DWORD stroombuffer = 256 * 1024;

std::optional<std::wstring> breed(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring uit(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), uit.data(), n);
  return uit;
}

// The parts of an https URL a request needs. Nothing for any other scheme,
// for a URL that does not read, and for one with a user name or password:
// these requests never carry credentials.
struct Adres {
  std::wstring host;
  INTERNET_PORT poort = INTERNET_DEFAULT_HTTPS_PORT;
  std::wstring pad;  // path and query, without a fragment
};

std::optional<Adres> lees_adres(const std::string& url) {
  const auto breed_url = breed(url);
  if (!breed_url || breed_url->empty()) return std::nullopt;
  URL_COMPONENTS delen{};
  delen.dwStructSize = sizeof(delen);
  delen.dwSchemeLength = static_cast<DWORD>(-1);
  delen.dwHostNameLength = static_cast<DWORD>(-1);
  delen.dwUserNameLength = static_cast<DWORD>(-1);
  delen.dwPasswordLength = static_cast<DWORD>(-1);
  delen.dwUrlPathLength = static_cast<DWORD>(-1);
  delen.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(breed_url->c_str(), static_cast<DWORD>(breed_url->size()), 0, &delen)) return std::nullopt;
  if (delen.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  if (delen.dwUserNameLength != 0 || delen.dwPasswordLength != 0) return std::nullopt;
  if (delen.lpszHostName == nullptr || delen.dwHostNameLength == 0) return std::nullopt;
  Adres adres;
  adres.host.assign(delen.lpszHostName, delen.dwHostNameLength);
  adres.poort = delen.nPort;
  if (delen.lpszUrlPath != nullptr) adres.pad.assign(delen.lpszUrlPath, delen.dwUrlPathLength);
  if (delen.lpszExtraInfo != nullptr) adres.pad.append(delen.lpszExtraInfo, delen.dwExtraInfoLength);
  if (const auto hekje = adres.pad.find(L'#'); hekje != std::wstring::npos) adres.pad.erase(hekje);
  if (adres.pad.empty()) adres.pad = L"/";
  return adres;
}

int als_ms(long seconden) {
  if (seconden <= 0) return 0;  // WinHTTP: 0 is "no limit"
  return static_cast<int>(std::min<long>(seconden, INT_MAX / 1000) * 1000);
}

bool zet_dword(HINTERNET h, DWORD optie, DWORD waarde) {
  return WinHttpSetOption(h, optie, &waarde, sizeof(waarde)) != FALSE;
}

// The URL the answer came from, after WinHTTP followed any redirects.
bool eind_is_https(HINTERNET verzoek) {
  DWORD grootte = 0;
  WinHttpQueryOption(verzoek, WINHTTP_OPTION_URL, nullptr, &grootte);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || grootte == 0) return false;
  std::vector<wchar_t> url(grootte / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryOption(verzoek, WINHTTP_OPTION_URL, url.data(), &grootte)) return false;
  URL_COMPONENTS delen{};
  delen.dwStructSize = sizeof(delen);
  delen.dwSchemeLength = static_cast<DWORD>(-1);
  return WinHttpCrackUrl(url.data(), 0, 0, &delen) && delen.nScheme == INTERNET_SCHEME_HTTPS;
}

// Hands the body on piece by piece; `begin` gets the announced length (or
// nothing) once, before the first piece. False ends the request as a failure.
struct Lezer {
  std::function<void(std::optional<std::size_t>)> begin;
  std::function<bool(std::span<const std::byte>)> stuk;
};

// One GET with every rule of these requests. The status of the final answer,
// or nothing on a transport failure.
std::optional<long> voer_uit(const std::string& url, std::string_view accept, const Httplimieten& limieten,
                             DWORD buffergrootte, const Lezer& lezer) {
  // Refused before any connection: only https, read whole.
  const auto adres = lees_adres(url);
  if (!adres) return std::nullopt;
  const auto agent = breed(user_agent());
  const auto accept_kop = breed("Accept: " + std::string(accept));
  if (!agent || !accept_kop) return std::nullopt;

  const auto begin = Klok::now();
  const auto einde = limieten.totaal_s > 0 ? std::optional(begin + std::chrono::seconds(limieten.totaal_s))
                                           : std::nullopt;
  const auto resterend_ms = [&](long grens_s) {
    int ms = als_ms(grens_s);
    if (einde) {
      const auto over = std::chrono::duration_cast<std::chrono::milliseconds>(*einde - Klok::now()).count();
      const int over_ms = static_cast<int>(std::clamp<long long>(over, 1, INT_MAX));
      ms = ms == 0 ? over_ms : std::min(ms, over_ms);
    }
    return ms;
  };
  const auto verlopen = [&] { return einde && Klok::now() >= *einde; };

  Handvat sessie(WinHttpOpen(agent->c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (!sessie) return std::nullopt;
  // Name resolution and connection share the connect limit; a server that
  // stops sending for longer than the stall limit ends the request.
  const int verbinden = resterend_ms(limieten.verbinden_s);
  const int stil = resterend_ms(limieten.traag_s);
  if (!WinHttpSetTimeouts(sessie.get(), verbinden, verbinden, stil, stil)) return std::nullopt;

  Handvat verbinding(WinHttpConnect(sessie.get(), adres->host.c_str(), adres->poort, 0));
  if (!verbinding) return std::nullopt;
  Handvat verzoek(WinHttpOpenRequest(verbinding.get(), L"GET", adres->pad.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!verzoek) return std::nullopt;
  HINTERNET v = verzoek.get();
  // Redirects only within the limit and never from https to anything else;
  // no cookies and no sign-in: these requests carry no credentials.
  const DWORD beleid = limieten.max_omleidingen > 0 ? WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP
                                                     : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  bool goed = zet_dword(v, WINHTTP_OPTION_REDIRECT_POLICY, beleid);
  if (limieten.max_omleidingen > 0) {
    goed = goed && zet_dword(v, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS,
                             static_cast<DWORD>(limieten.max_omleidingen));
  }
  goed = goed && zet_dword(v, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES);
  goed = goed && zet_dword(v, WINHTTP_OPTION_AUTOLOGON_POLICY, WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH);
  if (!goed) return std::nullopt;

  if (!WinHttpSendRequest(v, accept_kop->c_str(), static_cast<DWORD>(accept_kop->size()), WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0)) {
    return std::nullopt;
  }
  if (!WinHttpReceiveResponse(v, nullptr) || verlopen()) return std::nullopt;
  // Whatever WinHTTP followed, the answer must come from an https address.
  if (!eind_is_https(v)) return std::nullopt;

  DWORD status = 0;
  DWORD grootte = sizeof(status);
  if (!WinHttpQueryHeaders(v, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &grootte, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }

  std::optional<std::size_t> aangekondigd;
  {
    wchar_t lengte[32] = {};
    DWORD lengte_grootte = sizeof(lengte);
    if (WinHttpQueryHeaders(v, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, lengte, &lengte_grootte,
                            WINHTTP_NO_HEADER_INDEX)) {
      wchar_t* eind = nullptr;
      const unsigned long long n = wcstoull(lengte, &eind, 10);
      if (eind != lengte && *eind == L'\0') aangekondigd = n;
    }
  }
  // More than the cap is refused before a byte of the body is read.
  if (limieten.max_bytes != 0 && aangekondigd && *aangekondigd > limieten.max_bytes) return std::nullopt;

  try {
    lezer.begin(aangekondigd);
    std::vector<std::byte> buffer(buffergrootte);
    std::size_t ontvangen = 0;
    // The low-speed limit: fewer than min_bytes_per_s * traag_s bytes in any
    // span of traag_s seconds fails, as a stall does.
    auto venster_begin = Klok::now();
    std::size_t venster_bytes = 0;
    for (;;) {
      if (einde) {
        const int over = resterend_ms(limieten.traag_s);
        if (!zet_dword(v, WINHTTP_OPTION_RECEIVE_TIMEOUT, static_cast<DWORD>(over))) return std::nullopt;
      }
      DWORD gelezen = 0;
      if (!WinHttpReadData(v, buffer.data(), static_cast<DWORD>(buffer.size()), &gelezen)) return std::nullopt;
      if (verlopen()) return std::nullopt;
      if (gelezen == 0) break;
      // Counted while reading: a server may send more than it announced.
      if (limieten.max_bytes != 0 && ontvangen + gelezen > limieten.max_bytes) return std::nullopt;
      ontvangen += gelezen;
      if (!lezer.stuk(std::span<const std::byte>(buffer.data(), gelezen))) return std::nullopt;

      venster_bytes += gelezen;
      if (limieten.traag_s > 0 && limieten.min_bytes_per_s > 0) {
        const auto nu = Klok::now();
        if (nu - venster_begin >= std::chrono::seconds(limieten.traag_s)) {
          const auto nodig = static_cast<std::size_t>(limieten.min_bytes_per_s) *
                             static_cast<std::size_t>(limieten.traag_s);
          if (venster_bytes < nodig) return std::nullopt;
          venster_begin = nu;
          venster_bytes = 0;
        }
      }
    }
  } catch (...) {
    return std::nullopt;  // out of memory, or a receiver that threw: the request fails
  }
  return static_cast<long>(status);
}

}  // namespace

std::optional<Httpantwoord> https_get(const std::string& url, std::string_view accept, const Httplimieten& limieten) {
  Httpantwoord antwoord;
  const Lezer lezer{
      // Room for the announced body at once, within the cap (a hint only).
      [&antwoord, &limieten](std::optional<std::size_t> lengte) {
        if (lengte && *lengte > 0 && (limieten.max_bytes == 0 || *lengte <= limieten.max_bytes)) {
          antwoord.body.reserve(*lengte);
        }
      },
      [&antwoord](std::span<const std::byte> stuk) {
        antwoord.body.append(reinterpret_cast<const char*>(stuk.data()), stuk.size());
        return true;
      }};
  const auto status = voer_uit(url, accept, limieten, 64 * 1024, lezer);
  if (!status) return std::nullopt;
  antwoord.status = *status;
  return antwoord;
}

std::optional<long> https_get_stromend(const std::string& url, std::string_view accept, const Httplimieten& limieten,
                                       const Ontvanger& ontvanger) {
  const Lezer lezer{[](std::optional<std::size_t>) {}, [&ontvanger](std::span<const std::byte> stuk) {
                      return ontvanger(stuk);
                    }};
  return voer_uit(url, accept, limieten, stroombuffer, lezer);
}

}  // namespace crewdesk
