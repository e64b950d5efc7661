// What the window manager may do with a window (resize, maximise, minimise,
// close), set on the window itself as Motif hints (_MOTIF_WM_HINTS), so that
// a window that may not be resized or maximised says so to every window
// manager instead of relying on its reading of the size hints.
#pragma once

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace crewdesk::gtk {

// The functions the window allows; nothing when it allows all of them (then
// the window carries no hint and the window manager's defaults apply).
std::optional<GdkWMFunction> vensterfuncties(const platform::Vensteropties& opties);
// The title-bar buttons and border that go with those functions.
std::optional<GdkWMDecoration> vensterdecoraties(const platform::Vensteropties& opties);

// Sets both on the window as soon as it has its X window (before it is
// mapped), and again whenever it is realised anew.
void beperk_vensterfuncties(GtkWindow* venster, const platform::Vensteropties& opties);

}  // namespace crewdesk::gtk
