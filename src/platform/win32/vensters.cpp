/*
 * A top-level window behind the platform's window handle. registreer_klasse ties the class to
 * venster_proc. maak turns logical sizes into pixels for the target monitor's DPI, and it passes
 * the Venster itself as the creation parameter. venster_proc then attaches that object on
 * WM_NCCREATE and sends messages to verwerk until WM_NCDESTROY. verwerk keeps the web view
 * (weergave_) sized to the client area, reports events, menu commands and the window's end through
 * koppelingen_, and handles closing. The setters scale logical values with schaal(), and they
 * respect the state kept in volledig_ (full screen), menubalk_ and maximaliseren_bij_tonen_.
 */
#include "platform/win32/vensters.hpp"

#include <windows.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <cmath>

#include "platform/win32/tekst.hpp"

namespace crewdesk::win32 {

namespace {

// The nearest whole pixel within what window coordinates can carry; not a
// number counts as 0.
int afgerond(double waarde) {
  // Clamped before rounding so that lround's result fits an int and a window coordinate; 40000.7
  // becomes 32767.
  if (std::isnan(waarde)) return 0;
  return static_cast<int>(std::lround(std::clamp(waarde, -32768.0, 32767.0)));
}

// Effective DPI of the monitor, using only its horizontal value; a null monitor, a failed call or
// a zero value gives USER_DEFAULT_SCREEN_DPI (96).
UINT dpi_van(HMONITOR monitor) {
  UINT x = USER_DEFAULT_SCREEN_DPI;
  UINT y = USER_DEFAULT_SCREEN_DPI;
  if (monitor == nullptr || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) {
    return USER_DEFAULT_SCREEN_DPI;
  }
  return x;
}

DWORD stijl_van(const platform::Vensteropties& o) {
  // WS_SYSMENU is set with and without decorations, so the system menu and its Close entry, which
  // maak greys out for a window that cannot be closed, always exist.
  DWORD stijl = o.decoraties ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU) : (WS_POPUP | WS_SYSMENU);
  if (o.vergrootbaar) stijl |= WS_THICKFRAME;
  // The maximise box is given only to a window that can also be resized.
  if (o.vergrootbaar && o.maximaliseerbaar) stijl |= WS_MAXIMIZEBOX;
  if (o.minimaliseerbaar) stijl |= WS_MINIMIZEBOX;
  return stijl | WS_CLIPCHILDREN;
}

// The primary monitor's work area.
RECT werkgebied(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // When no monitor information can be had, the fallback is a 1024x768 area at the origin.
  if (monitor == nullptr || GetMonitorInfoW(monitor, &info) == 0) return RECT{0, 0, 1024, 768};
  return info.rcWork;
}

}  // namespace

bool Venster::registreer_klasse(const std::wstring& klasse, HICON groot, HICON klein) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &Venster::venster_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = groot;
  wc.hIconSm = klein;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = klasse.c_str();
  // A class that is already registered counts as success, so registering the same name twice does
  // not fail.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::unique_ptr<Venster> Venster::maak(const std::wstring& klasse, const platform::Vensteropties& o,
                                       Vensterkoppelingen koppelingen) {
  std::unique_ptr<Venster> v(new Venster());
  v->label_ = o.label;
  v->koppelingen_ = std::move(koppelingen);
  v->min_binnengrootte_ = o.min_binnengrootte;
  v->sluitbaar_ = o.sluitbaar;
  // The brush belongs to this object; the destructor deletes it.
  v->achtergrond_ = CreateSolidBrush(RGB(o.achtergrond.r, o.achtergrond.g, o.achtergrond.b));

  const DWORD stijl = stijl_van(o);
  const POINT plek = o.positie ? POINT{afgerond(o.positie->x), afgerond(o.positie->y)} : POINT{0, 0};
  // Without a position, the point (0,0) with MONITOR_DEFAULTTOPRIMARY picks the primary monitor.
  const HMONITOR monitor = MonitorFromPoint(plek, o.positie ? MONITOR_DEFAULTTONEAREST : MONITOR_DEFAULTTOPRIMARY);
  const UINT dpi = dpi_van(monitor);
  const double schaal = static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
  // Example: an 800x600 logical client at 144 DPI has a scale of 1.5, so the client is 1200x900;
  // AdjustWindowRectExForDpi then adds the frame and caption for that DPI, with no menu because no
  // bar is attached yet.
  RECT r{0, 0, afgerond(o.binnengrootte.breedte * schaal), afgerond(o.binnengrootte.hoogte * schaal)};
  AdjustWindowRectExForDpi(&r, stijl, FALSE, 0, dpi);
  const int breedte = r.right - r.left;
  const int hoogte = r.bottom - r.top;
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (o.positie) {
    // The position is scaled by the target monitor's factor: logical (100, 50) at 1.5 becomes
    // (150, 75).
    x = afgerond(o.positie->x * schaal);
    y = afgerond(o.positie->y * schaal);
  } else if (o.gecentreerd) {
    const RECT werk = werkgebied(monitor);
    // Centred in the work area: a work area from 0 to 1920 and a width of 1200 give x = 360.
    x = werk.left + (werk.right - werk.left - breedte) / 2;
    y = werk.top + (werk.bottom - werk.top - hoogte) / 2;
  }
  const std::wstring titel = breed(o.titel);
  // Passing v.get() lets venster_proc attach this object at WM_NCCREATE, so the messages sent
  // during CreateWindowExW already reach verwerk.
  HWND hwnd = CreateWindowExW(0, klasse.c_str(), titel.c_str(), stijl, x, y, breedte, hoogte, nullptr, nullptr,
                              GetModuleHandleW(nullptr), v.get());
  if (hwnd == nullptr) return nullptr;
  if (!o.sluitbaar) EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  // meld ignores everything until klaar_ is set, so the WM_SIZE and WM_MOVE sent during creation
  // are not reported.
  v->klaar_ = true;
  if (o.zichtbaar) {
    // A window that is not focused is shown without being activated.
    ShowWindow(hwnd, o.gefocust ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (o.gefocust) SetForegroundWindow(hwnd);
  }
  return v;
}

Venster::~Venster() {
  // The handlers are cleared first, so the WM_DESTROY that DestroyWindow sends calls no koppeling
  // while this object is being torn down; the web view goes before its window.
  koppelingen_ = {};
  weergave_.reset();
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (achtergrond_ != nullptr) DeleteObject(achtergrond_);
}

void Venster::zet_weergave(std::unique_ptr<Webview2Weergave> weergave) {
  weergave_ = std::move(weergave);
  if (weergave_) {
    RECT r{};
    GetClientRect(hwnd_, &r);
    weergave_->zet_grenzen(r);
  }
}

LRESULT CALLBACK Venster::venster_proc(HWND hwnd, UINT bericht, WPARAM w, LPARAM l) {
  // Messages that come before WM_NCCREATE, such as the first WM_GETMINMAXINFO, find no pointer and
  // go to DefWindowProcW.
  if (bericht == WM_NCCREATE) {
    auto* v = static_cast<Venster*>(reinterpret_cast<const CREATESTRUCTW*>(l)->lpCreateParams);
    v->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(v));
  }
  auto* v = reinterpret_cast<Venster*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (v == nullptr) return DefWindowProcW(hwnd, bericht, w, l);
  if (bericht == WM_NCDESTROY) {
    // After WM_NCDESTROY no message reaches the object, and the cleared hwnd_ makes the destructor
    // skip DestroyWindow.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    v->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, bericht, w, l);
  }
  return v->verwerk(bericht, w, l);
}

void Venster::meld(platform::Gebeurtenis soort) {
  if (!klaar_ || !koppelingen_.gebeurtenis) return;
  platform::Venstergebeurtenis g{soort, false};
  koppelingen_.gebeurtenis(label_, g);
}

LRESULT Venster::verwerk(UINT bericht, WPARAM w, LPARAM l) {
  switch (bericht) {
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(hwnd_, &r);
      // Returning 1 tells the system the background is erased; it is filled with the configured
      // colour.
      FillRect(reinterpret_cast<HDC>(w), &r, achtergrond_);
      return 1;
    }
    case WM_SIZE:
      if (weergave_) {
        RECT r{};
        GetClientRect(hwnd_, &r);
        weergave_->zet_grenzen(r);
      }
      // A minimise also arrives as WM_SIZE, with SIZE_MINIMIZED, and is not reported as a resize.
      if (w != SIZE_MINIMIZED) meld(platform::Gebeurtenis::vergroot);
      return 0;
    case WM_MOVE:
      if (IsIconic(hwnd_) == 0) meld(platform::Gebeurtenis::verplaatst);
      return 0;
    case WM_SETFOCUS:
      if (weergave_) weergave_->focus();
      return 0;
    case WM_GETMINMAXINFO:
      if (min_binnengrootte_ && hwnd_ != nullptr) {
        // The minimum client size is in logical units: 400x300 at a scale of 1.25 becomes a
        // 500x375 client, and buitenmaat grows it by the frame, plus the menu bar if one is set,
        // to give the smallest track size.
        const double s = schaal();
        const SIZE maat = buitenmaat(afgerond(min_binnengrootte_->breedte * s),
                                     afgerond(min_binnengrootte_->hoogte * s), GetMenu(hwnd_) != nullptr);
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        info->ptMinTrackSize = POINT{maat.cx, maat.cy};
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // Per-monitor aware: take the size the system proposes for the new scale.
      const auto* voorstel = reinterpret_cast<const RECT*>(l);
      SetWindowPos(hwnd_, nullptr, voorstel->left, voorstel->top, voorstel->right - voorstel->left,
                   voorstel->bottom - voorstel->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of w are used by the system, so they are masked off; this blocks both
      // the title bar's close button and the system menu's Close.
      if ((w & 0xFFF0) == SC_CLOSE && !sluitbaar_) return 0;
      break;
    case WM_COMMAND:
      // Menu (0) and accelerator (1) commands; controls send their handle in l.
      if (l == 0 && HIWORD(w) <= 1 && koppelingen_.menukeuze) koppelingen_.menukeuze(LOWORD(w));
      return 0;
    case WM_CLOSE: {
      platform::Venstergebeurtenis g{platform::Gebeurtenis::sluitverzoek, false};
      if (koppelingen_.gebeurtenis) koppelingen_.gebeurtenis(label_, g);
      // The window is destroyed unless sluiten_annuleren is true after the handler has run.
      if (!g.sluiten_annuleren) DestroyWindow(hwnd_);
      return 0;
    }
    case WM_DESTROY:
      // The bar belongs to its handle, not to the window: detached, it
      // survives the window.
      if (menubalk_) {
        SetMenu(hwnd_, nullptr);
        menubalk_->koppel(nullptr);
      }
      // The web view is dropped before weg is called.
      weergave_.reset();
      if (koppelingen_.weg) koppelingen_.weg(label_);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, bericht, w, l);
}

SIZE Venster::buitenmaat(int breedte, int hoogte, bool met_menu) const {
  RECT r{0, 0, breedte, hoogte};
  // The window's current styles are used, so the result follows any change made by
  // zet_volledig_scherm.
  const auto stijl = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
  AdjustWindowRectExForDpi(&r, stijl, met_menu ? TRUE : FALSE, ex, GetDpiForWindow(hwnd_));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

bool Venster::toon() {
  // A maximise that was asked for while the window was hidden is applied now, and then forgotten.
  ShowWindow(hwnd_, maximaliseren_bij_tonen_ ? SW_SHOWMAXIMIZED : SW_SHOW);
  maximaliseren_bij_tonen_ = false;
  return true;
}

bool Venster::verberg() {
  ShowWindow(hwnd_, SW_HIDE);
  return true;
}

bool Venster::focus() {
  // Only a visible window takes the focus; for a hidden one this returns false.
  if (IsWindowVisible(hwnd_) == 0) return false;
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
  return true;
}

bool Venster::herstel_minimalisatie() {
  if (IsIconic(hwnd_) != 0) ShowWindow(hwnd_, SW_RESTORE);
  return true;
}

bool Venster::minimaliseer() {
  ShowWindow(hwnd_, SW_MINIMIZE);
  return true;
}

bool Venster::maximaliseer() {
  // A hidden window stays hidden: it shows maximised when it is shown.
  if (IsWindowVisible(hwnd_) == 0) {
    maximaliseren_bij_tonen_ = true;
    return true;
  }
  ShowWindow(hwnd_, SW_MAXIMIZE);
  return true;
}

bool Venster::sluit() {
  // The program's own close: no close request, so no handler can keep the
  // window (one that keeps windows the user closes would otherwise keep
  // every window the program closes, too). The close button's WM_CLOSE
  // still asks.
  return DestroyWindow(hwnd_) != 0;
}

bool Venster::zet_volledig_scherm(bool aan) {
  // When the window is already in the requested state, this does nothing and returns true.
  if (aan == volledig_.has_value()) return true;
  if (aan) {
    VolledigScherm bewaard{GetWindowLongPtrW(hwnd_, GWL_STYLE), {}};
    bewaard.plaats.length = sizeof(WINDOWPLACEMENT);
    if (GetWindowPlacement(hwnd_, &bewaard.plaats) == 0) return false;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info) == 0) return false;
    // volledig_ is set only after both queries succeed, so a failure leaves the window as it was.
    volledig_ = bewaard;
    // Borderless over the whole monitor, without the menu bar, as F11 does
    // in a browser; the accelerators stay.
    const LONG_PTR stijl = (bewaard.stijl & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP | WS_SYSMENU;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, stijl);
    SetMenu(hwnd_, nullptr);
    const RECT& m = info.rcMonitor;
    SetWindowPos(hwnd_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    return true;
  }
  // A copy is taken before the reset, because the saved style and placement are needed below.
  const VolledigScherm bewaard = *volledig_;
  volledig_.reset();
  SetWindowLongPtrW(hwnd_, GWL_STYLE, bewaard.stijl);
  // Entering full screen removed the bar, and a bar set during full screen was only stored, so it
  // is attached here.
  if (menubalk_) SetMenu(hwnd_, menubalk_->menu());
  SetWindowPlacement(hwnd_, &bewaard.plaats);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
  return true;
}

bool Venster::zet_titel(const std::string& titel) { return SetWindowTextW(hwnd_, breed(titel).c_str()) != 0; }

bool Venster::zet_binnengrootte(LogischeGrootte grootte) {
  const double s = schaal();
  const SIZE maat = buitenmaat(afgerond(grootte.breedte * s), afgerond(grootte.hoogte * s),
                               menubalk_ != nullptr);
  // A maximised or full-screen window keeps its state; the size is the one
  // it returns to.
  WINDOWPLACEMENT* plaats = nullptr;
  WINDOWPLACEMENT huidig{};
  huidig.length = sizeof(huidig);
  // In full screen only the saved placement changes, and leaving full screen applies it; the call
  // returns true without touching the window.
  if (volledig_) {
    plaats = &volledig_->plaats;
  } else if (IsZoomed(hwnd_) != 0 && GetWindowPlacement(hwnd_, &huidig) != 0) {
    plaats = &huidig;
  }
  if (plaats != nullptr) {
    // The normal rectangle keeps its top-left corner and gets the new outer size.
    plaats->rcNormalPosition.right = plaats->rcNormalPosition.left + maat.cx;
    plaats->rcNormalPosition.bottom = plaats->rcNormalPosition.top + maat.cy;
    return plaats == &huidig ? SetWindowPlacement(hwnd_, plaats) != 0 : true;
  }
  return SetWindowPos(hwnd_, nullptr, 0, 0, maat.cx, maat.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

bool Venster::zet_buitenpositie(LogischePositie positie) {
  const double s = schaal();
  const int x = afgerond(positie.x * s);
  const int y = afgerond(positie.y * s);
  WINDOWPLACEMENT* plaats = nullptr;
  WINDOWPLACEMENT huidig{};
  huidig.length = sizeof(huidig);
  if (volledig_) {
    plaats = &volledig_->plaats;
  } else if (IsZoomed(hwnd_) != 0 && GetWindowPlacement(hwnd_, &huidig) != 0) {
    plaats = &huidig;
  }
  if (plaats != nullptr) {
    RECT& r = plaats->rcNormalPosition;
    // The rectangle moves but keeps its size: (10,10)-(810,610) with x=100 and y=50 becomes
    // (100,50)-(900,650).
    OffsetRect(&r, x - r.left, y - r.top);
    return plaats == &huidig ? SetWindowPlacement(hwnd_, plaats) != 0 : true;
  }
  return SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

bool Venster::zet_menubalk(std::shared_ptr<Win32Menu> balk) {
  if (!balk) return false;
  RECT client{};
  // The client size is measured before SetMenu, because the bar takes its height from the client
  // area.
  GetClientRect(hwnd_, &client);
  // A different previous bar is detached; setting the same bar again keeps it attached.
  if (menubalk_ && menubalk_ != balk) menubalk_->koppel(nullptr);
  menubalk_ = std::move(balk);
  menubalk_->koppel(hwnd_);
  if (volledig_) return true;  // it comes back with the frame
  if (SetMenu(hwnd_, menubalk_->menu()) == 0) return false;
  // The page keeps its area: the window grows by the bar.
  if (IsZoomed(hwnd_) == 0) {
    const SIZE maat = buitenmaat(client.right - client.left, client.bottom - client.top, true);
    SetWindowPos(hwnd_, nullptr, 0, 0, maat.cx, maat.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

HACCEL Venster::sneltoetsen() const { return menubalk_ ? menubalk_->sneltoetsen() : nullptr; }

bool Venster::is_zichtbaar() const { return IsWindowVisible(hwnd_) != 0; }

bool Venster::is_gemaximaliseerd() const {
  // The window also counts as maximised while it is hidden and a maximise waits for toon.
  return IsZoomed(hwnd_) != 0 || (maximaliseren_bij_tonen_ && IsWindowVisible(hwnd_) == 0);
}

FysiekePositie Venster::buitenpositie() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return FysiekePositie{r.left, r.top};
}

FysiekeGrootte Venster::binnengrootte() const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  // Negative extents are clamped to 0 before the unsigned cast.
  return FysiekeGrootte{static_cast<std::uint32_t>(std::max<LONG>(0, r.right - r.left)),
                        static_cast<std::uint32_t>(std::max<LONG>(0, r.bottom - r.top))};
}

double Venster::schaal() const {
  const UINT dpi = GetDpiForWindow(hwnd_);
  return dpi == 0 ? 1.0 : static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
}

std::vector<Monitor> alle_monitoren() {
  std::vector<Monitor> lijst;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        // Returning TRUE continues the enumeration, so a monitor whose information cannot be read
        // is skipped.
        if (GetMonitorInfoW(monitor, &info) == 0) return TRUE;
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
            Monitor{{r.left, r.top},
                    {static_cast<std::uint32_t>(std::max<LONG>(0, r.right - r.left)),
                     static_cast<std::uint32_t>(std::max<LONG>(0, r.bottom - r.top))},
                    static_cast<double>(dpi_van(monitor)) / USER_DEFAULT_SCREEN_DPI});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&lijst));
  return lijst;
}

}  // namespace crewdesk::win32
