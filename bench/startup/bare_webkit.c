/* The engine's own cost: the smallest WebKitGTK program that shows a web page
 * the way the client's main window does (a GTK window with one web view, a
 * web context of its own with persistent data folders and strict TLS), with
 * switches for the engine settings the benchmark tries.
 *
 *   bare_webkit URL [--cache-model=viewer|browser|document-browser]
 *                   [--memory-limit=MB] [--process-swap=on|off]
 *                   [--no-acceleration] [--no-page-cache]
 *                   [--start-window] [--related]
 *
 * --start-window  also shows a 460 x 520 window with a small inline page
 *                 first, as the client's start window, closed once the main
 *                 page has loaded (the client's two-window start)
 * --related       builds the main view as related to that window's view, so
 *                 that both share one web process
 */
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char start_page[] =
    "<!doctype html><meta charset=utf-8><title>start</title>"
    "<body style='background:#f5f8fc;font:14px sans-serif;display:flex;align-items:center;justify-content:center'>"
    "<div style='width:60px;height:60px;border-radius:14px;background:#f97316'></div>"
    "<p>Verbinding maken met uw werkomgeving\xe2\x80\xa6</p></body>";

static GtkWidget* start_window;

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_FINISHED && start_window != NULL) {
    gtk_widget_destroy(start_window);
    start_window = NULL;
  }
}

static const char* option(int argc, char** argv, const char* name) {
  const size_t length = strlen(name);
  for (int i = 2; i < argc; ++i) {
    if (strncmp(argv[i], name, length) == 0) {
      if (argv[i][length] == '=') return argv[i] + length + 1;
      if (argv[i][length] == '\0') return "";
    }
  }
  return NULL;
}

static GtkWidget* window_with(GtkWidget* view, int width, int height, const char* title) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  return window;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: %s URL [options]\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);

  /* Memory pressure: cleanups start at a twentieth of the limit and turn
   * strict at a tenth, checked twice a second; the limit itself (where
   * WebKit ends the process) stays far away. Web processes take it from the
   * context, the network process from the data manager. */
  WebKitMemoryPressureSettings* pressure = NULL;
  const char* limit = option(argc, argv, "--memory-limit");
  if (limit != NULL) {
    pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, (guint)atoi(limit));
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.05);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.1);
    webkit_memory_pressure_settings_set_poll_interval(pressure, 0.5);
    webkit_website_data_manager_set_memory_pressure_settings(pressure);
  }

  char* data = g_build_filename(g_get_user_data_dir(), "bare-webkit", NULL);
  char* cache = g_build_filename(g_get_user_cache_dir(), "bare-webkit", NULL);
  WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data, "base-cache-directory", cache, NULL));
  webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_FAIL);
  /* The context's own settings are construct-only: gather them first. */
  const char* names[3];
  GValue values[3] = {G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT};
  guint count = 0;
  names[count] = "website-data-manager";
  g_value_init(&values[count], WEBKIT_TYPE_WEBSITE_DATA_MANAGER);
  g_value_set_object(&values[count++], manager);
  if (pressure != NULL) {
    names[count] = "memory-pressure-settings";
    g_value_init(&values[count], WEBKIT_TYPE_MEMORY_PRESSURE_SETTINGS);
    g_value_take_boxed(&values[count++], pressure);
  }
  const char* swap = option(argc, argv, "--process-swap");
  if (swap != NULL) {
    names[count] = "process-swap-on-cross-site-navigation-enabled";
    g_value_init(&values[count], G_TYPE_BOOLEAN);
    g_value_set_boolean(&values[count++], strcmp(swap, "off") != 0);
  }
  WebKitWebContext* context =
      WEBKIT_WEB_CONTEXT(g_object_new_with_properties(WEBKIT_TYPE_WEB_CONTEXT, count, names, values));
  for (guint i = 0; i < count; ++i) g_value_unset(&values[i]);
  /* Web processes in bubblewrap's sandbox, as the client runs them. */
  if (option(argc, argv, "--sandbox") != NULL) webkit_web_context_set_sandbox_enabled(context, TRUE);

  const char* model = option(argc, argv, "--cache-model");
  if (model != NULL) {
    WebKitCacheModel value = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
    if (strcmp(model, "browser") == 0 || strcmp(model, "web-browser") == 0) value = WEBKIT_CACHE_MODEL_WEB_BROWSER;
    if (strcmp(model, "document-browser") == 0) value = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
    webkit_web_context_set_cache_model(context, value);
  }

  WebKitSettings* settings = webkit_settings_new();
  if (option(argc, argv, "--no-acceleration") != NULL) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  if (option(argc, argv, "--no-page-cache") != NULL) webkit_settings_set_enable_page_cache(settings, FALSE);

  GtkWidget* start_view = NULL;
  if (option(argc, argv, "--start-window") != NULL) {
    start_view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
    start_window = window_with(start_view, 460, 520, "bare start");
    gtk_window_set_position(GTK_WINDOW(start_window), GTK_WIN_POS_CENTER);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(start_view), start_page, "about:blank");
    gtk_widget_show_all(start_window);
  }

  GtkWidget* view = NULL;
  if (start_view != NULL && option(argc, argv, "--related") != NULL) {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", start_view, "settings", settings, NULL));
  } else {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  GtkWidget* window = window_with(view, 1400, 900, "bare");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);

  gtk_main();
  g_free(data);
  g_free(cache);
  return 0;
}
