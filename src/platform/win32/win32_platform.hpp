// The Windows backend: plain Win32 (user32, shell32, ole32, comctl32),
// Unicode throughout, UTF-8 at the interface.
//
// `bouw` and `draai` run on the main thread, which becomes the loop thread
// and owns every window, menu and the tray icon; calls from other threads
// are carried there by the Berichtlus. The web view plugs in through
// webview2.hpp; this build has none (see there).
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/taakpool.hpp"
#include "platform/win32/berichtlus.hpp"
#include "platform/win32/icoon.hpp"
#include "platform/win32/menus.hpp"
#include "platform/win32/systeemvak.hpp"
#include "platform/win32/vensters.hpp"
#include "platform/win32/webview2.hpp"

namespace crewdesk::win32 {

class Win32Platform final : public platform::Platform {
 public:
  // Where the web view's environment comes from: the WebView2 binding, or
  // for tests of the windows themselves an environment of their own.
  using Webview2Bron = std::function<Webview2Uitkomst(const std::wstring& gebruikersmap)>;
  Win32Platform();
  explicit Win32Platform(Webview2Bron webview2_bron);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  platform::Bouwuitkomst bouw(const platform::Appgegevens& gegevens, platform::Registraties registraties) override;
  int draai() override;
  void afsluiten(int code) override;
  bool start_losgekoppeld(const platform::Startopdracht& opdracht) override;

  void post(std::function<void()> werk) override;
  void post_na(std::chrono::milliseconds wacht, std::function<void()> werk) override;
  void taak(std::function<void()> werk) override;
  void start_draad(std::function<void()> werk) override;

  bool maak_venster(const platform::Vensteropties& opties) override;
  bool bestaat(const std::string& label) override;
  bool toon(const std::string& label) override;
  bool verberg(const std::string& label) override;
  bool focus(const std::string& label) override;
  bool herstel_minimalisatie(const std::string& label) override;
  bool sluit(const std::string& label) override;
  bool maximaliseer(const std::string& label) override;
  bool zet_volledig_scherm(const std::string& label, bool aan) override;
  bool zet_titel(const std::string& label, const std::string& titel) override;
  bool voer_script_uit(const std::string& label, const std::string& script) override;
  bool laad(const std::string& label, const std::string& url) override;
  bool toon_offlinekaart(const std::string& label, const Offlinekaart& kaart) override;
  bool zet_zoom(const std::string& label, double factor) override;
  bool zet_binnengrootte(const std::string& label, LogischeGrootte grootte) override;
  bool zet_buitenpositie(const std::string& label, LogischePositie positie) override;

  std::optional<bool> is_zichtbaar(const std::string& label) override;
  std::optional<bool> is_gemaximaliseerd(const std::string& label) override;
  std::optional<bool> is_volledig_scherm(const std::string& label) override;
  std::optional<FysiekePositie> buitenpositie(const std::string& label) override;
  std::optional<FysiekeGrootte> binnengrootte(const std::string& label) override;
  std::optional<double> schaalfactor(const std::string& label) override;
  std::optional<std::vector<Monitor>> monitoren() override;

  platform::Menubalkuitkomst maak_menubalk(const std::vector<Menupunt>& boom) override;
  bool zet_menubalk(const std::string& label, std::shared_ptr<platform::Menuhandvat> balk) override;
  void luister_naar_menu(std::function<void(const std::string& id)> luisteraar) override;
  bool minimaliseer(const std::string& label) override;
  bool zet_badge(const std::string& label, const Afbeelding& badge) override;

  std::shared_ptr<platform::Menuhandvat> maak_systeemvak(const platform::Systeemvakopties& opties) override;
  bool zet_systeemvak_tooltip(const std::string& id, const std::string& tekst) override;
  bool systeemvak_getoond() override;

  bool toon_melding(const std::string& titel, const std::string& tekst) override;
  bool open_url(const std::string& url) override;
  bool open_bestand(const std::filesystem::path& pad) override;
  std::optional<bool> is_uitvoerbaar_type(const std::filesystem::path& bestand,
                                          const std::vector<std::string>& scripttypen) override;
  std::optional<std::filesystem::path> configuratiemap() override;
  std::optional<std::filesystem::path> downloadmap() override;
  std::optional<std::string> landinstelling() override;
  void luister_naar_netwerk(std::function<void()> luisteraar) override;

  // The native window of a label, for acting on it as the desktop would
  // (tests); nothing for an unknown label. From any thread.
  HWND venster_hwnd(const std::string& label);

 private:
  std::optional<LRESULT> lusbericht(HWND venster, UINT bericht, WPARAM w, LPARAM l);
  void meld_menukeuze(WORD opdracht);
  Venster* zoek(const std::string& label);
  bool bouw_venster(const platform::Vensteropties& opties);
  void vergeet(const std::string& label);
  template <typename R, typename F>
  R met_venster(const std::string& label, R bij_falen, F&& werk);
  Icoon icoon_van_grootte(int zijde) const;
  Systeemvak* meldingsvak();

  Webview2Bron webview2_bron_;
  platform::Registraties registraties_;
  std::wstring klasse_;
  std::wstring productnaam_;
  Afbeelding icoon_;
  std::vector<platform::Vensteropties> startvensters_;
  Icoon venstericoon_groot_;
  Icoon venstericoon_klein_;
  HANDLE instantie_ = nullptr;
  bool com_ = false;

  Berichtlus lus_;
  platform::Taakpool taken_{4};
  UINT systeemvakbericht_ = 0;
  UINT taakbalk_gemaakt_ = 0;
  std::atomic<int> exit_code_{0};

  // Loop thread only.
  std::unique_ptr<Webview2Omgeving> webview_;
  std::map<std::string, std::unique_ptr<Venster>> vensters_;
  Menuregister menuregister_;
  std::vector<std::function<void(const std::string&)>> menuluisteraars_;
  std::vector<std::function<void()>> netwerkluisteraars_;
  std::map<std::string, std::unique_ptr<Systeemvak>> systeemvakken_;
  std::unique_ptr<Systeemvak> meldingsvak_;  // for notifications while no tray icon exists
  UINT volgend_vaknummer_ = 1;
};

}  // namespace crewdesk::win32
