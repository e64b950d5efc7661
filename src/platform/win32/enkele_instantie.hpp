// One instance per application id and desktop session: a named mutex
// "Local\<app id>" decides, and a second start hands itself to the first
// through WM_COPYDATA sent to the first's loop window, then ends.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <variant>

namespace crewdesk::win32 {

// The mark of a forwarded start in COPYDATASTRUCT::dwData.
inline constexpr ULONG_PTR doorgestuurde_start = 0x43524557;  // "CREW"

struct EersteInstantie {
  HANDLE mutex = nullptr;  // held for the life of the process
};
struct TweedeInstantie {};  // handed over to the running one
struct InstantieFout {
  std::string melding;
};
using Instantie = std::variant<EersteInstantie, TweedeInstantie, InstantieFout>;

// The first start takes the mutex; a later one finds the first's loop window
// (class `klasse`, title `titel`) and sends it its command line and working
// folder. A first start that holds the mutex but has no window yet gets a few
// seconds to make it.
Instantie neem_instantie(const std::wstring& app_id, const std::wstring& klasse, const std::wstring& titel);

// Whether a WM_COPYDATA that arrived at the loop window is a forwarded start.
bool is_doorgestuurde_start(const COPYDATASTRUCT& gegevens);

}  // namespace crewdesk::win32
