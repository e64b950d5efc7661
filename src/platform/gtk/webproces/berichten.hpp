// What the program and its web-process extension say to each other. Both
// sides include this; it holds names and GVariant types only.
#pragma once

namespace crewdesk::gtk::webproces {

// The extension's folder, next to the program's executable.
inline constexpr const char* map = "web-extensions";

// Program -> extension, at the start of each web process and later to every
// running one: the scripts a page runs at the start of each of its top-level
// documents, by page id. Start data: a(tas); later message: (tas).
inline constexpr const char* bericht_paginascripts = "crewdesk-paginascripts";
inline constexpr const char* type_startgegevens = "a(tas)";
inline constexpr const char* type_paginascripts = "(tas)";

// Extension -> program: a link followed or a form sent inside a frame, which
// navigates that frame and not the window. (soort, url), soort "link" or "form".
inline constexpr const char* bericht_kadernavigatie = "crewdesk-kadernavigatie";
inline constexpr const char* type_kadernavigatie = "(ss)";

}  // namespace crewdesk::gtk::webproces
