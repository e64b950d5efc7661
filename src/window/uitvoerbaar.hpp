// Whether a saved download is a program or script: such a file is left in
// Downloads and never opened automatically, because "opening" it would run it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace crewdesk {

enum class Doelsysteem { windows, linux };

// Windows: decided by the name alone, case-insensitively, after dropping the
// trailing dots and spaces that Windows drops itself ("setup.exe." is
// "setup.exe"). The types are those Windows runs, installs or hands to a
// script host instead of showing in a viewer.
//
// Linux: what the system would run, looked at without following links:
// anything that is not a regular file (a symbolic link, folder, pipe, …), a
// file with any execute bit, a name with a program, script, package or
// desktop-entry extension, or content starting with ELF magic or "#!". A file
// that cannot be examined counts as a program too: it is never opened.
// (The desktop's own "executable content type" test needs GIO and is added
// by the platform layer on top of this.)
bool is_programma_of_script(const std::filesystem::path& bestand, Doelsysteem doelsysteem);

// The desktop content types of scripts. A Linux desktop counts every text
// file as something a shell could run; a downloaded note or spreadsheet is
// still a document, so text counts as runnable only as one of these.
const std::vector<std::string>& scripttypen();

}  // namespace crewdesk
