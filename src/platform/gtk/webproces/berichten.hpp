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

// Extension -> program, just before the navigation it announces asks to go
// ahead. (soort, url), soort:
// - "link": a link followed inside a frame that navigates that frame only;
// - "formulier": a form the top-level document sent through its submit event,
//   which navigates the window. Forms sent any other way (a script's
//   form.submit(), a frame's form) are not announced;
// - "hoofdlink": a link followed in the top-level document itself (any
//   target), so that what it opens counts as that document's request.
inline constexpr const char* bericht_kadernavigatie = "crewdesk-kadernavigatie";
inline constexpr const char* type_kadernavigatie = "(ss)";

// Extension -> program, around a page's own call of window.open: before it,
// whether its features name a position ("positie" or "geen"); after it
// returns, "klaar". The engine reports a requested position of (0, 0) the
// same as none; this tells them apart for the pop-up this call opens, and
// for nothing else. With it, whether the window.open called is the top-level
// document's own (a frame's window.open says false). Message: (sb).
inline constexpr const char* bericht_popupkenmerken = "crewdesk-popupkenmerken";
inline constexpr const char* type_popupkenmerken = "(sb)";

}  // namespace crewdesk::gtk::webproces
