#include "contract.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>

namespace crewdesk::contract {

namespace {

// How long a condition may take to come true: a guard against a test that
// would otherwise hang, far beyond what any backend needs. No timing is
// measured with it.
constexpr auto geduld = std::chrono::seconds(20);

}  // namespace

void Regie::doe(const std::function<void(platform::Platform&)>& stap) {
  if (draad_ == Draad::werker) {
    stap(p_);
    return;
  }
  auto klaar = std::make_shared<std::promise<void>>();
  auto antwoord = klaar->get_future();
  p_.post([this, &stap, klaar] {
    stap(p_);
    klaar->set_value();
  });
  if (antwoord.wait_for(geduld * 3) != std::future_status::ready) {
    // The step still holds references into this frame: nothing can go on.
    std::fprintf(stderr, "contract: a step posted to the loop never ran\n");
    std::abort();
  }
}

bool Regie::wacht_tot(const std::function<bool()>& klaar, const std::string& wat) {
  const auto einde = std::chrono::steady_clock::now() + geduld;
  while (!klaar()) {
    if (std::chrono::steady_clock::now() > einde) {
      ADD_FAILURE() << "never happened: " << wat;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void Regie::rondgang() {
  auto klaar = std::make_shared<std::promise<void>>();
  auto antwoord = klaar->get_future();
  p_.post([klaar] { klaar->set_value(); });
  if (antwoord.wait_for(geduld) != std::future_status::ready) ADD_FAILURE() << "the loop did not run posted work";
}

void Regie::afsluiten(int code) {
  afgesloten_ = true;
  doe([code](platform::Platform& p) { p.afsluiten(code); });
}

int Contract::draai(const std::function<void(Regie&)>& script, platform::Registraties registraties,
                    std::vector<platform::Vensteropties> vensters) {
  platform_ = backend().maak();
  platform::Appgegevens gegevens;
  gegevens.app_id = uniek_app_id();
  gegevens.productnaam = "Crewdesk contract";
  gegevens.icoon = beeld(64);
  // A hidden window that stays: a toolkit may end its loop once the last
  // window is gone (GTK's application does), and the program always keeps one.
  gegevens.vensters = std::move(vensters);
  gegevens.vensters.push_back(venster("anker", false));

  const Draad draad = GetParam().draad;
  // The director's end: the loop may end before the director's last call
  // has returned, and the platform must outlive that call.
  auto regie_klaar = std::make_shared<std::promise<void>>();
  auto regie_einde = regie_klaar->get_future();
  bool regie_gestart = false;
  auto eigen_setup = std::move(registraties.setup);
  registraties.setup = [&, draad, eigen_setup, regie_klaar]() -> std::optional<std::string> {
    if (eigen_setup) {
      if (auto fout = eigen_setup()) return fout;
    }
    const auto lusdraad = std::this_thread::get_id();
    regie_gestart = true;
    platform_->start_draad([this, draad, lusdraad, &script, regie_klaar] {
      Regie regie(*platform_, draad, lusdraad);
      script(regie);
      if (!regie.afgesloten()) platform_->afsluiten(0);
      regie_klaar->set_value();
    });
    return std::nullopt;
  };
  const auto gebouwd = platform_->bouw(gegevens, std::move(registraties));
  if (!std::holds_alternative<platform::Gebouwd>(gebouwd)) {
    ADD_FAILURE() << "bouw did not build the application";
    return -1;
  }
  const int code = platform_->draai();
  if (regie_gestart && regie_einde.wait_for(geduld) != std::future_status::ready) {
    ADD_FAILURE() << "the test's steps had not ended when the loop did";
  }
  return code;
}

platform::Vensteropties venster(const std::string& label, bool zichtbaar) {
  platform::Vensteropties o;
  o.label = label;
  o.url = "about:blank";
  o.titel = "Contract " + label;
  o.binnengrootte = {420, 300};
  o.positie = LogischePositie{40, 50};
  o.zichtbaar = zichtbaar;
  o.gefocust = false;
  return o;
}

Afbeelding beeld(int zijde) {
  Afbeelding b;
  b.breedte = zijde;
  b.hoogte = zijde;
  b.rgba.assign(static_cast<std::size_t>(zijde) * static_cast<std::size_t>(zijde) * 4, 0);
  for (std::size_t i = 0; i < b.rgba.size(); i += 4) {
    b.rgba[i] = 0x20;
    b.rgba[i + 1] = 0x80;
    b.rgba[i + 2] = 0xd0;
    b.rgba[i + 3] = 0xff;
  }
  return b;
}

std::vector<Opstelling> op_beide_draden(const Backend& backend) {
  return {{backend, Draad::lus}, {backend, Draad::werker}};
}

std::string naam_van(const testing::TestParamInfo<Opstelling>& info) {
  return info.param.backend.naam + (info.param.draad == Draad::lus ? "_Lusdraad" : "_Werkdraad");
}

std::string naam_van_backend(const testing::TestParamInfo<Backend>& info) { return info.param.naam; }

std::string uniek_app_id() {
  std::random_device bron;
  std::uniform_int_distribution<unsigned long> getal(0, 0xffffffffUL);
  char tekst[16];
  std::snprintf(tekst, sizeof tekst, "%08lx", getal(bron));
  return std::string("nl.pelmora.CrewdeskContract.c") + tekst;
}

}  // namespace crewdesk::contract
