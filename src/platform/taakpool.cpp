#include "platform/taakpool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace crewdesk::platform {

struct Taakpool::Gedeeld {
  std::mutex mutex;
  std::condition_variable wachten;
  std::deque<std::function<void()>> rij;
  bool stoppen = false;
};

Taakpool::Taakpool(unsigned draden) : gedeeld_(std::make_shared<Gedeeld>()) {
  for (unsigned i = 0; i < draden; ++i) {
    std::thread([g = gedeeld_] {
      while (true) {
        std::function<void()> werk;
        {
          std::unique_lock lock(g->mutex);
          g->wachten.wait(lock, [&] { return g->stoppen || !g->rij.empty(); });
          if (g->stoppen) return;
          werk = std::move(g->rij.front());
          g->rij.pop_front();
        }
        werk();
      }
    }).detach();
  }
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
  {
    std::lock_guard lock(gedeeld_->mutex);
    gedeeld_->rij.push_back(std::move(werk));
  }
  gedeeld_->wachten.notify_one();
}

}  // namespace crewdesk::platform
