#include "platform_double.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace crewdesk::test_double {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// The schemes a backend hands to the desktop: a browser's, mail and phone.
bool extern_schema(const std::string& url) {
  const auto dubbelepunt = url.find(':');
  if (dubbelepunt == std::string::npos || dubbelepunt == 0) return false;
  std::string schema = url.substr(0, dubbelepunt);
  // The cast to unsigned char keeps `std::tolower` defined for bytes above 127.
  for (char& c : schema) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return schema == "http" || schema == "https" || schema == "mailto" || schema == "tel";
}

}  // namespace

bool PuntDouble::zet_tekst(const std::string& tekst) {
  std::lock_guard lock(mutex_);
  // A test sets `falen` to make the item refuse the change; the stored text and state stay as they
  // were.
  if (falen) return false;
  punt.tekst = tekst;
  return true;
}

bool PuntDouble::zet_ingeschakeld(bool aan) {
  std::lock_guard lock(mutex_);
  if (falen) return false;
  ingeschakeld_ = aan;
  return true;
}

std::string PuntDouble::tekst() const {
  std::lock_guard lock(mutex_);
  return punt.tekst;
}

bool PuntDouble::ingeschakeld() const {
  std::lock_guard lock(mutex_);
  return ingeschakeld_;
}

MenuDouble::MenuDouble(const std::vector<Menupunt>& boom) {
  for (const auto& p : boom) {
    // Each top-level entry becomes "---" for a separator, the text for a submenu, or the id
    // otherwise. Entries inside submenus never appear here.
    bovenlaag_.push_back(p.soort == Menusoort::scheidingslijn ? "---" : p.soort == Menusoort::submenu ? p.tekst : p.id);
    verzamel(p);
  }
}

// Walks the tree depth first. Only entries of kind item get a handle, and a later item with the
// same id replaces the earlier one.
void MenuDouble::verzamel(const Menupunt& p) {
  if (p.soort == Menusoort::item) punten_[p.id] = std::make_shared<PuntDouble>(p);
  for (const auto& kind : p.kinderen) verzamel(kind);
}

// Returns nullptr for an unknown id, and also for submenus and separators, since they have no
// handle.
std::shared_ptr<platform::Menupunthandvat> MenuDouble::punt(const std::string& id) { return item(id); }

std::shared_ptr<PuntDouble> MenuDouble::item(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = punten_.find(id);
  return it == punten_.end() ? nullptr : it->second;
}

std::shared_ptr<platform::Menupunthandvat> MenuDouble::voeg_punt_in(std::size_t positie, const Menupunt& punt) {
  std::lock_guard lock(mutex_);
  // A position equal to the size appends; any larger position is refused. With three entries, 3
  // appends and 4 returns nullptr. A new item with an existing id replaces the handle, but the old
  // top-level name stays.
  if (falen || positie > bovenlaag_.size()) return nullptr;
  auto nieuw = std::make_shared<PuntDouble>(punt);
  punten_[punt.id] = nieuw;
  bovenlaag_.insert(bovenlaag_.begin() + static_cast<std::ptrdiff_t>(positie), punt.id);
  return nieuw;
}

bool MenuDouble::voeg_scheiding_in(std::size_t positie) {
  std::lock_guard lock(mutex_);
  if (falen || positie > bovenlaag_.size()) return false;
  bovenlaag_.insert(bovenlaag_.begin() + static_cast<std::ptrdiff_t>(positie), "---");
  return true;
}

std::vector<std::string> MenuDouble::bovenlaag() const {
  std::lock_guard lock(mutex_);
  return bovenlaag_;
}

std::shared_ptr<MenuDouble> PlatformDouble::menubalk(const std::string& label) const {
  Lock lock(mutex_);
  const auto it = menubalken_.find(label);
  return it == menubalken_.end() ? nullptr : it->second;
}

std::shared_ptr<MenuDouble> PlatformDouble::systeemvakmenu() const {
  Lock lock(mutex_);
  return systeemvakmenu_;
}

std::optional<platform::Systeemvakopties> PlatformDouble::systeemvak() const {
  Lock lock(mutex_);
  return systeemvak_;
}

std::string PlatformDouble::systeemvak_tooltip() const {
  Lock lock(mutex_);
  return tooltip_;
}

std::vector<std::string> PlatformDouble::badges() const {
  Lock lock(mutex_);
  return badges_;
}

std::size_t PlatformDouble::draden() const {
  Lock lock(mutex_);
  return draden_.size();
}

// The listeners are copied under the lock and called without it, so a listener may call back into
// the double or add listeners without changing the list being walked.
void PlatformDouble::kies(const std::string& id) {
  std::vector<std::function<void(const std::string&)>> luisteraars;
  {
    Lock lock(mutex_);
    luisteraars = luisteraars_;
  }
  for (const auto& l : luisteraars) l(id);
}

void PlatformDouble::start_draad(std::function<void()> werk) {
  Lock lock(mutex_);
  log_.push_back("start_draad");
  if (als_lus) {
    eigen_draden_.emplace_back(std::move(werk));
    return;
  }
  // `draden()` counts these stored entries.
  draden_.push_back(std::move(werk));  // never run: the watcher sleeps for half an hour
}

platform::Menubalkuitkomst PlatformDouble::maak_menubalk(const std::vector<Menupunt>& boom) {
  Lock lock(mutex_);
  // Creating a menu bar needs no window. A failure returns `menulaagfout` as the error.
  if (!registreer("maak_menubalk", "", false)) return platform::Menufout{menulaagfout};
  return std::make_shared<MenuDouble>(boom);
}

bool PlatformDouble::zet_menubalk(const std::string& label, std::shared_ptr<platform::Menuhandvat> balk) {
  Lock lock(mutex_);
  if (!registreer("zet_menubalk", label)) return false;
  // A handle not made by this double casts to nullptr, so `menubalk(label)` then returns nullptr.
  menubalken_[label] = std::dynamic_pointer_cast<MenuDouble>(balk);
  return true;
}

void PlatformDouble::luister_naar_menu(std::function<void(const std::string& id)> luisteraar) {
  Lock lock(mutex_);
  log_.push_back("luister_naar_menu");
  luisteraars_.push_back(std::move(luisteraar));
}

bool PlatformDouble::minimaliseer(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("minimaliseer", label)) return false;
  // `zoek` cannot return nullptr here, because `registreer` with a required window has just
  // checked that the label exists.
  zoek(label)->geminimaliseerd = true;
  return true;
}

bool PlatformDouble::zet_badge(const std::string& label, const Afbeelding& badge) {
  Lock lock(mutex_);
  // The pixel buffer must hold exactly four bytes per pixel; a 16 by 16 badge needs 1024. The
  // label is recorded only when both checks pass.
  if (!registreer("zet_badge", label) || badge.rgba.size() != static_cast<std::size_t>(badge.breedte * badge.hoogte * 4)) {
    return false;
  }
  badges_.push_back(label);
  return true;
}

std::shared_ptr<platform::Menuhandvat> PlatformDouble::maak_systeemvak(const platform::Systeemvakopties& opties) {
  Lock lock(mutex_);
  // One tray icon per id, as the desktop shows one.
  if (!registreer("maak_systeemvak", "", false) || (systeemvak_ && systeemvak_->id == opties.id)) return nullptr;
  systeemvak_ = opties;
  tooltip_ = opties.tooltip;
  systeemvakmenu_ = std::make_shared<MenuDouble>(opties.menu);
  return systeemvakmenu_;
}

bool PlatformDouble::zet_systeemvak_tooltip(const std::string& id, const std::string& tekst) {
  Lock lock(mutex_);
  // The tooltip only changes when `id` matches the tray currently held.
  if (!registreer("zet_systeemvak_tooltip", "", false) || !systeemvak_ || systeemvak_->id != id) return false;
  tooltip_ = tekst;
  return true;
}

bool PlatformDouble::systeemvak_getoond() {
  Lock lock(mutex_);
  // Counts as shown only when the test says a tray host exists and a tray was made.
  return tray_host && systeemvak_.has_value();
}

// A plain name such as "toon" fails for every window. A name with a label such as "toon:main"
// fails only for that window.
void PlatformDouble::laat_falen(const std::string& operatie) {
  Lock lock(mutex_);
  falen_.insert(operatie);
}

std::vector<std::string> PlatformDouble::log() const {
  Lock lock(mutex_);
  return log_;
}

std::vector<PlatformDouble::Melding> PlatformDouble::meldingen() const {
  Lock lock(mutex_);
  return meldingen_;
}

std::vector<std::string> PlatformDouble::extern_geopend() const {
  Lock lock(mutex_);
  return extern_;
}

std::optional<int> PlatformDouble::exit_code() const {
  Lock lock(mutex_);
  return exit_code_;
}

bool PlatformDouble::heeft(const std::string& label) const {
  Lock lock(mutex_);
  return vensters_.contains(label);
}

PlatformDouble::Venster PlatformDouble::venster(const std::string& label) const {
  Lock lock(mutex_);
  return vensters_.at(label);
}

void PlatformDouble::wijzig(const std::string& label, const std::function<void(Venster&)>& wijziging) {
  Lock lock(mutex_);
  wijziging(vensters_.at(label));
}

std::size_t PlatformDouble::open_taken() const {
  Lock lock(mutex_);
  return taken_.size();
}

// The queue is swapped out before running, so tasks queued by these tasks wait for the next call.
void PlatformDouble::voer_taken_uit() {
  std::vector<std::function<void()>> taken;
  {
    Lock lock(mutex_);
    taken.swap(taken_);
  }
  for (auto& t : taken) t();
}

// Runs the handler that `bouw` or the test registered, without the lock, so the handler can call
// back. Only a close request that no handler cancelled removes the window; other events return
// false.
bool PlatformDouble::stuur_gebeurtenis(const std::string& label, platform::Gebeurtenis soort) {
  platform::Venstergebeurtenis g{soort, false};
  registraties_.venstergebeurtenis(label, g);
  if (soort == platform::Gebeurtenis::sluitverzoek && !g.sluiten_annuleren) {
    Lock lock(mutex_);
    vensters_.erase(label);
    return true;
  }
  return false;
}

// The call is logged even when it then fails. For example, `toon` on "main" logs "toon:main" and
// fails if "toon" or "toon:main" was told to fail, or if "main" does not exist.
bool PlatformDouble::registreer(const std::string& operatie, const std::string& label, bool venster_nodig) {
  log_.push_back(label.empty() ? operatie : operatie + ":" + label);
  if (falen_.contains(operatie) || falen_.contains(operatie + ":" + label)) return false;
  return !venster_nodig || vensters_.contains(label);
}

PlatformDouble::Venster* PlatformDouble::zoek(const std::string& label) {
  const auto it = vensters_.find(label);
  return it == vensters_.end() ? nullptr : &it->second;
}

// The app data and registrations are stored before the outcome is chosen, so a second instance or
// a build error still leaves them readable. A second instance takes precedence over `bouwfout`.
platform::Bouwuitkomst PlatformDouble::bouw(const platform::Appgegevens& gegevens, platform::Registraties registraties) {
  Lock lock(mutex_);
  log_.push_back("bouw");
  gegevens_ = gegevens;
  registraties_ = std::move(registraties);
  if (is_tweede_instantie) return platform::Doorgestuurd{};
  if (bouwfout) return platform::Bouwfout{*bouwfout};
  return platform::Gebouwd{};
}

// Without `als_lus`, the configured windows are created, setup runs, then the test's
// `tijdens_lus`. A setup that returns true gives exit code 1; otherwise the code set by
// `afsluiten` is returned, or 0.
int PlatformDouble::draai() {
  {
    Lock lock(mutex_);
    log_.push_back("draai");
  }
  if (als_lus) return draai_lus();
  // The loop is ready: the configured windows first, then the setup step.
  for (const auto& opties : gegevens_.vensters) maak_venster(opties);
  if (registraties_.setup()) return 1;
  if (tijdens_lus) tijdens_lus();
  Lock lock(mutex_);
  return exit_code_.value_or(0);
}

// The first code wins. `afsluiten(2)` followed by `afsluiten(0)` returns 2, though both calls are
// logged. The two locks are taken one after the other, never together.
void PlatformDouble::afsluiten(int code) {
  {
    Lock lock(mutex_);
    log_.push_back("afsluiten:" + std::to_string(code));
    if (!exit_code_) exit_code_ = code;
  }
  std::lock_guard lus(lus_mutex_);
  lus_klaar_ = true;
  lus_wakker_.notify_all();
}

// Only threads made in `als_lus` mode are in this list.
PlatformDouble::~PlatformDouble() {
  for (auto& draad : eigen_draden_) {
    if (draad.joinable()) draad.join();
  }
}

int PlatformDouble::draai_lus() {
  for (const auto& opties : gegevens_.vensters) maak_venster(opties);
  if (registraties_.setup && registraties_.setup()) return 1;
  if (tijdens_lus) tijdens_lus();
  std::unique_lock lus(lus_mutex_);
  // The scan is linear over all queued work, so the order in which work was queued does not
  // matter, only time and sequence number.
  while (!lus_klaar_) {
    // The earliest due work; among equals, the first posted.
    const auto eerste = std::min_element(lus_.begin(), lus_.end(), [](const Lusopdracht& a, const Lusopdracht& b) {
      return a.wanneer != b.wanneer ? a.wanneer < b.wanneer : a.volgnummer < b.volgnummer;
    });
    if (eerste == lus_.end()) {
      lus_wakker_.wait(lus);
      continue;
    }
    if (eerste->wanneer > std::chrono::steady_clock::now()) {
      // A copy: work posted while this waits may move the queue's elements.
      const auto wanneer = eerste->wanneer;
      lus_wakker_.wait_until(lus, wanneer);
      continue;
    }
    // The work is moved out and erased while the lock is held, because a `post` from inside the
    // work pushes onto the vector and would invalidate `eerste`.
    auto werk = std::move(eerste->werk);
    lus_.erase(eerste);
    // The lock is released while the work runs, so the work can queue more through `op_lus`
    // without deadlock.
    lus.unlock();
    werk();
    lus.lock();
  }
  // `lus_mutex_` is released before `mutex_` is taken, so the two are never held together here.
  lus.unlock();
  Lock lock(mutex_);
  return exit_code_.value_or(0);
}

void PlatformDouble::op_lus(std::chrono::steady_clock::time_point wanneer, std::function<void()> werk) {
  std::lock_guard lus(lus_mutex_);
  // The sequence number breaks ties. Since `post` queues at the minimum time point, all posted
  // work runs before any delayed work, in the order it was posted.
  lus_.push_back({wanneer, volgnummer_++, std::move(werk)});
  lus_wakker_.notify_all();
}


bool PlatformDouble::start_losgekoppeld(const platform::Startopdracht& opdracht) {
  Lock lock(mutex_);
  std::error_code fout;
  // The `error_code` overload of `is_regular_file` does not throw. A path that is missing or is a
  // directory simply refuses the start, after it has been logged.
  if (!registreer("start_losgekoppeld", "", false) || !std::filesystem::is_regular_file(opdracht.programma, fout)) {
    return false;
  }
  // Argument lists and Windows command lines go into two vectors in step, so the same index
  // describes the same start in both.
  std::vector<std::string> regel{opdracht.programma.string()};
  regel.insert(regel.end(), opdracht.argumenten.begin(), opdracht.argumenten.end());
  gestart_.push_back(std::move(regel));
  gestart_windows_.push_back(opdracht.windows_opdrachtregel);
  return true;
}

std::vector<std::string> PlatformDouble::gestart_windows() const {
  Lock lock(mutex_);
  return gestart_windows_;
}

std::vector<std::vector<std::string>> PlatformDouble::gestart() const {
  Lock lock(mutex_);
  return gestart_;
}

void PlatformDouble::post(std::function<void()> werk) {
  if (als_lus) {
    op_lus(std::chrono::steady_clock::time_point::min(), std::move(werk));
    return;
  }
  // Without the loop, the work runs at once on the caller's thread, inside whatever the caller is
  // doing.
  werk();
}

void PlatformDouble::taak(std::function<void()> werk) {
  {
    Lock lock(mutex_);
    log_.push_back("taak");
    if (als_lus) {
      eigen_draden_.emplace_back(std::move(werk));
      return;
    }
    // With `taken_verzamelen` the task waits for `voer_taken_uit`; `open_taken` counts the waiting
    // tasks.
    if (taken_verzamelen) {
      taken_.push_back(std::move(werk));
      return;
    }
  }
  // The inline run happens after the lock scope has closed.
  werk();
}

bool PlatformDouble::maak_venster(const platform::Vensteropties& opties) {
  Lock lock(mutex_);
  // A duplicate label is refused, and the existing window is left unchanged.
  if (!registreer("maak_venster", opties.label, false) || vensters_.contains(opties.label)) return false;
  Venster v;
  v.opties = opties;
  v.zichtbaar = opties.zichtbaar;
  v.titel = opties.titel;
  // The initial size is the logical size taken as-is, which matches physical pixels because
  // `schaal` starts at 1.0.
  v.grootte = {static_cast<std::uint32_t>(opties.binnengrootte.breedte),
               static_cast<std::uint32_t>(opties.binnengrootte.hoogte)};
  vensters_.emplace(opties.label, std::move(v));
  return true;
}

bool PlatformDouble::bestaat(const std::string& label) {
  Lock lock(mutex_);
  return vensters_.contains(label);
}

bool PlatformDouble::toon(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("toon", label)) return false;
  zoek(label)->zichtbaar = true;
  return true;
}

bool PlatformDouble::verberg(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("verberg", label)) return false;
  zoek(label)->zichtbaar = false;
  return true;
}

bool PlatformDouble::focus(const std::string& label) {
  Lock lock(mutex_);
  // Focus only logs the call and checks for the window; it keeps no state.
  return registreer("focus", label);
}

bool PlatformDouble::herstel_minimalisatie(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("herstel_minimalisatie", label)) return false;
  zoek(label)->geminimaliseerd = false;
  return true;
}

bool PlatformDouble::sluit(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("sluit", label)) return false;
  vensters_.erase(label);
  return true;
}

bool PlatformDouble::maximaliseer(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("maximaliseer", label)) return false;
  zoek(label)->gemaximaliseerd = true;
  return true;
}

bool PlatformDouble::zet_volledig_scherm(const std::string& label, bool aan) {
  Lock lock(mutex_);
  if (!registreer(aan ? "volledig_scherm_aan" : "volledig_scherm_uit", label)) return false;
  zoek(label)->volledig_scherm = aan;
  return true;
}

bool PlatformDouble::zet_titel(const std::string& label, const std::string& titel) {
  Lock lock(mutex_);
  if (!registreer("zet_titel", label)) return false;
  zoek(label)->titel = titel;
  return true;
}

bool PlatformDouble::voer_script_uit(const std::string& label, const std::string& script) {
  Lock lock(mutex_);
  if (!registreer("voer_script_uit", label)) return false;
  zoek(label)->scripts.push_back(script);
  return true;
}

bool PlatformDouble::zet_zoom(const std::string& label, double factor) {
  Lock lock(mutex_);
  if (!registreer("zet_zoom", label)) return false;
  zoek(label)->zoom = factor;
  zoek(label)->zoomstappen.push_back(factor);
  return true;
}

bool PlatformDouble::zet_binnengrootte(const std::string& label, LogischeGrootte grootte) {
  Lock lock(mutex_);
  if (!registreer("zet_binnengrootte", label)) return false;
  Venster* v = zoek(label);
  // Logical size times the window's scale, rounded. 800 by 600 at scale 1.5 becomes 1200 by 900;
  // 1001 at 1.25 gives 1251.25, which rounds to 1251.
  v->grootte = {static_cast<std::uint32_t>(std::lround(grootte.breedte * v->schaal)),
                static_cast<std::uint32_t>(std::lround(grootte.hoogte * v->schaal))};
  return true;
}

bool PlatformDouble::zet_buitenpositie(const std::string& label, LogischePositie positie) {
  Lock lock(mutex_);
  if (!registreer("zet_buitenpositie", label)) return false;
  Venster* v = zoek(label);
  // The same conversion applies to position. An x of 100.4 at scale 2 becomes 200.8 and rounds to
  // 201; halves round away from zero.
  v->positie = {static_cast<std::int32_t>(std::lround(positie.x * v->schaal)),
                static_cast<std::int32_t>(std::lround(positie.y * v->schaal))};
  return true;
}

std::optional<bool> PlatformDouble::is_zichtbaar(const std::string& label) {
  Lock lock(mutex_);
  // A missing window or a forced failure gives nullopt, which is distinct from false for a window
  // that exists but is hidden.
  if (!registreer("is_zichtbaar", label)) return std::nullopt;
  return zoek(label)->zichtbaar;
}

std::optional<bool> PlatformDouble::is_gemaximaliseerd(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("is_gemaximaliseerd", label)) return std::nullopt;
  return zoek(label)->gemaximaliseerd;
}

std::optional<bool> PlatformDouble::is_volledig_scherm(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("is_volledig_scherm", label)) return std::nullopt;
  return zoek(label)->volledig_scherm;
}

std::optional<FysiekePositie> PlatformDouble::buitenpositie(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("buitenpositie", label)) return std::nullopt;
  return zoek(label)->positie;
}

std::optional<FysiekeGrootte> PlatformDouble::binnengrootte(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("binnengrootte", label)) return std::nullopt;
  return zoek(label)->grootte;
}

std::optional<double> PlatformDouble::schaalfactor(const std::string& label) {
  Lock lock(mutex_);
  if (!registreer("schaalfactor", label)) return std::nullopt;
  return zoek(label)->schaal;
}

std::optional<std::vector<Monitor>> PlatformDouble::monitoren() {
  Lock lock(mutex_);
  if (!registreer("monitoren", "", false)) return std::nullopt;
  // Returns whatever the test set, which may be nullopt or an empty list. By default it is one
  // 1920 by 1080 monitor at scale 1.
  return monitorlijst;
}

bool PlatformDouble::toon_melding(const std::string& titel, const std::string& tekst) {
  Lock lock(mutex_);
  if (!registreer("toon_melding", "", false)) return false;
  meldingen_.push_back({titel, tekst});
  return true;
}

bool PlatformDouble::open_url(const std::string& url) {
  Lock lock(mutex_);
  // Only http, https, mailto and tel links are recorded. Other schemes return false, but still
  // appear in the log.
  if (!registreer("open_url", "", false) || !extern_schema(url)) return false;
  extern_.push_back(url);
  return true;
}

bool PlatformDouble::open_bestand(const std::filesystem::path& pad) {
  Lock lock(mutex_);
  if (!registreer("open_bestand", "", false)) return false;
  // File paths and URLs go into the same list that `extern_geopend` returns.
  extern_.push_back(pad.string());
  return true;
}

std::optional<std::string> PlatformDouble::landinstelling() {
  Lock lock(mutex_);
  if (!registreer("landinstelling", "", false)) return std::nullopt;
  return landinstelling_uitvoer;
}

std::optional<bool> PlatformDouble::is_uitvoerbaar_type(const std::filesystem::path& bestand,
                                                        const std::vector<std::string>&) {
  Lock lock(mutex_);
  if (!registreer("is_uitvoerbaar_type", "", false)) return std::nullopt;
  // Only the file name is matched against `uitvoerbare_types`, and the script-type list is
  // ignored. So "/tmp/setup.exe" is looked up as "setup.exe".
  return uitvoerbare_types.contains(bestand.filename().string());
}

std::optional<std::filesystem::path> PlatformDouble::configuratiemap() {
  Lock lock(mutex_);
  if (!registreer("configuratiemap", "", false)) return std::nullopt;
  // Even when the call succeeds, the result is nullopt if the test never set `configmap`.
  return configmap;
}

std::optional<std::filesystem::path> PlatformDouble::downloadmap() {
  Lock lock(mutex_);
  if (!registreer("downloadmap", "", false)) return std::nullopt;
  return downloads;
}

// ---- web content recovery --------------------------------------------------------

void PlatformDouble::post_na(std::chrono::milliseconds wacht, std::function<void()> werk) {
  Lock lock(mutex_);
  // The wait is logged in milliseconds, for example "post_na:500".
  log_.push_back("post_na:" + std::to_string(wacht.count()));
  if (als_lus) {
    op_lus(std::chrono::steady_clock::now() + wacht, std::move(werk));
    return;
  }
  // Without the loop, delayed work is only stored; `uitgesteld()` reports the waits in the order
  // they were posted.
  uitgesteld_.emplace_back(wacht, std::move(werk));
}

std::vector<std::chrono::milliseconds> PlatformDouble::uitgesteld() const {
  Lock lock(mutex_);
  std::vector<std::chrono::milliseconds> uit;
  for (const auto& [wacht, werk] : uitgesteld_) uit.push_back(wacht);
  return uit;
}

void PlatformDouble::voer_uitgesteld_uit() {
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> werk;
  {
    Lock lock(mutex_);
    // The list is swapped out first, so work that posts another delay, such as a retry, lands in a
    // fresh list for the next call.
    werk.swap(uitgesteld_);
  }
  for (auto& [wacht, w] : werk) w();
}

bool PlatformDouble::laad(const std::string& label, const std::string& url) {
  Lock lock(mutex_);
  if (!registreer("laad", label)) return false;
  // The URLs are kept per window in the order they were loaded, next to the offline cards shown.
  zoek(label)->geladen.push_back(url);
  return true;
}

bool PlatformDouble::toon_offlinekaart(const std::string& label, const Offlinekaart& kaart) {
  Lock lock(mutex_);
  if (!registreer("toon_offlinekaart", label)) return false;
  zoek(label)->kaarten.push_back(kaart);
  return true;
}

void PlatformDouble::luister_naar_netwerk(std::function<void()> luisteraar) {
  Lock lock(mutex_);
  log_.push_back("luister_naar_netwerk");
  netwerkluisteraars_.push_back(std::move(luisteraar));
}

void PlatformDouble::netwerk_terug() {
  // The listeners are copied under the lock, as in `kies`, so they are called without it.
  std::vector<std::function<void()>> luisteraars;
  {
    Lock lock(mutex_);
    luisteraars = netwerkluisteraars_;
  }
  for (const auto& l : luisteraars) l();
}

bool PlatformDouble::laden_mislukt(const std::string& label, const std::string& url, const Laadfout& fout) {
  // `venster` copies the record and throws `std::out_of_range` for an unknown label. The handler
  // is called on that copy, outside the lock. Without a handler the result is false.
  const auto handler = venster(label).opties.handlers.laden_mislukt;
  return handler && handler(label, url, fout);
}

void PlatformDouble::getoond(const std::string& label, const std::string& url) {
  const auto handler = venster(label).opties.handlers.getoond;
  if (handler) handler(label, url);
}

void PlatformDouble::webproces_weg(const std::string& label, bool pagina_getoond, Proceseinde reden) {
  const platform::Webprocesweg weg{label, reden, pagina_getoond};
  // The window's own handler takes precedence. The application-wide one is used only when the
  // window has none, and if neither is set nothing happens.
  if (const auto handler = venster(label).opties.handlers.webproces_weg) {
    handler(weg);
  } else if (registraties_.webproces_weg) {
    registraties_.webproces_weg(weg);
  }
}

}  // namespace crewdesk::test_double
