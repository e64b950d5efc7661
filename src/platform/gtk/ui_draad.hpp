// The one way work reaches the event-loop thread. A call made there runs
// inline; from any other thread it is posted, and a caller that needs an
// answer waits for it. Once the loop has ended nothing is posted any more and
// callers get the failure value at once, so no thread waits forever on a loop
// that will not run again.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace crewdesk::gtk {

class UiDraad {
 public:
  // Called on the thread that will run the loop.
  void markeer_huidige_draad() { id_ = std::this_thread::get_id(); }
  bool is_ui() const { return std::this_thread::get_id() == id_; }
  void stop() { gestopt_ = true; }
  bool gestopt() const { return gestopt_; }

  // Queue work for the loop; false once it has stopped.
  bool post(std::function<void()> werk) const;

  template <typename R, typename F>
  R voer_uit(F&& werk, R bij_falen) const {
    if (is_ui()) return werk();
    if (gestopt_) return bij_falen;
    auto belofte = std::make_shared<std::promise<R>>();
    auto antwoord = belofte->get_future();
    if (!post([belofte, w = std::forward<F>(werk)]() mutable { belofte->set_value(w()); })) return bij_falen;
    return antwoord.get();
  }

 private:
  std::thread::id id_;
  std::atomic<bool> gestopt_{false};
};

}  // namespace crewdesk::gtk
