// The desktop status window of the Windows program: a fixed 450 × 500 window that shows that
// the system runs, where its interface is and for how long it has been running, with buttons
// to open the interface, open the help page and end the program. Closing it ends the process.
#include <windows.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/log_writer.h"
#include "platform/status_display.h"
#include "platform/status_window.h"

namespace vorn {
namespace {

// Registered in RunStatusWindow and named again when the window is created.
constexpr wchar_t kClassName[] = L"VORN_MODERN_CLASS";
constexpr wchar_t kTitle[] = L"VORN Платформа - окно состояния";
// A relative name, looked up in the current working directory; when the file is absent, both logo
// and icon stay null.
constexpr wchar_t kLogoFile[] = L"vorn_Москва_логотип_в_синей_рамке.png";
constexpr int kWidth = 450, kHeight = 500;
// Timer id; at 100 ms a tick moves the pulse by 5, so a full swing from 0 to 200 takes 40 ticks,
// about 4 seconds.
constexpr UINT_PTR kTimer = 1;
// These ids come back in LOWORD(wparam) of WM_COMMAND.
constexpr int kOpenButton = 1, kExitButton = 2, kHelpButton = 3;
constexpr COLORREF kGold = RGB(212, 175, 55);

// Shared by RunStatusWindow, wndProc and Paint, all of which run on the main thread.
struct WindowState {
  std::wstring address;
  std::chrono::steady_clock::time_point started;
  Gdiplus::GpImage* logo = nullptr;
  HICON icon = nullptr;
  HFONT normal = nullptr;  // "Segoe UI" 18
  HFONT bold = nullptr;    // 28, weight 700
  HFONT small = nullptr;   // 15
  platform::Pulse pulse;
};
WindowState state;

// The first call measures the UTF-16 length and the second fills the buffer; empty input gives
// size 0 and an empty string.
std::wstring Wide(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// Width 0 lets the font mapper pick the width that matches the height.
HFONT MakeFont(int height, int weight) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
}

// Ends the process at once, server and scheduler included, with exit status 0.
[[noreturn]] void EndProcess() {
  // TerminateProcess runs no destructors and flushes no buffers, so the log and every C stream are
  // flushed first.
  FlushLog();
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);
}

// The "open" verb hands the address to its default handler, a browser for an http address.
void Open(const std::wstring& address) {
  ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// GDI+ must be started before the logo can be loaded.
void initGDIPlus() {
  Gdiplus::GdiplusStartupInput input;  // version 1
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  if (GetFileAttributesW(kLogoFile) == INVALID_FILE_ATTRIBUTES) return;
  // On a load failure the logo is reset to null, so Paint skips drawing it.
  if (Gdiplus::DllExports::GdipLoadImageFromFile(kLogoFile, &state.logo) != Gdiplus::Ok) {
    state.logo = nullptr;
    return;
  }
  // The image comes from a PNG file, so it is used as a bitmap; if no icon is made, state.icon
  // stays null and RunStatusWindow sets none.
  Gdiplus::DllExports::GdipCreateHICONFromBitmap(static_cast<Gdiplus::GpBitmap*>(state.logo), &state.icon);
}

// The box is passed by value, so DrawTextW's changes to it never reach the caller; each call
// selects its own font and colour, so call order does not matter.
void DrawText(HDC dc, HFONT font, COLORREF colour, RECT box, const std::wstring& text, UINT format) {
  SelectObject(dc, font);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  // Right-hand elements are placed relative to the client width.
  const LONG r = client.right;
  if (state.logo) {
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::DllExports::GdipCreateFromHDC(dc, &graphics);
    // The logo is scaled into a 200 × 100 box.
    Gdiplus::DllExports::GdipDrawImageRectI(graphics, state.logo, 125, 10, 200, 100);
    Gdiplus::DllExports::GdipDeleteGraphics(graphics);
  }
  SetBkMode(dc, TRANSPARENT);
  constexpr UINT kLine = DT_CENTER | DT_SINGLELINE | DT_VCENTER;
  DrawText(dc, state.normal, RGB(80, 200, 120), {r - 170, 15, r - 40, 35}, L"СИСТЕМА АКТИВНА", kLine);
  DrawText(dc, state.small, RGB(0x55, 0x55, 0x55), {20, 110, r - 20, 155},
           L"VORN — локальная платформа для оперативного и бухгалтерского учёта. Для доступа к программе через "
           L"браузер или по сети это окно должно быть открыто.",
           DT_CENTER | DT_WORDBREAK);
  DrawText(dc, state.small, RGB(0x88, 0x88, 0x88), {0, 165, r, 185}, L"Интерфейс доступен на " + state.address,
           kLine);
  DrawText(dc, state.small, RGB(0x66, 0x66, 0x66), {0, 205, r, 225}, L"время работы программы", kLine);
  auto elapsed = std::chrono::steady_clock::now() - state.started;
  // steady_clock keeps the uptime unaffected by changes to the system clock.
  std::string uptime = platform::FormatUptime(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  DrawText(dc, state.bold, kGold, {0, 230, r, 275}, Wide(uptime), kLine);

  // A brush is made for the current pulse colour on every paint and deleted after use, so GDI
  // objects do not pile up.
  HBRUSH dot = CreateSolidBrush(RGB(state.pulse.red(), state.pulse.green(), state.pulse.blue()));
  RECT dot_box{415, 18, 425, 28};
  FillRect(dc, &dot_box, dot);
  DeleteObject(dot);
  EndPaint(window, &paint);
}

LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    // The timer advances the pulse and repaints only the uptime band and the status corner.
    // Erasing the background (TRUE) is needed because text is drawn transparently, and without it
    // new digits would land on top of old ones.
    case WM_TIMER: {
      state.pulse.Tick();
      RECT client;
      GetClientRect(window, &client);
      RECT band{0, 110, client.right, 270};
      RECT status{client.right - 180, 10, client.right - 10, 45};
      InvalidateRect(window, &band, TRUE);
      InvalidateRect(window, &status, TRUE);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kOpenButton: Open(state.address); break;
        // EndProcess never returns, so no break follows.
        case kExitButton: EndProcess();
        case kHelpButton: Open(state.address); break;
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      // Closing the window ends the whole process; EndProcess does not return, so the quit message
      // posted just before is never read.
      EndProcess();
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// At x 105 with width 240, each button is centred in the 450-pixel window (105 + 240 + 105).
HWND MakeButton(HWND parent, const wchar_t* text, int id, int y, int height, DWORD style) {
  HWND button = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 105, y, 240, height,
                                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                nullptr);
  // state.normal must exist before this call, which is why the fonts are made before the buttons.
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(state.normal), TRUE);
  return button;
}

}  // namespace

// Windows has no termination signals to block, so there is nothing to prepare.
void PrepareStatusWindow() {}

void RunStatusWindow(const std::string& url) {
  // The main thread is the one system thread every window call happens on.
  state.address = Wide(url);
  state.started = std::chrono::steady_clock::now();
  // Loaded before the window exists so the icon is ready for WM_SETICON.
  initGDIPlus();

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = wndProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  // This brush is what an invalidated area is erased to before repainting.
  window_class.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  RegisterClassW(&window_class);
  // Centred on the primary screen: on a 1920-pixel-wide screen, x = (1920 − 450) / 2 = 735.
  int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  // Without WS_THICKFRAME or WS_MAXIMIZEBOX the window cannot be resized, so the fixed coordinates
  // used in Paint hold.
  HWND window = CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y,
                                kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (state.icon) {
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.icon));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.icon));
  }

  // The window is not yet visible, so no WM_PAINT can use these fonts before they exist.
  state.normal = MakeFont(18, FW_NORMAL);
  state.bold = MakeFont(28, FW_BOLD);
  state.small = MakeFont(15, FW_NORMAL);
  MakeButton(window, L"ОТКРЫТЬ ПРОГРАММУ", kOpenButton, 255, 50, BS_DEFPUSHBUTTON);
  MakeButton(window, L"ПОМОЩЬ / FAQ", kHelpButton, 315, 45, BS_PUSHBUTTON);
  MakeButton(window, L"ЗАВЕРШИТЬ РАБОТУ", kExitButton, 380, 45, BS_PUSHBUTTON);

  SetTimer(window, kTimer, 100, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG message;
  // GetMessageW returns 0 on WM_QUIT and −1 on error; "> 0" ends the loop on either.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A message handled by IsDialogMessageW must not be translated or dispatched again.
    if (IsDialogMessageW(window, &message)) continue;  // Tab between the buttons, Enter for the default
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Reached only when the message loop ends.
  EndProcess();
}

}  // namespace vorn
