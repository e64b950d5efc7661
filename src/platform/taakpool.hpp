// A small pool of worker threads: the program's asynchronous task runtime.
// Work that waits on the network (update checks, installations) runs here so
// that the event loop never waits.
#pragma once

#include <functional>
#include <memory>

namespace crewdesk::platform {

class Taakpool {
 public:
  explicit Taakpool(unsigned draden);
  ~Taakpool();
  Taakpool(const Taakpool&) = delete;
  Taakpool& operator=(const Taakpool&) = delete;

  void voeg_toe(std::function<void()> werk);

 private:
  struct Gedeeld;
  // Shared with the (detached) workers, so that a worker still busy when the
  // pool goes away never touches freed memory.
  std::shared_ptr<Gedeeld> gedeeld_;
};

}  // namespace crewdesk::platform
