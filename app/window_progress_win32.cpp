// The progress window on Windows: a native window titled "dossier-update" whose client area
// is 334 by 19 pixels at 96 dots per inch, scaled to the screen's resolution (the program
// declares itself aware of it in its manifest), with the one label drawn 8 pixels from the
// left in the system's sans-serif message font, bold, 8.25 points.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "app/window_hold.h"
#include "app/window_layout.h"
#include "app/window_progress.h"
#include "base/windows_text.h"

namespace du {
namespace {

using Clock = std::chrono::steady_clock;

using namespace window_layout;
// The label's font size in hundredths of a point.
constexpr int kLabelPointsTimes100 = 825;
constexpr int kReferenceDpi = 96;

constexpr const wchar_t* kTitle = L"dossier-update";
constexpr const wchar_t* kClassName = L"dossier-update progress";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExtendedStyle = 0;

// Functions of Windows 10 (1607) and later, looked up so that older systems still run the
// update at the resolution of the whole screen.
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <typename Function>
Function UserFunction(const char* name) {
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

int Scaled(int pixelsAt96, UINT dpi) { return ::MulDiv(pixelsAt96, static_cast<int>(dpi), kReferenceDpi); }

}  // namespace

struct WindowProgress::Window {
  HWND handle = nullptr;
  HFONT font = nullptr;
  UINT dpi = kReferenceDpi;
  std::wstring text;
  int busyConversions = 0;

  ~Window() {
    if (handle != nullptr) ::DestroyWindow(handle);
    if (font != nullptr) ::DeleteObject(font);
  }

  UINT CurrentDpi() const {
    if (const auto getDpi = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow")) {
      const UINT value = getDpi(handle);
      if (value != 0) return value;
    }
    return ScreenDpi();
  }

  // The resolution of the whole screen, known before the window exists.
  static UINT ScreenDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int value = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return value > 0 ? static_cast<UINT>(value) : kReferenceDpi;
  }

  // The label's font at the window's resolution: the face of the system's message font.
  void MakeFont() {
    LOGFONTW face{};
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      face = metrics.lfMessageFont;
    } else {
      ::lstrcpynW(face.lfFaceName, L"MS Shell Dlg 2", LF_FACESIZE);
    }
    face.lfHeight = -::MulDiv(kLabelPointsTimes100, static_cast<int>(dpi), 72 * 100);
    face.lfWidth = 0;
    face.lfWeight = FW_BOLD;
    face.lfItalic = FALSE;
    face.lfUnderline = FALSE;
    const HFONT made = ::CreateFontIndirectW(&face);
    if (made == nullptr) return;  // the old font, or the system's, stays
    if (font != nullptr) ::DeleteObject(font);
    font = made;
  }

  // The outer size for the client area at a resolution.
  static SIZE OuterSize(UINT dpi) {
    RECT area{0, 0, Scaled(kClientWidth, dpi), Scaled(kClientHeight, dpi)};
    if (const auto adjust = UserFunction<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi")) {
      adjust(&area, kStyle, FALSE, kExtendedStyle, dpi);
    } else {
      ::AdjustWindowRectEx(&area, kStyle, FALSE, kExtendedStyle);
    }
    return {area.right - area.left, area.bottom - area.top};
  }

  // The window's place at a resolution: centred in the work area of a monitor.
  static RECT Placement(HMONITOR monitor, UINT dpi) {
    const SIZE size = OuterSize(dpi);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ::GetMonitorInfoW(monitor, &info);
    const RECT& work = info.rcWork;
    const LONG left = work.left + (work.right - work.left - size.cx) / 2;
    const LONG top = work.top + (work.bottom - work.top - size.cy) / 2;
    return {left, top, left + size.cx, top + size.cy};
  }

  void Paint() {
    PAINTSTRUCT paint{};
    const HDC dc = ::BeginPaint(handle, &paint);
    RECT client{};
    ::GetClientRect(handle, &client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    const HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    RECT label{Scaled(kLabelLeft, dpi), Scaled(kLabelTop, dpi), Scaled(kLabelLeft + kLabelWidth, dpi),
               Scaled(kLabelTop + kLabelHeight, dpi)};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont != nullptr) ::SelectObject(dc, oldFont);
    ::EndPaint(handle, &paint);
  }

  void ShowPointer() const {
    ::SetCursor(::LoadCursorW(nullptr, busyConversions > 0 ? IDC_WAIT : IDC_ARROW));
  }

  // Whether the mouse pointer is over the window, where its shape is the window's to set.
  bool PointerInside() const {
    POINT at{};
    return ::GetCursorPos(&at) && ::WindowFromPoint(at) == handle;
  }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case WM_PAINT:
        self->Paint();
        return 0;
      case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
          self->ShowPointer();
          return TRUE;
        }
        break;
      case WM_CLOSE:
        // The close button of a plain program ends it; here the update goes on.
        return 0;
      case WM_DPICHANGED: {
        // Moved to a screen of another resolution: the size the system suggests, a new font.
        self->dpi = HIWORD(wParam);
        self->MakeFont();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(window, nullptr, TRUE);
        return 0;
      }
      default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }

  // Handles what is waiting, without waiting for more.
  void HandlePendingMessages() const {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;  // nothing ends the run from here
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
};

std::unique_ptr<WindowProgress> WindowProgress::Open() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &Window::Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kClassName;
  if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

  // Created at its size and place on the primary screen, so that no size but its own is ever
  // seen; moved once more only when the system gives the window another resolution.
  auto window = std::make_unique<Window>();
  const UINT screenDpi = Window::ScreenDpi();
  const RECT place = Window::Placement(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), screenDpi);
  window->handle = ::CreateWindowExW(kExtendedStyle, kClassName, kTitle, kStyle, place.left, place.top,
                                     place.right - place.left, place.bottom - place.top, nullptr, nullptr, instance,
                                     window.get());
  // No desktop to show it on (a service, say): the progress text goes to the terminal.
  if (window->handle == nullptr) return nullptr;
  window->dpi = window->CurrentDpi();
  window->MakeFont();
  if (window->dpi != screenDpi) {
    const RECT moved = Window::Placement(::MonitorFromWindow(window->handle, MONITOR_DEFAULTTOPRIMARY), window->dpi);
    ::SetWindowPos(window->handle, nullptr, moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return std::unique_ptr<WindowProgress>(new WindowProgress(std::move(window)));
}

WindowProgress::WindowProgress(std::unique_ptr<Window> window) : window_(std::move(window)) {}

WindowProgress::~WindowProgress() {
  const auto hold = WindowHoldTime();
  if (hold.count() > 0 && ::IsWindowVisible(window_->handle)) {
    const auto deadline = Clock::now() + hold;
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::max<long long>(left, 1)), QS_ALLINPUT);
      window_->HandlePendingMessages();
    }
  }
}

void WindowProgress::ShowText(std::string_view text) {
  window_->text = WideText(text, op::kShow, Tr("the progress text"));
  if (!::IsWindowVisible(window_->handle)) {
    ::ShowWindow(window_->handle, SW_SHOWNORMAL);
  } else {
    ::InvalidateRect(window_->handle, nullptr, TRUE);
  }
  // Painted now, before anything else happens.
  ::UpdateWindow(window_->handle);
  window_->HandlePendingMessages();
}

void WindowProgress::SetBusy(bool busy) {
  int& count = window_->busyConversions;
  count = busy ? count + 1 : std::max(0, count - 1);
  if (window_->PointerInside()) window_->ShowPointer();
}

void WindowProgress::BetweenFiles() { window_->HandlePendingMessages(); }

}  // namespace du
