/*
 * Sends a byte to a port, choosing the route anew for each write, so opening or closing the shared
 * library takes effect from the next byte.
 */
#include "platform/win32/port_output.h"

#include "platform/win32/inpout_library.h"

namespace platform::win32 {

void Win32PortOutput::WriteByte(uint16_t address, uint8_t value) {
  if (library_ != nullptr && library_->IsOpen()) {
    library_->Write(address, value);
    return;
  }
#if defined(__i386__) || defined(__x86_64__)
  // out dx, al
  __asm__ __volatile__("outb %b0, %w1" : : "a"(value), "Nd"(address) : "memory");
#else
#error "direct port output needs an x86 processor"
#endif
}

}  // namespace platform::win32
