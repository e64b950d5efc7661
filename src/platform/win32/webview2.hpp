// Where the WebView2 web view plugs into the Win32 backend.
//
// This build has no WebView2 binding: the SDK (WebView2.h and its loader)
// is not available to it, so nothing here pretends to be a web view. What
// the backend needs from a binding is this interface; a build with the SDK
// implements it in webview2_binding.cpp (ICoreWebView2Environment created
// once with CreateCoreWebView2EnvironmentWithOptions, its user data folder
// under the roaming application folder; one ICoreWebView2Controller per
// window) and returns it from maak_webview2_omgeving instead of the error.
//
// How the backend uses it:
//  - bouw() asks for the environment when it has windows to build (the start
//    window). Without one, bouw answers Bouwfout with the error below, and
//    the program ends with "error while running …" and a failure status, as
//    for a web view runtime that cannot be created.
//  - Every window made afterwards asks the environment for a view covering
//    its client area (Venster::maak); without an environment the window has
//    no content, and the calls that need a page (voer_script_uit, laad,
//    toon_offlinekaart, zet_zoom) answer false.
//  - The window resizes the view on WM_SIZE (zet_grenzen), gives it the focus
//    on WM_SETFOCUS / focus(), and ends it before DestroyWindow.
//  - The view reports through Webviewhandlers (navigation, new window,
//    downloads, title, load failure, shown, process gone) on the loop thread,
//    and page commands through Registraties::opdracht. The local asset origin
//    is served with SetVirtualHostNameToFolderMapping or
//    WebResourceRequested; the bridge scripts go in with
//    AddScriptToExecuteOnDocumentCreated, before the page's own scripts.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <variant>

#include "platform/platform.hpp"

namespace crewdesk::win32 {

// One window's web view.
class Webview2Weergave {
 public:
  virtual ~Webview2Weergave() = default;
  virtual bool laad(const std::string& url) = 0;
  virtual bool voer_script_uit(const std::string& script) = 0;
  virtual bool toon_offlinekaart(const Offlinekaart& kaart) = 0;
  virtual bool zet_zoom(double factor) = 0;
  virtual void zet_grenzen(const RECT& clientgebied) = 0;
  virtual void focus() = 0;
};

// The process-wide environment the views come from.
class Webview2Omgeving {
 public:
  virtual ~Webview2Omgeving() = default;
  // A view in `venster` (its client area) for these options, or nothing.
  virtual std::unique_ptr<Webview2Weergave> maak(HWND venster, const platform::Vensteropties& opties,
                                                 const platform::Registraties& registraties) = 0;
};

// The environment, or why it cannot be created.
using Webview2Uitkomst = std::variant<std::unique_ptr<Webview2Omgeving>, std::string>;
Webview2Uitkomst maak_webview2_omgeving(const std::wstring& gebruikersmap);

}  // namespace crewdesk::win32
