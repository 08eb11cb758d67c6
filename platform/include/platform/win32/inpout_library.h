#pragma once
// The port I/O library inpout32.dll, which a user may have installed with its own signed
// driver: it reaches the ports on 64-bit Windows, where giveio cannot be loaded. It is looked
// for at run time only (never linked, never shipped): beside the module that holds this code
// (the plug-in's folder), then in the system folder and the folders of PATH. Of its exports
// IsInpOutDriverOpen and Out32 are used; Inp32 is required too, so that a DLL of the same name
// that is something else is not taken for it.
#include <cstdint>

namespace platform::win32 {

class InpOutLibrary {
 public:
  InpOutLibrary() = default;
  InpOutLibrary(const InpOutLibrary&) = delete;
  InpOutLibrary& operator=(const InpOutLibrary&) = delete;
  ~InpOutLibrary();

  // Loads the first inpout32.dll found and asks whether its driver is open. True: writes may
  // go through it. False: nothing stays loaded (none found, exports missing, or driver closed).
  bool Open();
  void Close();
  bool IsOpen() const { return module_ != nullptr; }
  // Out32; does nothing while closed.
  void Write(uint16_t address, uint8_t value) const;

 private:
  using Out32Proc = void(__stdcall*)(short, short);
  void* module_ = nullptr;
  Out32Proc out32_ = nullptr;
};

}  // namespace platform::win32
