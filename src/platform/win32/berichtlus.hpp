// The one way work reaches the event-loop thread, and the hidden window the
// loop's own messages arrive at (work, timers, the tray's callbacks, another
// start's hand-over, power broadcasts).
//
// Work is queued under a mutex and the window is woken by one posted message;
// the loop runs the whole queue when it arrives. Because the wake-up goes to
// a window and not to the thread, the modal loops of menus and of window
// moves run the work too. A call made on the loop thread runs inline; from
// another thread it waits for its answer. Once the loop has ended nothing is
// queued any more and callers get the failure value at once.
//
// The window is a hidden top-level one, not a message-only window: those
// receive no broadcasts, and resume-from-suspend and "the taskbar was
// created again" are broadcasts.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace crewdesk::win32 {

class Berichtlus {
 public:
  // A message of the window that is not the loop's own: answered, or not handled.
  using Behandelaar = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  Berichtlus() = default;
  Berichtlus(const Berichtlus&) = delete;
  Berichtlus& operator=(const Berichtlus&) = delete;
  ~Berichtlus();

  // On the thread that will run the loop: makes the window of class `klasse`
  // with the title `titel` (another start looks it up by both).
  bool maak(const std::wstring& klasse, const std::wstring& titel, Behandelaar behandelaar);
  HWND venster() const { return venster_; }
  bool is_lus() const { return std::this_thread::get_id() == draad_; }

  // Queue work for the loop; never runs inline. False once the loop has ended.
  bool post(std::function<void()> werk);
  void post_na(std::chrono::milliseconds wacht, std::function<void()> werk);
  // After the loop: what is still queued is dropped (its waiting callers get
  // their failure value) and nothing new is taken.
  void stop();

  template <typename R, typename F>
  R voer_uit(F&& werk, R bij_falen) {
    if (is_lus()) return werk();
    if (venster_ == nullptr) return bij_falen;
    auto belofte = std::make_shared<std::promise<R>>();
    auto antwoord = belofte->get_future();
    if (!post([belofte, w = std::forward<F>(werk)]() mutable { belofte->set_value(w()); })) return bij_falen;
    try {
      return antwoord.get();
    } catch (const std::future_error&) {
      return bij_falen;  // dropped by stop(): the loop ended before it ran
    }
  }

 private:
  static LRESULT CALLBACK venster_proc(HWND venster, UINT bericht, WPARAM w, LPARAM l);
  void verwerk_rij();
  void timer_af(UINT_PTR id);

  std::atomic<HWND> venster_{nullptr};
  std::thread::id draad_;
  UINT werkbericht_ = 0;
  Behandelaar behandelaar_;

  std::mutex mutex_;
  std::deque<std::function<void()>> rij_;
  bool gewekt_ = false;  // a wake-up message is on its way
  bool gestopt_ = false;

  // Loop thread only.
  std::map<UINT_PTR, std::function<void()>> timers_;
  UINT_PTR volgende_timer_ = 1;
};

}  // namespace crewdesk::win32
