#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/win32/bureaublad.hpp"
#include "platform/win32/tekst.hpp"

namespace crewdesk::win32 {

namespace {

bool open_met_shell(const std::wstring& doel) {
  // ShellExecute answers a value above 32 when it started something.
  const auto antwoord = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", doel.c_str(), nullptr, nullptr,
                                                                SW_SHOWNORMAL));
  return antwoord > 32;
}

}  // namespace

bool is_openbare_url(const std::string& url) {
  // No control characters or spaces: the shell would split or reinterpret
  // the text, and no address of these schemes needs them unescaped.
  if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; })) {
    return false;
  }
  const auto dubbelepunt = url.find(':');
  if (dubbelepunt == std::string::npos) return false;
  std::string schema = url.substr(0, dubbelepunt);
  std::transform(schema.begin(), schema.end(), schema.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  const std::string_view rest = std::string_view(url).substr(dubbelepunt + 1);
  if (schema == "http" || schema == "https") return rest.starts_with("//") && rest.size() > 2;
  if (schema == "mailto" || schema == "tel") return !rest.empty();
  return false;
}

bool open_url(const std::string& url) {
  if (!is_openbare_url(url)) return false;
  return open_met_shell(breed(url));
}

bool open_bestand(const std::filesystem::path& pad) {
  if (pad.empty() || !pad.is_absolute()) return false;
  return open_met_shell(pad.wstring());
}

}  // namespace crewdesk::win32
