// The program's asynchronous task runtime: a pool of worker threads. Work that
// waits on the network (update checks, installations) runs here so that the
// event loop never waits.
//
// A task never waits behind another: when every worker is busy (four checks
// held by a silent feed, say) the pool grows by a worker for the queued task,
// and that extra worker ends once the queue is empty again. So an installation
// chosen while checks hang starts at once.
#pragma once

#include <functional>
#include <memory>

namespace crewdesk::platform {

class Taakpool {
 public:
  // `vaste_draden`: the workers that stay for the life of the pool.
  explicit Taakpool(unsigned vaste_draden);
  ~Taakpool();
  Taakpool(const Taakpool&) = delete;
  Taakpool& operator=(const Taakpool&) = delete;

  void voeg_toe(std::function<void()> werk);

 private:
  struct Gedeeld;
  static void werker(const std::shared_ptr<Gedeeld>& g, bool vast);
  // Shared with the (detached) workers, so that a worker still busy when the
  // pool goes away never touches freed memory.
  std::shared_ptr<Gedeeld> gedeeld_;
};

}  // namespace crewdesk::platform
