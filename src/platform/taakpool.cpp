#include "platform/taakpool.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace crewdesk::platform {

struct Taakpool::Gedeeld {
  std::mutex mutex;
  std::condition_variable wachten;
  std::deque<std::function<void()>> rij;
  // Workers waiting for work right now.
  std::size_t vrij = 0;
  bool stoppen = false;
};

// One worker. A fixed one waits for the next task; an extra one ends as soon
// as it finds the queue empty.
void Taakpool::werker(const std::shared_ptr<Gedeeld>& g, bool vast) {
  while (true) {
    std::function<void()> werk;
    {
      std::unique_lock lock(g->mutex);
      if (!vast && g->rij.empty()) return;
      ++g->vrij;
      g->wachten.wait(lock, [&] { return g->stoppen || !g->rij.empty(); });
      --g->vrij;
      if (g->stoppen) return;
      werk = std::move(g->rij.front());
      g->rij.pop_front();
    }
    werk();
  }
}

Taakpool::Taakpool(unsigned vaste_draden) : gedeeld_(std::make_shared<Gedeeld>()) {
  for (unsigned i = 0; i < vaste_draden; ++i) std::thread([g = gedeeld_] { werker(g, true); }).detach();
}

Taakpool::~Taakpool() {
  {
    std::lock_guard lock(gedeeld_->mutex);
    gedeeld_->stoppen = true;
    gedeeld_->rij.clear();
  }
  gedeeld_->wachten.notify_all();
}

void Taakpool::voeg_toe(std::function<void()> werk) {
  bool extra = false;
  {
    std::lock_guard lock(gedeeld_->mutex);
    gedeeld_->rij.push_back(std::move(werk));
    // More queued tasks than waiting workers: this one would wait behind busy
    // ones, so it gets a worker of its own.
    extra = gedeeld_->rij.size() > gedeeld_->vrij;
  }
  gedeeld_->wachten.notify_one();
  if (extra) std::thread([g = gedeeld_] { werker(g, false); }).detach();
}

}  // namespace crewdesk::platform
