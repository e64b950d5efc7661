// The application's life and the event loop: bouw and draai, setup, posted
// and delayed work, the worker threads, and the end of the loop.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "contract.hpp"

namespace crewdesk::contract {

namespace {

// Work items in the order they ran, and whether each ran on the loop thread.
class Verloop {
 public:
  void noteer(const std::string& wat) {
    std::lock_guard lock(mutex_);
    stappen_.push_back(wat);
    draden_.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> stappen() const {
    std::lock_guard lock(mutex_);
    return stappen_;
  }
  std::vector<std::thread::id> draden() const {
    std::lock_guard lock(mutex_);
    return draden_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> stappen_;
  std::vector<std::thread::id> draden_;
};

platform::Appgegevens gegevens_met(std::vector<platform::Vensteropties> vensters) {
  platform::Appgegevens g;
  g.app_id = uniek_app_id();
  g.productnaam = "Crewdesk contract";
  g.icoon = beeld(64);
  g.vensters = std::move(vensters);
  return g;
}

}  // namespace

TEST_P(ContractOpstart, SetupRunsOnceOnTheLoopAfterTheConfiguredWindowsExistAndAfsluitenEndsDraaiWithItsCode) {
  auto p = GetParam().maak();
  int keren = 0;
  std::optional<bool> start_bestond;
  std::optional<bool> tweede_bestond;
  platform::Registraties r;
  r.setup = [&]() -> std::optional<std::string> {
    ++keren;
    start_bestond = p->bestaat("start");
    tweede_bestond = p->bestaat("tweede");
    // Ends the loop from a worker once it runs, with a code of its own.
    p->taak([&p] { p->afsluiten(7); });
    return std::nullopt;
  };
  ASSERT_TRUE(std::holds_alternative<platform::Gebouwd>(
      p->bouw(gegevens_met({venster("start"), venster("tweede", false)}), std::move(r))));
  EXPECT_EQ(p->draai(), 7);
  EXPECT_EQ(keren, 1);
  EXPECT_EQ(start_bestond, true);
  EXPECT_EQ(tweede_bestond, true);
}

TEST_P(ContractOpstart, AnErrorFromSetupEndsTheStartWithAFailure) {
  auto p = GetParam().maak();
  platform::Registraties r;
  r.setup = []() -> std::optional<std::string> { return "the program cannot start"; };
  ASSERT_TRUE(std::holds_alternative<platform::Gebouwd>(p->bouw(gegevens_met({venster("start")}), std::move(r))));
  EXPECT_NE(p->draai(), 0);
}

TEST_P(Contract, PostedWorkRunsOnTheLoopInOrderAndNeverInline) {
  Verloop verloop;
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      for (const char* wat : {"een", "twee", "drie"}) p.post([&verloop, wat] { verloop.noteer(wat); });
      // From a worker the loop may already have run it; on the loop it cannot have.
      if (std::this_thread::get_id() == r.lusdraad()) {
        EXPECT_TRUE(verloop.stappen().empty()) << "post ran inline";
      }
    });
    r.wacht_tot([&] { return verloop.stappen().size() == 3; }, "the posted work ran");
    EXPECT_EQ(verloop.stappen(), (std::vector<std::string>{"een", "twee", "drie"}));
    for (const auto& d : verloop.draden()) EXPECT_EQ(d, r.lusdraad());
  });
}

TEST_P(Contract, DelayedWorkRunsOnTheLoopOnceItsWaitHasPassed) {
  // Each item notes how long after its own posting it ran. Their order is not
  // part of the promise: a busy machine can hold the loop (or the posting
  // thread) past several deadlines, and then due work may run in any order.
  using Klok = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  Verloop verloop;
  std::mutex mutex;
  std::vector<std::pair<milliseconds, Klok::duration>> gewacht;
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      for (const auto wacht : {milliseconds(150), milliseconds(30), milliseconds(0)}) {
        const auto gepost = Klok::now();
        p.post_na(wacht, [&, wacht, gepost] {
          {
            std::lock_guard lock(mutex);
            gewacht.emplace_back(wacht, Klok::now() - gepost);
          }
          verloop.noteer(std::to_string(wacht.count()));
        });
      }
      if (std::this_thread::get_id() == r.lusdraad()) {
        EXPECT_TRUE(verloop.stappen().empty()) << "post_na ran inline";
      }
    });
    r.wacht_tot([&] { return verloop.stappen().size() == 3; }, "the delayed work ran");
    std::lock_guard lock(mutex);
    for (const auto& [wacht, na] : gewacht) EXPECT_GE(na, wacht) << "work asked to wait " << wacht.count() << " ms";
    for (const auto& d : verloop.draden()) EXPECT_EQ(d, r.lusdraad());
  });
}

TEST_P(Contract, TasksAndThreadsRunOffTheLoopAndMayCallTheLoop) {
  Verloop verloop;
  draai([&](Regie& r) {
    r.doe([&](platform::Platform& p) {
      // Each asks the loop for an answer while the loop is free to give it.
      p.taak([&verloop, &p] {
        verloop.noteer(p.bestaat("nergens") ? "taak: wrong answer" : "taak");
      });
      p.start_draad([&verloop, &p] {
        verloop.noteer(p.bestaat("nergens") ? "draad: wrong answer" : "draad");
      });
    });
    r.wacht_tot([&] { return verloop.stappen().size() == 2; }, "the task and the thread ran");
    auto stappen = verloop.stappen();
    std::sort(stappen.begin(), stappen.end());
    EXPECT_EQ(stappen, (std::vector<std::string>{"draad", "taak"}));
    for (const auto& d : verloop.draden()) EXPECT_NE(d, r.lusdraad());
  });
}

TEST_P(Contract, AfsluitenEndsDraaiWithItsCode) {
  EXPECT_EQ(draai([](Regie& r) { r.afsluiten(3); }), 3);
}

}  // namespace crewdesk::contract
