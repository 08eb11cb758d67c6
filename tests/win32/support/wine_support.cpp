/*
 * Helpers for tests that run Windows code under Wine on a Unix host: they run shell commands
 * there, capture the display, find and answer windows, and convert text. Both screen functions go
 * through RunHostCommand, and a capture travels through a temporary PPM file that is parsed into a
 * Screen. The waiting functions poll against GetTickCount, and WaitForWindow pumps messages
 * between tries, so the calling thread's own windows keep working. Failure is reported through the
 * return value, as false, an empty optional, an empty string or null.
 */
#include "wine_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace wine_support {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Returns true only if the command exits with 0 and its marker appears in time. A timeout ends the
// wait, not the command.
bool RunHostCommand(const std::string& command, DWORD timeoutMs) {
  // Wine does not hand back a Unix child's exit code, so the command leaves it in a file.
  static int counter = 0;
  // Process id plus counter gives each call its own marker, so an earlier command's result is not
  // taken for this one.
  std::string marker = "/tmp/kivrel-host-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(++counter) + ".ok";
  std::string part = marker + ".part";
  // The status goes to the .part file first and is then renamed, so the poll below cannot open a
  // marker that is still half written.
  std::string full =
      "( " + command + " ); echo $? > '" + part + "'; mv '" + part + "' '" + marker + "'";
  std::string line = "/bin/sh -c \"";
  // The whole script must reach sh as the single argument after -c, so quotes inside it are
  // escaped.
  for (char c : full) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  line += "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return false;
  }
  // Nor can a Unix child be waited for through its handle: poll for the marker instead.
  if (pi.hThread != nullptr) CloseHandle(pi.hThread);
  if (pi.hProcess != nullptr) CloseHandle(pi.hProcess);
  DWORD start = GetTickCount();
  for (;;) {
    if (FILE* f = std::fopen(marker.c_str(), "rb")) {
      int status = -1;
      if (std::fscanf(f, "%d", &status) != 1) status = -1;
      std::fclose(f);
      std::remove(marker.c_str());
      return status == 0;
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
}

// Packs a pixel as a COLORREF, red in the low byte, so it compares directly with RGB(). Outside
// the image it returns 0xFFFFFFFF, which no pixel can equal because their top byte is 0.
uint32_t Screen::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0xFFFFFFFFu;
  const uint8_t* p = &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16);
}

namespace {

std::string TempUnixPath(const char* suffix) {
  static int counter = 0;
  std::ostringstream s;
  s << "/tmp/kivrel-screen-" << GetCurrentProcessId() << "-" << ++counter << suffix;
  return s.str();
}

// Reads the next header number of a PPM, skipping white space and # comments.
bool ReadPpmNumber(std::istream& in, int& value) {
  for (;;) {
    // Peeking leaves the first digit in the stream for the extraction at the end.
    int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> value);
}

// Reads a binary PPM (P6, maxval 255).
std::optional<Screen> ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {};
  if (!in.read(magic, 2) || magic[0] != 'P' || magic[1] != '6') return std::nullopt;
  int w = 0, h = 0, maxval = 0;
  if (!ReadPpmNumber(in, w) || !ReadPpmNumber(in, h) || !ReadPpmNumber(in, maxval))
    return std::nullopt;
  // Checked before the resize below, so a damaged header cannot ask for a huge buffer.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || maxval != 255) return std::nullopt;
  // Exactly one white-space byte separates maxval from the pixels. Skipping more would swallow
  // pixel bytes that happen to equal a space or newline.
  in.get();
  Screen s;
  s.Width = w;
  s.Height = h;
  s.Rgb.resize(static_cast<size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(s.Rgb.data()), static_cast<std::streamsize>(s.Rgb.size()));
  // A file shorter than the header promises fails here.
  if (!in) return std::nullopt;
  return s;
}

}  // namespace

std::optional<Screen> CaptureScreen() {
  // GDI batches drawing calls; flushing lets this thread's pending ones reach the display before
  // the capture.
  GdiFlush();
  std::string path = TempUnixPath(".ppm");
  // The shell reports the status of the last command in a pipe, here convert.
  if (!RunHostCommand("xwd -root -silent | /usr/bin/convert xwd:- ppm:" + path))
    return std::nullopt;
  auto screen = ReadPpm(path);
  std::remove(path.c_str());
  return screen;
}

std::string SaveScreenshot(const std::string& name) {
  std::string dir = std::string(KIVREL_BINARY_DIR) + "/screenshots";
  std::string path = dir + "/" + name + ".png";
  std::string scripts = Env("KIVREL_SCRIPTS");
  // Without KIVREL_SCRIPTS set there is no script to run, so nothing is started.
  if (scripts.empty()) return "";
  if (!RunHostCommand("mkdir -p '" + dir + "' && '" + scripts + "/screenshot.sh' '" + path + "'"))
    return "";
  return path;
}

namespace {

struct FindArgs {
  const wchar_t* ClassName;
  const wchar_t* Title;
  DWORD ProcessId;
  HWND Found;
};

// Returning TRUE moves on to the next window, FALSE ends the enumeration. A null name or a process
// id of 0 leaves that filter out.
BOOL CALLBACK FindProc(HWND hwnd, LPARAM lp) {
  auto* a = reinterpret_cast<FindArgs*>(lp);
  if (a->ProcessId != 0) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != a->ProcessId) return TRUE;
  }
  if (a->ClassName != nullptr) {
    wchar_t cls[256] = {};
    GetClassNameW(hwnd, cls, 256);
    if (lstrcmpW(cls, a->ClassName) != 0) return TRUE;
  }
  if (a->Title != nullptr) {
    wchar_t title[512] = {};
    GetWindowTextW(hwnd, title, 512);
    if (lstrcmpW(title, a->Title) != 0) return TRUE;
  }
  if (!IsWindowVisible(hwnd)) return TRUE;
  a->Found = hwnd;
  return FALSE;
}

}  // namespace

// Looks at least once, even with a timeout of 0, and returns the first visible top-level match, or
// null.
HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD processId,
                   DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    FindArgs a{className, title, processId, nullptr};
    EnumWindows(FindProc, reinterpret_cast<LPARAM>(&a));
    if (a.Found != nullptr) return a.Found;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    PumpMessages(20);
  }
}

std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, DWORD timeoutMs) {
  // #32770 is the system's class for dialogs, so another dialog of that process would match too.
  HWND box = WaitForWindow(L"#32770", nullptr, processId, timeoutMs);
  if (box == nullptr) return std::nullopt;
  MessageBoxInfo info;
  info.Window = box;
  wchar_t buf[1024] = {};
  GetWindowTextW(box, buf, 1024);
  info.Caption = buf;
  // The text is the static child that is not the icon (the icon has no text).
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (lstrcmpiW(cls, L"Static") != 0) continue;
    wchar_t text[1024] = {};
    GetWindowTextW(child, text, 1024);
    if (text[0] != 0) {
      info.Text = text;
      break;
    }
  }
  return info;
}

void DismissMessageBox(HWND box) {
  // The OK button answers IDOK; for a one-button box IDCANCEL closes it too.
  HWND ok = GetDlgItem(box, IDOK);
  if (ok != nullptr) {
    // Posted rather than sent, so the caller does not wait for the box to close.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  } else {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

// Dispatches this thread's messages for about ms milliseconds; the queue is drained at least once,
// even for 0.
void PumpMessages(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

std::string WriteSpectrumStream(const std::string& path, int frames) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return path;
  for (int k = 0; k < frames; ++k) {
    unsigned char frame[1152];
    // A fixed pattern makes each run's file identical, while successive frames differ: byte 40 of
    // frame 1 is (280 + 13) & 0xFF = 37.
    for (int i = 0; i < 1152; ++i) frame[i] = static_cast<unsigned char>((i * 7 + k * 13) & 0xFF);
    std::fwrite(frame, 1, sizeof frame, f);
  }
  std::fclose(f);
  return path;
}

// Waits for the process and closes both its handles, so the caller must not use them afterwards.
// After a timeout the result is -1, not the 99 given to TerminateProcess.
int FinishProcess(PROCESS_INFORMATION& process, DWORD timeoutMs) {
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 99);
    code = static_cast<DWORD>(-1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::string Utf8(const std::wstring& text) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures. With an explicit length no terminator is counted, so n is
  // exactly the size of the result.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// The reverse of Utf8, with the same measure-then-convert steps; n counts UTF-16 units here.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace wine_support
