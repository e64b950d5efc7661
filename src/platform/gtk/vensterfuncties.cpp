#include "platform/gtk/vensterfuncties.hpp"

namespace crewdesk::gtk {

namespace {

bool alles_toegestaan(const platform::Vensteropties& o) {
  return o.vergrootbaar && o.maximaliseerbaar && o.minimaliseerbaar && o.sluitbaar;
}

// Maximising is a resize: a window of fixed size cannot be maximised either.
bool mag_maximaliseren(const platform::Vensteropties& o) { return o.vergrootbaar && o.maximaliseerbaar; }

struct Beperking {
  GdkWMFunction functies;
  std::optional<GdkWMDecoration> decoraties;
};

void bij_realisatie(GtkWidget* widget, gpointer data) {
  const auto* b = static_cast<const Beperking*>(data);
  GdkWindow* venster = gtk_widget_get_window(widget);
  if (venster == nullptr) return;
  gdk_window_set_functions(venster, b->functies);
  if (b->decoraties) gdk_window_set_decorations(venster, *b->decoraties);
}

}  // namespace

std::optional<GdkWMFunction> vensterfuncties(const platform::Vensteropties& o) {
  if (alles_toegestaan(o)) return std::nullopt;
  int f = GDK_FUNC_MOVE;
  if (o.vergrootbaar) f |= GDK_FUNC_RESIZE;
  if (mag_maximaliseren(o)) f |= GDK_FUNC_MAXIMIZE;
  if (o.minimaliseerbaar) f |= GDK_FUNC_MINIMIZE;
  if (o.sluitbaar) f |= GDK_FUNC_CLOSE;
  return GdkWMFunction(f);
}

std::optional<GdkWMDecoration> vensterdecoraties(const platform::Vensteropties& o) {
  // A window without decorations gets none from GTK itself.
  if (alles_toegestaan(o) || !o.decoraties) return std::nullopt;
  int d = GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU;
  if (o.vergrootbaar) d |= GDK_DECOR_RESIZEH;
  if (mag_maximaliseren(o)) d |= GDK_DECOR_MAXIMIZE;
  if (o.minimaliseerbaar) d |= GDK_DECOR_MINIMIZE;
  return GdkWMDecoration(d);
}

void beperk_vensterfuncties(GtkWindow* venster, const platform::Vensteropties& opties) {
  const auto functies = vensterfuncties(opties);
  if (!functies) return;
  // After GTK's own realize handler, which sets the functions only for a
  // window that may not be closed; this covers the whole set.
  g_signal_connect_data(venster, "realize", G_CALLBACK(bij_realisatie),
                        new Beperking{*functies, vensterdecoraties(opties)},
                        [](gpointer data, GClosure*) { delete static_cast<Beperking*>(data); }, G_CONNECT_AFTER);
}

}  // namespace crewdesk::gtk
