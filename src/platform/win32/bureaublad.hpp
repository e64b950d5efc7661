// The desktop's facilities as plain functions: folders, the opener, detached
// starts, the language query, the taskbar overlay and the program test.
// Each lives in a file of its own.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace crewdesk::win32 {

// mappen.cpp: known folders (SHGetKnownFolderPath).
std::optional<std::filesystem::path> roaming_map();
std::optional<std::filesystem::path> downloads_map();

// opener.cpp: the default handler (ShellExecuteW "open"). URLs only with
// the schemes a desktop hands on safely: http, https, mailto, tel.
bool is_openbare_url(const std::string& url);
bool open_url(const std::string& url);
bool open_bestand(const std::filesystem::path& pad);

// losgekoppeld.cpp: `"<programma>" <windows_opdrachtregel>`, detached from
// this process; false when it did not start.
std::optional<std::wstring> opdrachtregel_van(const platform::Startopdracht& opdracht);
bool start_losgekoppeld(const platform::Startopdracht& opdracht);

// landinstelling.cpp: the output of
// `cmd /C reg query "HKCU\Control Panel\International" /v LocaleName`.
std::optional<std::string> lees_landinstelling();

// taakbalk.cpp: the taskbar button's overlay icon (ITaskbarList3); nullptr
// removes it.
bool zet_overlay(HWND venster, HICON icoon);

// uitvoerbaar.cpp: whether the system runs the file by its extension
// (PATHEXT, or its default when unset).
std::optional<bool> heeft_uitvoerbare_extensie(const std::filesystem::path& bestand);

}  // namespace crewdesk::win32
