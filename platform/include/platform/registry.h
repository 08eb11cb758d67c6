#pragma once
// The settings store as the plug-in uses it: one key of the current user's hive, holding
// 32-bit numbers and raw binary values. Backends: the Win32 registry, a registry-export text
// file on Linux, and an in-memory recorder for tests.
//
// Key paths are given as the plug-in names them, relative to the current user's root and
// possibly starting with a backslash ("\KivrelByTorvan"); backends strip that backslash.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryValueKind { Missing, Dword, Binary, Other };

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  // What is stored under the name, if anything.
  virtual RegistryValueKind KindOf(std::string_view name) = 0;
  // A 32-bit number; nullopt when the value is missing or of another kind.
  virtual std::optional<uint32_t> ReadDword(std::string_view name) = 0;
  // The bytes of a binary value; nullopt when missing or of another kind.
  virtual std::optional<std::vector<uint8_t>> ReadBinary(std::string_view name) = 0;

  // Writes create or replace the value; false when the store refused it.
  virtual bool WriteDword(std::string_view name, uint32_t value) = 0;
  virtual bool WriteBinary(std::string_view name, std::span<const uint8_t> data) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  virtual bool KeyExists(std::string_view path) = 0;
  // Opens the key, creating it first when `create` is set and it is missing. Null when the key
  // cannot be opened (or created). The key is closed when the returned object goes.
  virtual std::unique_ptr<RegistryKey> OpenKey(std::string_view path, bool create) = 0;
};

// "\KivrelByTorvan" -> "KivrelByTorvan": the Win32 functions take paths below the root key.
inline std::string_view StripRootBackslash(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  return path;
}

}  // namespace platform
