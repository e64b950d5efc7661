// The program's extension inside WebKit's web processes. It does what the
// web view's own API cannot:
//
// - Page scripts per page. A pop-up shares its opener's web page group, and
//   with it the opener's user scripts, whatever content manager its own view
//   has; so the main window's scripts are run from here, only in the top-level
//   documents of the pages they were given for.
// - Telling a frame's navigation from the window's. The program judges a
//   followed link or sent form before any request leaves, but the navigation
//   decision does not say which frame navigates. This reports links that stay
//   in their frame, so that the program judges those where frames are judged
//   (at their response), and forms the top-level document sends, the only
//   forms the program judges early: a form.submit() by script fires no submit
//   event, so a frame's scripted form would otherwise pass for the window's.
// - Whether a window.open call names a position. The engine reports a
//   requested position of (0, 0) the same as none; the page's window.open is
//   wrapped to say which, around the call and for that call's pop-up only.
// - Which document asks for a pop-up. The engine does not say whether the
//   top-level document or a frame (perhaps of another site) asked; the
//   wrapped window.open and the top-level document's followed links say when
//   it is the top-level document itself. Anything unreported counts as a
//   frame's, which may open nothing without the user's click.
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/vensterkenmerken.hpp"
#include "platform/gtk/webproces/berichten.hpp"

namespace {

namespace berichten = crewdesk::gtk::webproces;

struct Uitbreiding {
  WebKitWebExtension* extensie = nullptr;
  std::unordered_map<std::uint64_t, std::vector<std::string>> paginascripts;
  WebKitScriptWorld* kaderwereld = nullptr;
};

// Runs in an isolated world of each document, before any script of the
// page. In a frame: notes a link whose navigation stays in this frame. In the
// top-level document: notes a form it sends for itself, and every link it
// follows (whatever opens from it is that document's request). Anything with a
// target of its own (a name, _blank; for a frame also _top and _parent) is
// left to be judged as the window's navigation, or a pop-up's.
constexpr const char* kaderscript = R"JS((function (meld, hoofd) {
  function eigenDoel(doel) {
    if (doel === null) {
      const basis = document.querySelector('base[target]');
      doel = basis ? basis.getAttribute('target') : '';
    }
    doel = doel.trim().toLowerCase();
    return doel === '' || doel === '_self' || (hoofd && (doel === '_top' || doel === '_parent'));
  }
  if (!hoofd) {
    addEventListener('click', function (e) {
      const a = e.target instanceof Element ? e.target.closest('a[href], area[href]') : null;
      if (a && typeof a.href === 'string' && eigenDoel(a.getAttribute('target'))) meld('link', a.href);
    }, true);
    return;
  }
  addEventListener('click', function (e) {
    const a = e.target instanceof Element ? e.target.closest('a[href], area[href]') : null;
    if (a && typeof a.href === 'string') meld('hoofdlink', a.href);
  }, true);
  addEventListener('submit', function (e) {
    const form = e.target;
    if (!(form instanceof HTMLFormElement)) return;
    const knop = e.submitter;
    const doel = knop && knop.hasAttribute('formtarget') ? knop.getAttribute('formtarget') : form.getAttribute('target');
    const actie = knop && knop.hasAttribute('formaction') ? knop.formAction : form.action;
    if (eigenDoel(doel)) meld('formulier', actie);
  }, true);
}))JS";

void bewaar(Uitbreiding& u, GVariant* paar) {
  std::uint64_t pagina = 0;
  GVariantIter* scripts = nullptr;
  g_variant_get(paar, berichten::type_paginascripts, &pagina, &scripts);
  std::vector<std::string>& lijst = u.paginascripts[pagina];
  lijst.clear();
  const gchar* script = nullptr;
  while (g_variant_iter_loop(scripts, "&s", &script)) lijst.emplace_back(script);
  g_variant_iter_free(scripts);
}

gboolean bij_bericht(WebKitWebExtension*, WebKitUserMessage* bericht, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(bericht), berichten::bericht_paginascripts) != 0) return FALSE;
  GVariant* inhoud = webkit_user_message_get_parameters(bericht);
  if (inhoud != nullptr && g_variant_is_of_type(inhoud, G_VARIANT_TYPE(berichten::type_paginascripts))) {
    bewaar(*static_cast<Uitbreiding*>(data), inhoud);
  }
  return TRUE;
}

void bij_schoon_venster(WebKitScriptWorld* wereld, WebKitWebPage* pagina, WebKitFrame* kader, gpointer data) {
  auto& u = *static_cast<Uitbreiding*>(data);
  if (!webkit_frame_is_main_frame(kader)) return;
  const auto gevonden = u.paginascripts.find(webkit_web_page_get_id(pagina));
  if (gevonden == u.paginascripts.end()) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(kader, wereld);
  for (const std::string& script : gevonden->second) {
    JSCValue* uitkomst = jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size()));
    if (uitkomst != nullptr) g_object_unref(uitkomst);
  }
  g_object_unref(context);
}

struct Kadermelder {
  WebKitWebExtension* extensie;
  std::uint64_t pagina;
};

void meld_kadernavigatie(const char* soort, const char* url, gpointer data) {
  const auto* melder = static_cast<const Kadermelder*>(data);
  WebKitWebPage* pagina = webkit_web_extension_get_page(melder->extensie, melder->pagina);
  if (pagina == nullptr || soort == nullptr || url == nullptr) return;
  GVariant* inhoud = g_variant_new(berichten::type_kadernavigatie, soort, url);
  webkit_web_page_send_message_to_view(pagina, webkit_user_message_new(berichten::bericht_kadernavigatie, inhoud),
                                       nullptr, nullptr, nullptr);
}

void bij_schoon_kadervenster(WebKitScriptWorld* wereld, WebKitWebPage* pagina, WebKitFrame* kader, gpointer data) {
  auto& u = *static_cast<Uitbreiding*>(data);
  JSCContext* context = webkit_frame_get_js_context_for_script_world(kader, wereld);
  auto* melder = new Kadermelder{u.extensie, webkit_web_page_get_id(pagina)};
  JSCValue* melden = jsc_value_new_function(
      context, nullptr, G_CALLBACK(meld_kadernavigatie), melder,
      [](gpointer p) { delete static_cast<Kadermelder*>(p); }, G_TYPE_NONE, 2, G_TYPE_STRING, G_TYPE_STRING);
  JSCValue* installeer = jsc_context_evaluate(context, kaderscript, -1);
  if (installeer != nullptr && jsc_value_is_function(installeer)) {
    JSCValue* uitkomst = jsc_value_function_call(installeer, JSC_TYPE_VALUE, melden, G_TYPE_BOOLEAN,
                                                 webkit_frame_is_main_frame(kader), G_TYPE_NONE);
    if (uitkomst != nullptr) g_object_unref(uitkomst);
  }
  if (installeer != nullptr) g_object_unref(installeer);
  g_object_unref(melden);
  g_object_unref(context);
}

// The page's own window.open, wrapped. What the page may do with the wrapper
// (call it with any features, replace it, call it from another frame of the
// same origin) changes at most where the pop-up of that very call appears.
// The wrapper is a script of the page's own world, holding the original in a
// closure: a native object holding it would be a root the collector never
// frees, and with it the whole global object of every document the view ever
// showed.
constexpr const char* openscript = R"JS((function (melden) {
  const origineel = window.open;
  if (typeof origineel !== 'function') return;
  const toepassen = Reflect.apply;
  window.open = function open(...args) {
    // The engine's own reading: undefined is no features; anything else is
    // turned into text (which may run the page's toString, as it would).
    const kenmerken = args.length >= 3 && args[2] !== undefined ? `${args[2]}` : '';
    // The pop-up is asked for inside the call, between these two reports, on
    // the same channel: a report cannot outlive its own call.
    melden('open', kenmerken);
    try {
      return toepassen(origineel, this === undefined ? window : this, args);
    } finally {
      melden('klaar', '');
    }
  };
}))JS";

struct Popupmelder {
  WebKitWebExtension* extensie;
  std::uint64_t pagina;
  bool hoofdkader;  // the wrapped window.open is the top-level document's
};

void meld_popup(const char* soort, const char* kenmerken, gpointer data) {
  const auto* melder = static_cast<const Popupmelder*>(data);
  WebKitWebPage* pagina = webkit_web_extension_get_page(melder->extensie, melder->pagina);
  if (pagina == nullptr || soort == nullptr) return;
  const char* wat = "klaar";
  if (g_strcmp0(soort, "open") == 0) {
    wat = kenmerken != nullptr && crewdesk::kenmerken_geven_positie(kenmerken) ? "positie" : "geen";
  }
  GVariant* inhoud = g_variant_new(berichten::type_popupkenmerken, wat, melder->hoofdkader ? TRUE : FALSE);
  webkit_web_page_send_message_to_view(pagina, webkit_user_message_new(berichten::bericht_popupkenmerken, inhoud),
                                       nullptr, nullptr, nullptr);
}

void bij_schoon_hoofdwereld(WebKitScriptWorld* wereld, WebKitWebPage* pagina, WebKitFrame* kader, gpointer data) {
  auto& u = *static_cast<Uitbreiding*>(data);
  JSCContext* context = webkit_frame_get_js_context_for_script_world(kader, wereld);
  auto* melder = new Popupmelder{u.extensie, webkit_web_page_get_id(pagina), webkit_frame_is_main_frame(kader) != FALSE};
  JSCValue* melden = jsc_value_new_function(
      context, nullptr, G_CALLBACK(meld_popup), melder, [](gpointer p) { delete static_cast<Popupmelder*>(p); },
      G_TYPE_NONE, 2, G_TYPE_STRING, G_TYPE_STRING);
  JSCValue* installeer = jsc_context_evaluate(context, openscript, -1);
  if (installeer != nullptr && jsc_value_is_function(installeer)) {
    JSCValue* uitkomst = jsc_value_function_call(installeer, JSC_TYPE_VALUE, melden, G_TYPE_NONE);
    if (uitkomst != nullptr) g_object_unref(uitkomst);
  }
  if (installeer != nullptr) g_object_unref(installeer);
  g_object_unref(melden);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extensie,
                                                                                const GVariant* startgegevens) {
  // Lives as long as the web process.
  auto* u = new Uitbreiding;
  u->extensie = extensie;
  auto* gegevens = const_cast<GVariant*>(startgegevens);
  if (gegevens != nullptr && g_variant_is_of_type(gegevens, G_VARIANT_TYPE(berichten::type_startgegevens))) {
    GVariantIter iter;
    g_variant_iter_init(&iter, gegevens);
    while (GVariant* paar = g_variant_iter_next_value(&iter)) {
      bewaar(*u, paar);
      g_variant_unref(paar);
    }
  }
  g_signal_connect(extensie, "user-message-received", G_CALLBACK(bij_bericht), u);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(bij_schoon_venster), u);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(bij_schoon_hoofdwereld), u);
  u->kaderwereld = webkit_script_world_new_with_name("crewdesk-kaders");
  g_signal_connect(u->kaderwereld, "window-object-cleared", G_CALLBACK(bij_schoon_kadervenster), u);
}
