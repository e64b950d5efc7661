/*
 * Implements the loop's work queue and its hidden window. maak registers the class and creates the
 * window with `this` as the creation parameter, which venster_proc stores in the window's user
 * data and reads back for every later message. post appends work under the mutex and posts the
 * registered wake-up message only when none is already pending (gewekt_). verwerk_rij then runs
 * the whole batch. Timers are set on the loop thread and each fires once, because timer_af kills
 * its timer before running the work.
 */
#include "platform/win32/berichtlus.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace crewdesk::win32 {

// The check matters because a window can only be destroyed by the thread that created it.
Berichtlus::~Berichtlus() {
  if (venster_ != nullptr && is_lus()) DestroyWindow(venster_);
}

bool Berichtlus::maak(const std::wstring& klasse, const std::wstring& titel, Behandelaar behandelaar) {
  // Recorded first, so that is_lus and voer_uit can recognise the loop thread from here on.
  draad_ = std::this_thread::get_id();
  behandelaar_ = std::move(behandelaar);
  // Returns the same id for the same string across the session, or 0 on failure, which
  // venster_proc guards against.
  werkbericht_ = RegisterWindowMessageW(L"crewdesk.berichtlus.werk");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &Berichtlus::venster_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = klasse.c_str();
  // A class already registered by an earlier call still counts as success.
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // WS_EX_TOOLWINDOW: never on the taskbar, even if something shows it.
  HWND venster = CreateWindowExW(WS_EX_TOOLWINDOW, klasse.c_str(), titel.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr, wc.hInstance, this);
  if (venster == nullptr) return false;
  // venster_ is set under the same lock that post uses. A post racing with creation therefore
  // either sees the window and wakes it, or leaves its work for the check below.
  std::lock_guard lock(mutex_);
  venster_ = venster;
  // Work posted before the window existed.
  if (!rij_.empty() && !gewekt_) gewekt_ = PostMessageW(venster_, werkbericht_, 0, 0) != 0;
  return true;
}

bool Berichtlus::post(std::function<void()> werk) {
  std::lock_guard lock(mutex_);
  if (gestopt_) return false;
  rij_.push_back(std::move(werk));
  if (venster_ != nullptr && !gewekt_) gewekt_ = PostMessageW(venster_, werkbericht_, 0, 0) != 0;
  return true;
}

void Berichtlus::post_na(std::chrono::milliseconds wacht, std::function<void()> werk) {
  // A timer belongs to the thread that owns the window, so it is set there.
  const auto ms = static_cast<UINT>(std::clamp<std::int64_t>(wacht.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
  post([this, ms, w = std::move(werk)]() mutable {
    // Runs on the loop thread, so timers_ and volgende_timer_ need no lock. A timer that cannot be
    // set drops its work.
    const UINT_PTR id = volgende_timer_++;
    if (SetTimer(venster_, id, ms, nullptr) != 0) timers_.emplace(id, std::move(w));
  });
}

void Berichtlus::stop() {
  std::deque<std::function<void()>> weg;
  {
    std::lock_guard lock(mutex_);
    gestopt_ = true;
    // With gestopt_ set, post refuses all new work, so only this batch is left to discard.
    weg.swap(rij_);
  }
  // Destroyed outside the lock: a waiting caller wakes with its failure value.
  weg.clear();
  for (const auto& [id, werk] : timers_) KillTimer(venster_, id);
  timers_.clear();
}

void Berichtlus::verwerk_rij() {
  std::deque<std::function<void()>> rij;
  {
    std::lock_guard lock(mutex_);
    // The flag is cleared under the lock before the swap. Work posted while this batch runs
    // therefore posts a fresh wake-up instead of being stranded.
    gewekt_ = false;
    rij.swap(rij_);
  }
  // Runs outside the lock, so work may post further work without deadlocking.
  for (auto& werk : rij) werk();
}

void Berichtlus::timer_af(UINT_PTR id) {
  // WM_TIMER repeats, so killing the timer first makes each post_na one-shot. An id no longer in
  // the map does nothing.
  KillTimer(venster_, id);
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  auto werk = std::move(it->second);
  timers_.erase(it);
  werk();
}

LRESULT CALLBACK Berichtlus::venster_proc(HWND venster, UINT bericht, WPARAM w, LPARAM l) {
  if (bericht == WM_NCCREATE) {
    const auto* maak = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(venster, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(maak->lpCreateParams));
  }
  auto* lus = reinterpret_cast<Berichtlus*>(GetWindowLongPtrW(venster, GWLP_USERDATA));
  if (lus != nullptr) {
    // The non-zero test keeps a failed registration (id 0, WM_NULL) from running the queue.
    if (bericht == lus->werkbericht_ && lus->werkbericht_ != 0) {
      lus->verwerk_rij();
      return 0;
    }
    if (bericht == WM_TIMER) {
      lus->timer_af(w);
      return 0;
    }
    if (lus->behandelaar_) {
      // An empty optional from the handler falls through to DefWindowProcW.
      if (const auto antwoord = lus->behandelaar_(venster, bericht, w, l)) return *antwoord;
    }
  }
  return DefWindowProcW(venster, bericht, w, l);
}

}  // namespace crewdesk::win32
