#include "platform/gtk/webproces/koppeling.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/gtk/webproces/berichten.hpp"

namespace crewdesk::gtk::webproces {

namespace {

constexpr const char* sleutel = "crewdesk-paginascripts";
constexpr const char* extensiebestand = "libcrewdesk-webproces.so";

using Paginascripts = std::map<std::uint64_t, std::vector<std::string>>;

Paginascripts* scripts_van(WebKitWebContext* context) {
  return static_cast<Paginascripts*>(g_object_get_data(G_OBJECT(context), sleutel));
}

GVariant* als_variant(std::uint64_t pagina, const std::vector<std::string>& scripts) {
  GVariantBuilder lijst;
  g_variant_builder_init(&lijst, G_VARIANT_TYPE("as"));
  for (const std::string& script : scripts) g_variant_builder_add(&lijst, "s", script.c_str());
  return g_variant_new("(t@as)", pagina, g_variant_builder_end(&lijst));
}

void bij_nieuw_webproces(WebKitWebContext* context, gpointer) {
  GVariantBuilder alles;
  g_variant_builder_init(&alles, G_VARIANT_TYPE(type_startgegevens));
  if (const Paginascripts* scripts = scripts_van(context)) {
    for (const auto& [pagina, lijst] : *scripts) g_variant_builder_add_value(&alles, als_variant(pagina, lijst));
  }
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_builder_end(&alles));
}

// The folder beside the program (the build tree), then the one the
// installation puts at a fixed place relative to the program. The program's
// own location is its real path, so a link to it (the installer's "current"
// version, a link on the search path) leads to the files of its own version.
std::filesystem::path extensiemap() {
  std::error_code fout;
  const std::filesystem::path programma = std::filesystem::read_symlink("/proc/self/exe", fout);
  if (fout) return {};
  const std::filesystem::path programmamap = programma.parent_path();
  const std::array<std::filesystem::path, 2> kandidaten = {
      programmamap / map, (programmamap / CREWDESK_WEBPROCES_RELATIEF).lexically_normal()};
  for (const std::filesystem::path& kandidaat : kandidaten) {
    if (std::filesystem::is_regular_file(kandidaat / extensiebestand, fout)) return kandidaat;
  }
  return {};
}

}  // namespace

bool koppel(WebKitWebContext* context) {
  const std::filesystem::path folder = extensiemap();
  if (folder.empty()) return false;
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  // The sandboxed web processes load the extension from here: they may read
  // this folder and nothing else of the program's.
  webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
  g_object_set_data_full(G_OBJECT(context), sleutel, new Paginascripts,
                         [](gpointer p) { delete static_cast<Paginascripts*>(p); });
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(bij_nieuw_webproces), nullptr);
  return true;
}

void geef_paginascripts(WebKitWebContext* context, std::uint64_t pagina, const std::vector<std::string>& scripts) {
  Paginascripts* bekend = scripts_van(context);
  if (bekend == nullptr) return;
  (*bekend)[pagina] = scripts;
  webkit_web_context_send_message_to_all_extensions(
      context, webkit_user_message_new(bericht_paginascripts, als_variant(pagina, scripts)));
}

}  // namespace crewdesk::gtk::webproces
