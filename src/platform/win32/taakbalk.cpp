#include <windows.h>
#include <shobjidl.h>

#include "platform/win32/bureaublad.hpp"

namespace crewdesk::win32 {

bool zet_overlay(HWND venster, HICON icoon) {
  // Made per call: the taskbar may have been restarted since the last one,
  // and the call is rare (an update announcement).
  ITaskbarList3* taakbalk = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&taakbalk))) ||
      taakbalk == nullptr) {
    return false;
  }
  bool gelukt = SUCCEEDED(taakbalk->HrInit());
  // The taskbar keeps its own copy of the icon.
  if (gelukt) gelukt = SUCCEEDED(taakbalk->SetOverlayIcon(venster, icoon, L""));
  taakbalk->Release();
  return gelukt;
}

}  // namespace crewdesk::win32
