// How long verifying a downloaded installer takes. The goal: a 100 MiB
// installer verifies in under half a second on one core, read in place (the
// peak resident size shows that no second copy of it is made).
#include "update/minisign.hpp"

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using crewdesk::PubliekeSleutel;

// Sizes the buffer with sodium_base64_ENCODED_LEN, which counts one byte for the terminator, and
// encodes with the original alphabet and padding.
std::string base64(const unsigned char* bytes, std::size_t lengte) {
  std::string uit(sodium_base64_ENCODED_LEN(lengte, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(uit.data(), uit.size(), bytes, lengte, sodium_base64_VARIANT_ORIGINAL);
  uit.pop_back();  // the terminating NUL
  return uit;
}

// Encodes text as its raw bytes; it is used on the whole signature file, which gives the form a
// feed carries.
std::string base64(std::string_view tekst) {
  return base64(reinterpret_cast<const unsigned char*>(tekst.data()), tekst.size());
}

// A key pair, an installer of random bytes and its signatures of both kinds,
// made with libsodium the way the minisign tool makes them.
struct Opstelling {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  std::array<unsigned char, 8> sleutel_id{};
  PubliekeSleutel sleutel;
  std::vector<std::byte> data;
  std::string voorgehasht;
  std::string rechtstreeks;

  // The vector starts zero-filled at the given size and is then overwritten with random bytes.
  explicit Opstelling(std::size_t grootte) : data(grootte) {
    crypto_sign_keypair(pk.data(), sk.data());
    randombytes_buf(sleutel_id.data(), sleutel_id.size());
    randombytes_buf(data.data(), data.size());

    // The public-key line is the algorithm tag, the 8-byte key id and the 32-byte key. Wrapped in
    // an untrusted comment line, it goes through the client's own parser, and the run aborts if
    // that parser rejects it.
    std::string sleutelregel = "Ed";
    sleutelregel.append(reinterpret_cast<const char*>(sleutel_id.data()), sleutel_id.size());
    sleutelregel.append(reinterpret_cast<const char*>(pk.data()), pk.size());
    const auto gelezen =
        crewdesk::lees_sleutelbestand("untrusted comment: benchmark key\n" + base64(sleutelregel) + "\n");
    if (!gelezen) {
      std::fputs("the benchmark key does not read\n", stderr);
      std::abort();
    }
    sleutel = *gelezen;
    voorgehasht = onderteken(true);
    rechtstreeks = onderteken(false);
  }

  std::string onderteken(bool met_voorhash) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::array<unsigned char, crypto_sign_BYTES> handtekening{};
    // The prehashed form signs the 64-byte BLAKE2b digest of the installer and is tagged "ED"; the
    // legacy form signs the whole installer and is tagged "Ed".
    if (met_voorhash) {
      std::array<unsigned char, crypto_generichash_BYTES_MAX> samenvatting{};
      crypto_generichash(samenvatting.data(), samenvatting.size(), bytes, data.size(), nullptr, 0);
      crypto_sign_detached(handtekening.data(), nullptr, samenvatting.data(), samenvatting.size(), sk.data());
    } else {
      crypto_sign_detached(handtekening.data(), nullptr, bytes, data.size(), sk.data());
    }
    std::string regel = met_voorhash ? "ED" : "Ed";
    regel.append(reinterpret_cast<const char*>(sleutel_id.data()), sleutel_id.size());
    regel.append(reinterpret_cast<const char*>(handtekening.data()), handtekening.size());

    const std::string commentaar = "timestamp:1750000000\tfile:crewdesk-setup.exe\thashed";
    // As in the minisign file format, the global signature covers the detached signature bytes
    // followed by the trusted comment text.
    std::string gedekt(reinterpret_cast<const char*>(handtekening.data()), handtekening.size());
    gedekt += commentaar;
    std::array<unsigned char, crypto_sign_BYTES> globaal{};
    crypto_sign_detached(globaal.data(), nullptr, reinterpret_cast<const unsigned char*>(gedekt.data()),
                         gedekt.size(), sk.data());

    const std::string bestand = "untrusted comment: benchmark signature\n" + base64(regel) +
                                "\ntrusted comment: " + commentaar + "\n" +
                                base64(globaal.data(), globaal.size()) + "\n";
    return base64(bestand);
  }
};

// A setup means generating a key, filling up to 100 MiB and signing it twice, so each size is
// built once on first use, outside the timed loop, and both signature kinds reuse it.
const Opstelling& opstelling(std::size_t mib) {
  static std::map<std::size_t, std::unique_ptr<Opstelling>> klaar;
  auto& plek = klaar[mib];
  if (!plek) {
    plek = std::make_unique<Opstelling>(mib * 1024 * 1024);
  }
  return *plek;
}

// Example: 204800 KiB becomes 200 MiB. The value is the peak since the process started, so it
// includes every setup built so far.
double piek_rss_mib() {
  rusage gebruik{};
  getrusage(RUSAGE_SELF, &gebruik);
  return static_cast<double>(gebruik.ru_maxrss) / 1024.0;  // Linux reports KiB
}

void verifieer_installer(benchmark::State& state) {
  if (sodium_init() < 0) {
    state.SkipWithError("sodium_init failed");
    return;
  }
  // range(0) is the size in MiB and range(1) chooses prehashed (1) or legacy (0); ArgsProduct runs
  // all four pairs.
  const auto mib = static_cast<std::size_t>(state.range(0));
  const bool met_voorhash = state.range(1) != 0;
  const Opstelling& o = opstelling(mib);
  const std::string& handtekening = met_voorhash ? o.voorgehasht : o.rechtstreeks;

  for (auto _ : state) {
    const auto uitkomst = crewdesk::verifieer(o.sleutel, handtekening, o.data);
    // A failed verification marks the run as errored and leaves the loop, so no time is reported
    // for a path that did not succeed.
    if (!uitkomst) {
      state.SkipWithError("the signature did not verify");
      break;
    }
    benchmark::DoNotOptimize(uitkomst);
  }
  // Bytes per run are iterations times the installer size: 5 iterations at 100 MiB give 524288000
  // bytes, which the library reports as a throughput.
  state.SetBytesProcessed(state.iterations() * static_cast<benchmark::IterationCount>(o.data.size()));
  state.SetLabel(met_voorhash ? "prehashed" : "legacy");
  state.counters["peak_rss_MiB"] = piek_rss_mib();
}

BENCHMARK(verifieer_installer)
    ->ArgNames({"MiB", "prehashed"})
    ->ArgsProduct({{1, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
