// Accelerators: the interface's Sneltoets as entries of a Win32 accelerator
// table, and the text a menu shows for it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace crewdesk::win32 {

// The table entries for one accelerator with this command: a key that sits
// twice on the keyboard (plus, minus, digits on the number pad) gets both.
// Empty for a key this table cannot carry.
std::vector<ACCEL> accelerators(const Sneltoets& toets, WORD opdracht);

// What the menu shows after a tab: "Ctrl+P", "Ctrl++", "F11".
std::wstring sneltoetstekst(const Sneltoets& toets);

}  // namespace crewdesk::win32
