// The task runtime: no task waits behind tasks that hang on the network.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include "platform/taakpool.hpp"

using crewdesk::platform::Taakpool;

namespace {

// A feed that holds every request until the test lets go.
class StilleFeed {
 public:
  void wacht() {
    std::unique_lock lock(mutex_);
    ++wachtend_;
    veranderd_.notify_all();
    veranderd_.wait(lock, [&] { return losgelaten_; });
    --wachtend_;
    veranderd_.notify_all();
  }
  // Waits (with a deadline) until `n` requests are held.
  bool houdt_vast(int n) {
    std::unique_lock lock(mutex_);
    return veranderd_.wait_for(lock, std::chrono::seconds(30), [&] { return wachtend_ == n; });
  }
  void laat_los() {
    std::lock_guard lock(mutex_);
    losgelaten_ = true;
    veranderd_.notify_all();
  }
  // Waits until every held request has returned, so the test outlives them.
  void wacht_tot_leeg() {
    std::unique_lock lock(mutex_);
    veranderd_.wait(lock, [&] { return wachtend_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable veranderd_;
  int wachtend_ = 0;
  bool losgelaten_ = false;
};

constexpr unsigned vaste_draden = 4;  // as many as the desktop backend keeps

}  // namespace

TEST(Taakpool, AnInstallationStartsAtOnceWhileEveryWorkerHangsOnTheFeed) {
  auto feed = std::make_shared<StilleFeed>();
  Taakpool pool(vaste_draden);
  for (unsigned i = 0; i < vaste_draden; ++i) pool.voeg_toe([feed] { feed->wacht(); });
  ASSERT_TRUE(feed->houdt_vast(vaste_draden));

  auto gestart = std::make_shared<std::promise<void>>();
  auto installatie = gestart->get_future();
  pool.voeg_toe([gestart] { gestart->set_value(); });
  // A deadline, not a speed limit: queued behind the checks it would wait
  // until the feed answers, which here is never.
  const bool op_tijd = installatie.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  feed->laat_los();
  feed->wacht_tot_leeg();
  EXPECT_TRUE(op_tijd) << "the installation waited behind the held checks";
}

TEST(Taakpool, EveryTaskQueuedBehindHeldOnesRunsAndTheRestStillWork) {
  auto feed = std::make_shared<StilleFeed>();
  Taakpool pool(vaste_draden);
  // Far more held requests than fixed workers: each gets a worker.
  constexpr int vastgehouden = 12;
  for (int i = 0; i < vastgehouden; ++i) pool.voeg_toe([feed] { feed->wacht(); });
  const bool allemaal = feed->houdt_vast(vastgehouden);
  feed->laat_los();
  feed->wacht_tot_leeg();
  EXPECT_TRUE(allemaal) << "queued tasks waited behind held ones";

  // Once the extra workers have gone, the pool still takes work.
  auto klaar = std::make_shared<std::promise<int>>();
  auto uitkomst = klaar->get_future();
  pool.voeg_toe([klaar] { klaar->set_value(7); });
  ASSERT_EQ(uitkomst.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(uitkomst.get(), 7);
}
