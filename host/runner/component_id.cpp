/*
 * Draws sixteen random bytes, marks them as a UUID and keeps them through the registry interface.
 * ProgramComponentId looks for a stored value first and calls NewComponentId only when none of the
 * right size is found.
 */
#include "component_id.h"

#include <sys/random.h>

#include <cstdio>
#include <random>

namespace kivrel::host {

ComponentId NewComponentId() {
  ComponentId id{};
  std::size_t got = 0;
  while (got < id.size()) {
    const ssize_t n = getrandom(id.data() + got, id.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // After a failed or partial getrandom all sixteen bytes are drawn again, including those already
  // filled.
  if (got < id.size()) {
    std::random_device device;
    for (uint8_t& b : id) b = static_cast<uint8_t>(device());
  }
  // Only the version and variant bits are forced: 0xAB in byte 6 becomes 0x4B, 0xFF in byte 8
  // becomes 0xBF.
  id[6] = static_cast<uint8_t>((id[6] & 0x0F) | 0x40);
  id[8] = static_cast<uint8_t>((id[8] & 0x3F) | 0x80);
  return id;
}

ComponentId ProgramComponentId(platform::Registry* settings) {
  if (settings == nullptr) return NewComponentId();
  if (auto key = settings->OpenKey(ProgramKey, false)) {
    if (auto bytes = key->ReadBinary(ComponentIdValue); bytes && bytes->size() == 16) {
      ComponentId id{};
      for (std::size_t i = 0; i < id.size(); ++i) id[i] = (*bytes)[i];
      return id;
    }
  }
  const ComponentId id = NewComponentId();
  // If the key cannot be opened, the identifier is still returned but not stored.
  if (auto key = settings->OpenKey(ProgramKey, true)) key->WriteBinary(ComponentIdValue, id);
  return id;
}

std::string FormatComponentId(const ComponentId& id) {
  // 32 hex digits, 4 hyphens and the terminating null make 37.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", id[0],
                id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11],
                id[12], id[13], id[14], id[15]);
  return text;
}

}  // namespace kivrel::host
