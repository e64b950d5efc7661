// The WinHTTP client's refusals, against a plain-HTTP server on loopback.
// (A loopback HTTPS server would need a certificate the system trusts; these
// cases need none.) The server answers every request with a redirect to a
// page of its own that it serves with 200, so a client that let a request
// through would get an answer, and the server counts the connections it saw.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstddef>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "proef.hpp"
#include "update/http.hpp"

using namespace crewdesk;

namespace {

// A tiny HTTP/1.1 server on 127.0.0.1: "/" answers 302 to "/doel", "/doel"
// answers 200 with a body; one request per connection.
class Lusserver {
 public:
  Lusserver() {
    luister_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(luister_, reinterpret_cast<sockaddr*>(&adres), sizeof(adres));
    int lengte = sizeof(adres);
    getsockname(luister_, reinterpret_cast<sockaddr*>(&adres), &lengte);
    poort_ = ntohs(adres.sin_port);
    listen(luister_, 8);
    draad_ = std::thread([this] { dien(); });
  }
  ~Lusserver() {
    stop_ = true;
    draad_.join();
    closesocket(luister_);
  }
  Lusserver(const Lusserver&) = delete;
  Lusserver& operator=(const Lusserver&) = delete;

  int poort() const { return poort_; }
  int verbindingen() const { return verbindingen_; }

 private:
  void dien() {
    while (!stop_) {
      fd_set lezen;
      FD_ZERO(&lezen);
      FD_SET(luister_, &lezen);
      timeval wacht{0, 50 * 1000};
      if (select(0, &lezen, nullptr, nullptr, &wacht) <= 0) continue;
      SOCKET s = accept(luister_, nullptr, nullptr);
      if (s == INVALID_SOCKET) continue;
      ++verbindingen_;
      // A client that sends no HTTP (a TLS handshake) is not waited for long.
      const DWORD wachttijd = 2000;
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wachttijd), sizeof(wachttijd));
      std::string verzoek;
      char buf[4096];
      while (verzoek.find("\r\n\r\n") == std::string::npos) {
        const int n = recv(s, buf, sizeof(buf), 0);
        if (n <= 0) break;
        verzoek.append(buf, static_cast<std::size_t>(n));
      }
      const std::string doel = "http://127.0.0.1:" + std::to_string(poort_) + "/doel";
      const std::string antwoord =
          verzoek.rfind("GET /doel ", 0) == 0
              ? std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhallo")
              : "HTTP/1.1 302 Found\r\nLocation: " + doel + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      send(s, antwoord.data(), static_cast<int>(antwoord.size()), 0);
      shutdown(s, SD_SEND);
      closesocket(s);
    }
  }

  SOCKET luister_ = INVALID_SOCKET;
  int poort_ = 0;
  std::atomic<int> verbindingen_{0};
  std::atomic<bool> stop_{false};
  std::thread draad_;
};

// A loopback port nobody listens on: bound, then closed again.
int gesloten_poort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in adres{};
  adres.sin_family = AF_INET;
  adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&adres), sizeof(adres));
  int lengte = sizeof(adres);
  getsockname(s, reinterpret_cast<sockaddr*>(&adres), &lengte);
  closesocket(s);
  return ntohs(adres.sin_port);
}

void weigeringen() {
  Lusserver server;
  const std::string lus = "127.0.0.1:" + std::to_string(server.poort());
  const std::string dicht = "127.0.0.1:" + std::to_string(gesloten_poort());
  Httplimieten limieten;
  limieten.verbinden_s = 5;
  limieten.totaal_s = 20;
  limieten.traag_s = 5;

  struct Geval {
    const char* naam;
    std::string url;
    bool contact;  // may reach the server (to be refused there), or must not
  };
  const std::vector<Geval> gevallen = {
      {"http wordt niet gevraagd", "http://" + lus + "/", false},
      {"http naar de doelpagina evenmin", "http://" + lus + "/doel", false},
      {"gebruikersnaam in de url", "https://gebruiker:geheim@" + lus + "/", false},
      {"ander schema", "ftp://" + lus + "/", false},
      {"geen url", "niet een adres", false},
      {"ongeldige utf-8", "https://127.0.0.1\xFF/", false},
      {"geweigerde verbinding", "https://" + dicht + "/", false},
      // TLS to a plain-HTTP server: the handshake fails, nothing is followed.
      {"https naar een gewone http-server", "https://" + lus + "/", true},
  };
  for (const auto& g : gevallen) {
    for (const bool stromend : {false, true}) {
      const std::string geval = std::string(g.naam) + (stromend ? " (stromend)" : "");
      std::printf("%s\n", geval.c_str());
      std::fflush(stdout);
      const int voor = server.verbindingen();
      if (stromend) {
        bool ontvangen = false;
        const auto status = https_get_stromend(g.url, "application/octet-stream", limieten,
                                               [&ontvangen](std::span<const std::byte>) {
                                                 ontvangen = true;
                                                 return true;
                                               });
        PROEF_GELIJK(status, std::optional<long>());
        PROEF_WAAR(!ontvangen);
      } else {
        const auto antwoord = https_get(g.url, "application/json", limieten);
        PROEF_WAAR(!antwoord.has_value());
      }
      if (!g.contact) PROEF_GELIJK(server.verbindingen(), voor);
    }
  }
}

}  // namespace

int main() {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
  weigeringen();
  WSACleanup();
  const int fouten = proef::verslag().fouten();
  std::printf("%s\n", fouten == 0 ? "win32_http: alles goed" : "win32_http: fouten");
  return fouten == 0 ? 0 : 1;
}
