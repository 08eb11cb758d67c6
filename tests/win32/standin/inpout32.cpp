// A stand-in for the port I/O library inpout32.dll, for the plug-in's Wine tests: the three
// exports the plug-in may use (stdcall, undecorated names) record every call instead of
// touching a port, and two more let the test set the driver's answer and read the record.
// A test loads it first by its full path, so the plug-in's load gets the same instance and
// the record outlives the plug-in's FreeLibrary.
#include <windows.h>

#include <vector>

namespace {

struct Call {
  int Kind;  // 0 IsInpOutDriverOpen, 1 Out32, 2 Inp32
  int Address;
  int Value;
};

std::vector<Call>& Calls() {
  static std::vector<Call> calls;
  return calls;
}

BOOL driverOpen = TRUE;

}  // namespace

extern "C" {

__declspec(dllexport) BOOL __stdcall IsInpOutDriverOpen() {
  Calls().push_back({0, 0, 0});
  return driverOpen;
}

__declspec(dllexport) void __stdcall Out32(short address, short value) {
  Calls().push_back({1, static_cast<unsigned short>(address), static_cast<unsigned short>(value)});
}

__declspec(dllexport) short __stdcall Inp32(short address) {
  Calls().push_back({2, static_cast<unsigned short>(address), 0});
  return 0xFF;
}

// Forgets the record and sets what IsInpOutDriverOpen answers from now on.
__declspec(dllexport) void __stdcall StandInReset(BOOL open) {
  Calls().clear();
  driverOpen = open;
}

// Copies up to `max` calls as (kind, address, value) triples; returns how many there are.
__declspec(dllexport) int __stdcall StandInCalls(int* out, int max) {
  const std::vector<Call>& calls = Calls();
  for (int i = 0; i < max && i < static_cast<int>(calls.size()); ++i) {
    out[3 * i] = calls[i].Kind;
    out[3 * i + 1] = calls[i].Address;
    out[3 * i + 2] = calls[i].Value;
  }
  return static_cast<int>(calls.size());
}
}
