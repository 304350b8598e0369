// window_probe.cpp -- looks at another program's top-level window through
// user32, as Windows itself sees it (run under Wine by scripts/windows/test.sh
// beside velomir_gui.exe).  Waits up to 60 s for a visible window with the
// given title, prints its outer rectangle and its client size, and with
// "close" asks it to close the way the close box does (WM_CLOSE).
//
// usage: window_probe.exe TITLE [close]
// Prints "frame: LEFT TOP" and "client: WIDTH HEIGHT"; exits 0 when the
// window was found, 1 otherwise.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_probe.exe TITLE [close]\n");
    return 2;
  }
  const std::wstring title = argv[1];
  const bool close = argc > 2 && std::wstring(argv[2]) == L"close";
  HWND window = nullptr;
  for (int i = 0; i < 600; ++i) {
    window = FindWindowW(nullptr, title.c_str());
    if (window != nullptr && IsWindowVisible(window)) break;
    window = nullptr;
    Sleep(100);
  }
  if (window == nullptr) {
    std::fprintf(stderr, "window_probe: no visible window with that title\n");
    return 1;
  }
  RECT frame{};
  RECT client{};
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  std::printf("frame: %ld %ld\n", frame.left, frame.top);
  std::printf("client: %ld %ld\n", client.right - client.left, client.bottom - client.top);
  std::fflush(stdout);
  if (close) PostMessageW(window, WM_CLOSE, 0, 0);
  return 0;
}
