// Menu bars and the tray: trees with submenus, separators and accelerators,
// item handles, insertion at the top, and chosen items reaching every
// listener.
#include <algorithm>
#include <mutex>

#include "contract.hpp"

namespace crewdesk::contract {

namespace {

// Fields in order: kind, id, text, accelerator, children; an item has no children, and no
// accelerator unless one is given.
Menupunt item(const std::string& id, const std::string& tekst, const std::string& sneltoets = "") {
  return {Menusoort::item, id, tekst, sneltoets, {}};
}

// A submenu has an empty id, so punt("") must not find it.
Menupunt submenu(const std::string& tekst, std::vector<Menupunt> kinderen) {
  return {Menusoort::submenu, "", tekst, "", std::move(kinderen)};
}

Menupunt scheiding() { return {Menusoort::scheidingslijn, "", "", "", {}}; }

// A bar of two levels and a submenu in a submenu.
std::vector<Menupunt> boom() {
  // Five items with ids: groter and kleiner sit two levels deep, inside Zoom inside Bestand, next
  // to a separator.
  return {
      submenu("Bestand", {item("afdrukken", "Afdrukken…", "CmdOrCtrl+P"), scheiding(),
                          submenu("Zoom", {item("groter", "Groter", "CmdOrCtrl+Plus"), item("kleiner", "Kleiner", "CmdOrCtrl+-")}),
                          item("stoppen", "Stoppen", "CmdOrCtrl+Q")}),
      submenu("Beeld", {item("volledig", "Volledig scherm", "F11")}),
  };
}

// Records each call as a listener number with the chosen id, plus the thread it ran on; one mutex
// guards both, since listeners run on the loop while the test thread reads.
class Gehoord {
 public:
  std::function<void(const std::string&)> luisteraar(int wie) {
    // The listener captures this, so a Gehoord must outlive the loop; the tests declare it before
    // draai.
    return [this, wie](const std::string& id) {
      std::lock_guard lock(mutex_);
      gehoord_.push_back({wie, id});
      draden_.push_back(std::this_thread::get_id());
    };
  }
  std::vector<std::thread::id> draden() const {
    std::lock_guard lock(mutex_);
    return draden_;
  }
  // True only for this exact listener and id pair.
  bool gehoord(int wie, const std::string& id) const {
    std::lock_guard lock(mutex_);
    return std::find(gehoord_.begin(), gehoord_.end(), std::pair<int, std::string>{wie, id}) != gehoord_.end();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::string>> gehoord_;
  std::vector<std::thread::id> draden_;
};

}  // namespace

TEST_P(Contract, AMenuBarIsBuiltFromATreeAndItsItemsAreFoundAndChangedByHandle) {
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      ASSERT_TRUE(p.maak_venster(venster("menu")));
      // The result is a variant; get_if gives null unless it holds a handle.
      auto uitkomst = p.maak_menubalk(boom());
      auto* balk = std::get_if<std::shared_ptr<platform::Menuhandvat>>(&uitkomst);
      ASSERT_TRUE(balk != nullptr && *balk != nullptr);
      for (const char* id : {"afdrukken", "groter", "kleiner", "stoppen", "volledig"}) {
        const auto punt = (*balk)->punt(id);
        ASSERT_NE(punt, nullptr) << id;
        // Each item is renamed, disabled and enabled again, and every call must answer true.
        EXPECT_TRUE(punt->zet_tekst(std::string(id) + " ✓")) << id;
        EXPECT_TRUE(punt->zet_ingeschakeld(false)) << id;
        EXPECT_TRUE(punt->zet_ingeschakeld(true)) << id;
      }
      EXPECT_EQ((*balk)->punt("onbekend"), nullptr);
      EXPECT_EQ((*balk)->punt(""), nullptr) << "separators and submenus are no items";

      // Index 0 puts the new item at the top, before Bestand, and it must then be found by id like
      // any other item.
      const auto bovenaan = (*balk)->voeg_punt_in(0, item("bovenaan", "Bovenaan"));
      ASSERT_NE(bovenaan, nullptr);
      EXPECT_NE((*balk)->punt("bovenaan"), nullptr);
      EXPECT_TRUE(bovenaan->zet_tekst("Bovenaan ✓"));
      // Index 1 places the separator right after the item just inserted at the top.
      EXPECT_TRUE((*balk)->voeg_scheiding_in(1));
      EXPECT_TRUE(p.zet_menubalk("menu", *balk));
      // A new bar replaces the old one.
      auto tweede = p.maak_menubalk({submenu("Help", {item("over", "Over")})});
      auto* tweede_balk = std::get_if<std::shared_ptr<platform::Menuhandvat>>(&tweede);
      ASSERT_TRUE(tweede_balk != nullptr && *tweede_balk != nullptr);
      EXPECT_TRUE(p.zet_menubalk("menu", *tweede_balk));
    });
  });
}

TEST_P(Contract, AChosenMenuItemReachesEveryListenerOnTheLoop) {
  Gehoord gehoord;
  // Declared outside the script so the handle outlives the doe step and can go to kies_menupunt
  // from the test's thread.
  std::shared_ptr<platform::Menuhandvat> balk;
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      ASSERT_TRUE(p.maak_venster(venster("menu")));
      auto uitkomst = p.maak_menubalk(boom());
      ASSERT_TRUE(std::holds_alternative<std::shared_ptr<platform::Menuhandvat>>(uitkomst));
      balk = std::get<std::shared_ptr<platform::Menuhandvat>>(uitkomst);
      ASSERT_NE(balk, nullptr);
      ASSERT_NE(balk->voeg_punt_in(0, item("bovenaan", "Bovenaan")), nullptr);
      EXPECT_TRUE(p.zet_menubalk("menu", balk));
      // Two listeners: each choice must reach both, not only the last registered.
      p.luister_naar_menu(gehoord.luisteraar(1));
      p.luister_naar_menu(gehoord.luisteraar(2));
    });
    ASSERT_NE(balk, nullptr);
    // At depth, and an item inserted later.
    for (const char* id : {"kleiner", "bovenaan"}) {
      // The backend may deliver the choice later, so the test waits until both listeners have
      // heard it.
      EXPECT_TRUE(backend().kies_menupunt(r.p(), *balk, id)) << id;
      r.wacht_tot([&] { return gehoord.gehoord(1, id) && gehoord.gehoord(2, id); },
                  std::string("both listeners heard ") + id);
    }
    // Lets anything still queued run, so the thread check and the check on groter see every
    // delivery.
    r.rondgang();
    for (const auto& d : gehoord.draden()) EXPECT_EQ(d, r.lusdraad());
    // groter sits beside kleiner in the same submenu; hearing it would mean another item fired.
    EXPECT_FALSE(gehoord.gehoord(1, "groter")) << "an item nobody chose was heard";
  });
}

TEST_P(Contract, TheTrayIsMadeOncePerIdAndTakesATooltipAndItemsAtTheTop) {
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      platform::Systeemvakopties opties;
      opties.id = "vak";
      opties.titel = "Crewdesk contract";
      opties.icoon = beeld(22);
      opties.tooltip = "Crewdesk";
      opties.menu = {item("tonen", "Tonen"), scheiding(), item("stoppen", "Stoppen")};
      // The tray's menu handle; a second tray with the same id must answer null.
      const auto menu = p.maak_systeemvak(opties);
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(p.maak_systeemvak(opties), nullptr) << "a second tray icon with the same id";

      EXPECT_TRUE(p.zet_systeemvak_tooltip("vak", "Crewdesk — 1 update ✓"));
      // An id with no tray answers false.
      EXPECT_FALSE(p.zet_systeemvak_tooltip("ander", "x"));

      EXPECT_NE(menu->punt("tonen"), nullptr);
      EXPECT_EQ(menu->punt("onbekend"), nullptr);
      // Tray menus take insertion at the top as menu bars do, with a separator after it.
      const auto update = menu->voeg_punt_in(0, item("update", "Update installeren"));
      ASSERT_NE(update, nullptr);
      EXPECT_NE(menu->punt("update"), nullptr);
      EXPECT_TRUE(menu->voeg_scheiding_in(1));
      EXPECT_TRUE(update->zet_tekst("Update 2.0 installeren"));
      EXPECT_TRUE(update->zet_ingeschakeld(false));
    });
  });
}

}  // namespace crewdesk::contract
