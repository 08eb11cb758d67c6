// vishost: loads a visualization plug-in DLL and drives it the way the media player does:
// header, module 0 with the host's fields filled, Init, Render once per frame of a spectrum
// stream in real time with the thread's window messages dispatched in between, Config at a
// chosen moment if asked, Quit at the end, then FreeLibrary.
//
//   vishost PLUGIN.dll STREAM.spec [options]
//     --frame-ms N        milliseconds per frame (default 20)
//     --seconds S         stop after S seconds even if the stream goes on (default: stream length)
//     --loop              play the stream again and again until --seconds runs out
//     --config-at MS      call Config this many milliseconds after Init
//     --config-first      call Config once before Init (as the player's preferences do)
//     --render-thread     call Render from a second thread in bursts, as some hosts do
//     --help, -h          lists the options
//
// A spectrum stream is raw frames of 1152 bytes: channel 0's 576 bins, then channel 1's.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "vis_module.h"

namespace {

// Plays a file of spectrum frames into a visualization plug-in against the clock. wmain parses the
// arguments, reads the whole stream, loads the DLL, fills module 0 and calls Init; its main loop
// then compares elapsed time with the frame length, copies each due frame into the module, calls
// Render and pumps window messages. Optionally a second thread does the rendering while the main
// thread keeps pumping. After a successful Init the ways out meet at one shutdown sequence: stop
// the thread, Quit, a last pump, unload.
constexpr size_t FrameBytes = 2 * 576;

struct Options {
  std::wstring Plugin;
  std::wstring Stream;
  int FrameMs = 20;
  // Negative means not given; the parser accepts only 0 and up, so no real value collides with it.
  double Seconds = -1;
  bool Loop = false;
  int ConfigAtMs = -1;
  bool ConfigFirst = false;
  bool RenderThread = false;
};

constexpr wchar_t UsageLine[] =
    L"usage: vishost PLUGIN.dll STREAM.spec [--frame-ms N] [--seconds S] [--loop]\n"
    L"               [--config-at MS] [--config-first] [--render-thread]\n";

// Returns the exit code for wrong arguments, so a caller can report and leave in one statement. A
// null error prints the usage text alone.
int Usage(const wchar_t* error) {
  if (error != nullptr) std::fwprintf(stderr, L"vishost: %ls\n", error);
  std::fwprintf(stderr, L"%ls", UsageLine);
  return 2;
}

int Help() {
  std::fwprintf(stdout,
                L"%ls\n"
                L"Loads a visualization plug-in and drives it the way the media player does:\n"
                L"Init, Render once per frame of the spectrum stream in real time, Quit.\n"
                L"\n"
                L"  PLUGIN.dll          the plug-in, e.g. vis_Kivrel.dll\n"
                L"  STREAM.spec         raw frames of 1152 bytes: channel 0's 576 spectrum\n"
                L"                      bins, then channel 1's (kivrel analyze makes them)\n"
                L"  --frame-ms N        milliseconds per frame, 1..1000 (default 20)\n"
                L"  --seconds S         stop after S seconds (default: the stream's length)\n"
                L"  --loop              play the stream again and again; needs --seconds\n"
                L"  --config-at MS      call Config this many milliseconds after Init\n"
                L"  --config-first      call Config once before Init, as the preferences do\n"
                L"  --render-thread     call Render from a second thread in bursts\n"
                L"  --help, -h          this text\n"
                L"\n"
                L"Exit codes: 0 done, 1 the plug-in or the stream could not be used,\n"
                L"2 wrong arguments, 3 the plug-in posted a quit message.\n",
                UsageLine);
  return 0;
}

// The system's words for an error code, without the trailing line break.
std::wstring ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in the pointer,
  // hence the cast of &text and the LocalFree below. IGNORE_INSERTS leaves markers such as %1 as
  // they are, since no arguments are passed for them.
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : L"unknown error";
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  return words + L" (error " + std::to_wstring(code) + L")";
}

// Takes the whole text or nothing: "20ms" fails at the m, an empty text has no digits, and a
// number too large for long is clamped by wcstol and then fails the range check. On failure out
// keeps its old value.
bool ParseInt(const wchar_t* text, int lo, int hi, int& out) {
  wchar_t* end = nullptr;
  long v = std::wcstol(text, &end, 10);
  if (end == text || *end != 0 || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

bool ReadStream(const std::wstring& path, std::vector<uint8_t>& data, std::wstring& error) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (f == nullptr) {
    error = L"cannot open " + path;
    return false;
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  // The playback code relies on this check: at least one frame, and no partial one. 2304 bytes
  // pass as two frames; 2000 bytes are refused.
  if (data.empty() || data.size() % FrameBytes != 0) {
    error = path + L": not a spectrum stream (size " + std::to_wstring(data.size()) +
            L" is not a positive multiple of 1152 bytes)";
    return false;
  }
  return true;
}

// Empties the calling thread's queue without waiting. WM_QUIT is only noted, never dispatched, and
// does not end playback; it shows up later in the exit code.
void Pump(bool& quitPosted) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitPosted = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options o;
  std::vector<std::wstring> positional;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    // Advances i past the value, so the outer loop does not take it for another argument. False,
    // with i unchanged, when the option is the last argument.
    auto next = [&](const wchar_t*& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    const wchar_t* v = nullptr;
    if (a == L"--frame-ms") {
      if (!next(v) || !ParseInt(v, 1, 1000, o.FrameMs)) return Usage(L"--frame-ms needs 1..1000");
    } else if (a == L"--seconds") {
      int s = 0;
      if (!next(v) || !ParseInt(v, 0, 86400, s)) return Usage(L"--seconds needs 0..86400");
      o.Seconds = s;
    } else if (a == L"--config-at") {
      if (!next(v) || !ParseInt(v, 0, 86400000, o.ConfigAtMs))
        return Usage(L"--config-at needs milliseconds");
    } else if (a == L"--loop") {
      o.Loop = true;
    } else if (a == L"--config-first") {
      o.ConfigFirst = true;
    } else if (a == L"--render-thread") {
      o.RenderThread = true;
    } else if (a == L"--help" || a == L"-h") {
      return Help();
    } else if (!a.empty() && a[0] == L'-') {
      return Usage((L"unknown option " + a).c_str());
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Usage(L"expected PLUGIN.dll and STREAM.spec");
  o.Plugin = positional[0];
  o.Stream = positional[1];
  // Without --seconds the run lasts one pass of the stream, so there would be nothing to repeat.
  if (o.Loop && o.Seconds < 0) return Usage(L"--loop needs --seconds");

  std::vector<uint8_t> stream;
  std::wstring error;
  if (!ReadStream(o.Stream, stream, error)) {
    std::fwprintf(stderr, L"vishost: %ls\n", error.c_str());
    return 1;
  }

  HINSTANCE self = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = self;
  wc.lpszClassName = L"KivrelVisHost";
  RegisterClassW(&wc);
  HWND hostWindow = CreateWindowExW(0, L"KivrelVisHost", L"vishost", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                    100, nullptr, nullptr, self, nullptr);

  // No error box of the system's for a missing DLL: the reason goes to standard error.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE lib = LoadLibraryW(o.Plugin.c_str());
  if (lib == nullptr) {
    // Read before any other call can overwrite the thread's last-error code.
    const DWORD code = GetLastError();
    std::fwprintf(stderr, L"vishost: cannot load %ls: %ls\n", o.Plugin.c_str(),
                  ErrorText(code).c_str());
    return 1;
  }
  auto getHeader = reinterpret_cast<VisGetHeaderProc>(
      reinterpret_cast<void*>(GetProcAddress(lib, "winampVisGetHeader")));
  VisHeader* header = getHeader != nullptr ? getHeader() : nullptr;
  // Each step is tried only if the one before gave something, so a null module covers every
  // failure; the messages below test in the same order to name the first missing piece.
  VisModule* module =
      header != nullptr && header->getModule != nullptr ? header->getModule(0) : nullptr;
  if (module == nullptr) {
    const wchar_t* why = getHeader == nullptr           ? L"it does not export winampVisGetHeader"
                         : header == nullptr            ? L"winampVisGetHeader returned no header"
                         : header->getModule == nullptr ? L"its header has no module getter"
                                                        : L"it offers no module 0";
    std::fwprintf(stderr, L"vishost: %ls is not a visualization plug-in: %ls\n", o.Plugin.c_str(),
                  why);
    FreeLibrary(lib);
    return 1;
  }
  std::printf("vishost: %s (version 0x%X)\n", header->description,
              static_cast<unsigned>(header->version));
  // Filled before Config and Init, which both receive this module and may read the fields.
  module->hwndParent = hostWindow;
  module->hDllInstance = lib;
  module->sRate = 44100;
  module->nCh = 2;

  if (o.ConfigFirst && module->Config != nullptr) module->Config(module);
  // Nonzero means failure; the DLL is then unloaded without a call to Quit.
  if (module->Init(module) != 0) {
    std::fwprintf(stderr, L"vishost: Init failed\n");
    FreeLibrary(lib);
    return 1;
  }

  const size_t frames = stream.size() / FrameBytes;
  const DWORD start = GetTickCount();
  // 100 frames at 20 ms give 2000 ms. If --seconds outlasts a stream that is not looped, rendering
  // stops at its end but messages are pumped until the time is up.
  const double totalMs =
      o.Seconds >= 0 ? o.Seconds * 1000.0 : static_cast<double>(frames) * o.FrameMs;
  // Starts true when no time was given, so the cast of ConfigAtMs in the loop never sees -1.
  bool configDone = o.ConfigAtMs < 0;
  bool quitPosted = false;
  std::atomic<bool> stopRender{false};
  std::atomic<bool> rendererFailed{false};
  std::thread renderer;

  // Null tells the renderer that the stream is over. When looping, the index wraps: with 100
  // frames, k = 250 gives frame 50, at byte 57600.
  auto frameAt = [&](size_t k) -> const uint8_t* {
    if (!o.Loop && k >= frames) return nullptr;
    return &stream[(k % frames) * FrameBytes];
  };

  if (o.RenderThread) {
    // Bursts: a few frames back to back, then a pause, keeping the average frame rate.
    renderer = std::thread([&] {
      size_t k = 0;
      while (!stopRender.load()) {
        // At 20 ms per frame this is four frames, then an 80 ms sleep. The stop flag is tested
        // before each frame, but a sleep in progress runs out first and delays the join by up to
        // four frame lengths.
        for (int burst = 0; burst < 4 && !stopRender.load(); ++burst, ++k) {
          const uint8_t* f = frameAt(k);
          if (f == nullptr) return;
          std::memcpy(module->spectrumData, f, FrameBytes);
          if (module->Render(module) != 0) rendererFailed = true;
        }
        Sleep(static_cast<DWORD>(4 * o.FrameMs));
      }
    });
  }

  size_t rendered = 0;
  for (;;) {
    // Unsigned subtraction stays right even if the tick counter wraps to zero during the run.
    const DWORD now = GetTickCount() - start;
    if (now >= totalMs) break;
    if (!configDone && now >= static_cast<DWORD>(o.ConfigAtMs)) {
      configDone = true;
      if (module->Config != nullptr) module->Config(module);
    }
    if (!o.RenderThread) {
      // Frame 0 is due at once; at 45 ms with 20 ms frames due is 2, so frames 0 to 2 are played.
      // After a delay, such as a long Config call, the missed frames are rendered back to back
      // rather than dropped.
      const size_t due = static_cast<size_t>(now / o.FrameMs);
      while (rendered <= due) {
        const uint8_t* f = frameAt(rendered);
        if (f == nullptr) break;
        std::memcpy(module->spectrumData, f, FrameBytes);
        if (module->Render(module) != 0) {
          std::fwprintf(stderr, L"vishost: Render asked to stop\n");
          goto done;
        }
        ++rendered;
      }
    }
    Pump(quitPosted);
    // Sleeps for about a millisecond or until a message arrives, so the loop neither spins nor
    // keeps windows waiting.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
done:
  // The thread must be finished before Quit and FreeLibrary, as it calls Render in the DLL and
  // uses this function's locals.
  stopRender = true;
  if (renderer.joinable()) renderer.join();
  module->Quit(module);
  // Catches a quit message posted during Quit, while the plug-in's code is still loaded to handle
  // other messages.
  Pump(quitPosted);
  FreeLibrary(lib);
  DestroyWindow(hostWindow);
  std::printf("vishost: done, %s\n",
              quitPosted ? "the plug-in posted a quit message" : "clean quit");
  // A failed Render on the second thread takes precedence over a posted quit message.
  if (rendererFailed) return 1;
  return quitPosted ? 3 : 0;
}
