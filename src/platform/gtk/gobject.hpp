// RAII for the C handles of GLib, GTK and WebKit, written once.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <string>

namespace crewdesk::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GChars = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e != nullptr) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

inline std::string als_tekst(const char* s) { return s == nullptr ? std::string() : std::string(s); }

}  // namespace crewdesk::gtk
