/*
 * Passes a control left without a window, with the reason, to one replaceable function held in an
 * atomic, so one thread can swap it while another reports.
 */
#include "windowless_report.h"

#include <windows.h>

#include <assert.h>

#include <atomic>
#include <string>

#include "platform/win32/utf16.h"

namespace ui::win32 {

namespace {

const char* Reason(Windowless why) {
  switch (why) {
    case Windowless::NoPeerForKind: return "no peer is made for its kind";
    case Windowless::WindowRefused: return "the system would not make its window";
    case Windowless::NoParentWindow: return "its parent has no window";
  }
  return "";
}

void DefaultReport(const Control& control, Windowless why) {
  // Read before anything else, because building the strings may call the system and overwrite the
  // error.
  const DWORD error = GetLastError();
  std::string text = "control \"" + control.Name() + "\" (kind " +
                     std::to_string(int(control.Kind())) + ") has no window: " + Reason(why);
  if (why == Windowless::WindowRefused) text += " (system error " + std::to_string(error) + ")";
  const std::wstring wide = platform::win32::ToUtf16(text);
  OutputDebugStringW((L"Kivrel: " + wide + L"\n").c_str());
#ifndef NDEBUG
  _wassert(wide.c_str(), _CRT_WIDE(__FILE__), __LINE__);
#endif
}

std::atomic<WindowlessReport> report{DefaultReport};

}  // namespace

WindowlessReport SetWindowlessReport(WindowlessReport next) {
  // Null brings the default back, so the stored pointer is never null and ReportWindowless calls
  // it unchecked. The previous function is returned for the caller to restore later.
  return report.exchange(next ? next : DefaultReport);
}

void ReportWindowless(const Control& control, Windowless why) { report.load()(control, why); }

}  // namespace ui::win32
