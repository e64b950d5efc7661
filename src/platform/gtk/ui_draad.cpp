/*
 * Posts work to the default GLib main context as a one-shot idle source, and refuses once the loop
 * is marked stopped.
 */
#include "platform/gtk/ui_draad.hpp"

#include <glib.h>

namespace crewdesk::gtk {

bool UiDraad::post(std::function<void()> werk) const {
  if (gestopt_) return false;
  // The destroy notify frees this heap copy once the source is removed.
  auto* taak = new std::function<void()>(std::move(werk));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      taak, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

}  // namespace crewdesk::gtk
