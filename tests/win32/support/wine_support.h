#pragma once
// Helpers for tests that run under Wine: finding and dismissing windows, running a Unix
// command on the host (Wine starts Unix programs through CreateProcess), and reading the pixels
// of the virtual display.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wine_support {

// A Unix environment variable as Wine passes it on ("" when unset).
std::string Env(const char* name);

// Runs `/bin/sh -c command` on the host and waits for it; true when it ran and succeeded.
// Unix children cannot be waited for through their handle, so this polls for the status.
bool RunHostCommand(const std::string& command, DWORD timeoutMs = 30000);

// The screen as RGB pixels, read from the X display through xwd.
struct Screen {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;  // Width * Height * 3
  // The pixel as a colour word 0x00BBGGRR.
  uint32_t Pixel(int x, int y) const;
};
std::optional<Screen> CaptureScreen();

// Saves a PNG of the display as <build>/screenshots/<name>.png for people to look at; returns
// its Unix path, or "" when it could not be made.
std::string SaveScreenshot(const std::string& name);

// Waits until a top-level window of the class (null: any) and title (null: any) appears and
// belongs to the given process (0: any). Returns null after timeoutMs.
HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD processId,
                   DWORD timeoutMs);

// A message box (class #32770) of the process, its caption and text, and pressing its button.
struct MessageBoxInfo {
  HWND Window = nullptr;
  std::wstring Caption;
  std::wstring Text;
};
std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, DWORD timeoutMs);
void DismissMessageBox(HWND box);

// Writes a spectrum stream of `frames` frames of a changing pattern to `path`; returns the path.
std::string WriteSpectrumStream(const std::string& path, int frames);

// Waits for a started process, closes its handles and returns its exit code; one that has not
// ended after timeoutMs is terminated, and the result is -1.
int FinishProcess(PROCESS_INFORMATION& process, DWORD timeoutMs);

// Pumps this thread's messages for the given time.
void PumpMessages(DWORD ms);

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

}  // namespace wine_support
