// Icons from the interface's RGBA images.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/platform.hpp"

namespace crewdesk::win32 {

// An icon of the image's own size (the system scales it where it draws it);
// nothing for an empty or inconsistent image. The caller destroys it.
HICON maak_icoon(const Afbeelding& beeld);

// The icon at `zijde` × `zijde` pixels (the sizes the system asks for a
// window's large and small icon and the tray's), scaled by the system.
HICON maak_icoon(const Afbeelding& beeld, int zijde);

// An owned HICON.
class Icoon {
 public:
  Icoon() = default;
  explicit Icoon(HICON icoon) : icoon_(icoon) {}
  Icoon(const Icoon&) = delete;
  Icoon& operator=(const Icoon&) = delete;
  Icoon(Icoon&& ander) noexcept : icoon_(ander.icoon_) { ander.icoon_ = nullptr; }
  Icoon& operator=(Icoon&& ander) noexcept {
    if (this != &ander) {
      reset(ander.icoon_);
      ander.icoon_ = nullptr;
    }
    return *this;
  }
  ~Icoon() { reset(); }
  HICON get() const { return icoon_; }
  void reset(HICON icoon = nullptr) {
    if (icoon_ != nullptr) DestroyIcon(icoon_);
    icoon_ = icoon;
  }

 private:
  HICON icoon_ = nullptr;
};

}  // namespace crewdesk::win32
