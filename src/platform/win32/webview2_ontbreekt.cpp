// The WebView2 binding of a build without the SDK: the environment cannot be
// created, and every window stays without content (see webview2.hpp).
#include "platform/win32/webview2.hpp"

namespace crewdesk::win32 {

Webview2Uitkomst maak_webview2_omgeving(const std::wstring&) {
  return std::string("the WebView2 runtime could not be created: this build has no WebView2 binding");
}

}  // namespace crewdesk::win32
