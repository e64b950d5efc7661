// The pieces of the Win32 file access that the updater's receiving file
// shares with common/bestandstoegang_win32.cpp: the handle owner and the
// access list that names the user alone. Internal to the Windows build; the
// portable callers see common/bestandstoegang.hpp only.
#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <string_view>

namespace crewdesk::win32 {

// Owns one handle and closes it once.
class Handvat {
 public:
  explicit Handvat(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handvat(const Handvat&) = delete;
  Handvat& operator=(const Handvat&) = delete;
  ~Handvat() {
    if (geldig()) CloseHandle(h_);
  }
  HANDLE get() const { return h_; }
  bool geldig() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Takes `h` instead, closing the handle held so far.
  void vervang(HANDLE h) {
    if (geldig()) CloseHandle(h_);
    h_ = h;
  }
  // Closes now and reports whether that succeeded.
  bool sluit() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

struct LokaalVrij {
  void operator()(void* p) const { LocalFree(p); }
};

// A security descriptor granting `rechten` to the user alone: a protected
// list (nothing inherited from the folder above), whose entry is passed on to
// what a private folder holds.
class PriveBeveiliging {
 public:
  explicit PriveBeveiliging(DWORD rechten);
  // Nothing when the descriptor could not be made: then nothing is created.
  SECURITY_ATTRIBUTES* attributen() { return sd_ ? &attributen_ : nullptr; }
  // The access list itself, to put on an object that is already open.
  PACL dacl() const;

 private:
  std::unique_ptr<void, LokaalVrij> sd_;
  SECURITY_ATTRIBUTES attributen_{};
};

// FILE_ALL_ACCESS without FILE_EXECUTE: the user may do everything but run it.
inline constexpr DWORD alles_behalve_uitvoeren = FILE_ALL_ACCESS & ~static_cast<DWORD>(FILE_EXECUTE);

// Writes all of `inhoud` through `h`; false when any part could not be written.
bool schrijf_alles(HANDLE h, std::span<const std::byte> inhoud);

}  // namespace crewdesk::win32
