#pragma once
// An in-memory registry for tests: keys and values with their kinds, every operation recorded
// in order, and switches that make it refuse to open keys or to take writes. Key and value
// names compare without regard to ASCII case, as the Windows registry does; key paths lose
// their leading backslash.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::fake {

enum class RegistryOp {
  KeyExists,
  OpenKey,
  KindOf,
  ReadDword,
  ReadBinary,
  WriteDword,
  WriteBinary,
  CloseKey
};

struct RegistryCall {
  RegistryOp Op;
  std::string Path;  // the key's path without its leading backslash
  std::string Name;  // value operations: the value's name
  // Reads: the kind found; writes: the kind written.
  RegistryValueKind Kind = RegistryValueKind::Missing;
  std::size_t Size = 0;  // bytes read or written (4 for a number)
  bool Create = false;   // OpenKey: asked to create a missing key
  bool Ok = false;       // the operation succeeded (KeyExists: the key exists)
};

struct StoredValue {
  std::string Name;
  RegistryValueKind Kind = RegistryValueKind::Binary;  // Dword, Binary or Other
  std::vector<uint8_t> Bytes;                          // a Dword keeps its 4 bytes little-endian
};

class MemoryRegistry : public Registry {
 public:
  MemoryRegistry();
  ~MemoryRegistry() override;

  bool KeyExists(std::string_view path) override;
  std::unique_ptr<RegistryKey> OpenKey(std::string_view path, bool create) override;

  // Switches for failure cases.
  bool RefuseOpen = false;    // every OpenKey returns null
  bool RefuseWrites = false;  // every write returns false and stores nothing

  // Direct access for setting up and checking, not recorded.
  void AddKey(std::string_view path);
  void RemoveKey(std::string_view path);
  bool HasKey(std::string_view path) const;
  void SetDword(std::string_view path, std::string_view name, uint32_t value);
  void SetBinary(std::string_view path, std::string_view name, std::vector<uint8_t> bytes);
  // A value of a kind the plug-in never writes (a string, say), as raw bytes.
  void SetOther(std::string_view path, std::string_view name, std::vector<uint8_t> bytes);
  void RemoveValue(std::string_view path, std::string_view name);
  const StoredValue* Find(std::string_view path, std::string_view name) const;
  // The key's values in the order they were first stored; empty when there is no such key.
  std::vector<StoredValue> Values(std::string_view path) const;

  const std::vector<RegistryCall>& Calls() const;
  void ClearCalls();
  // Keys handed out and not yet closed.
  int OpenKeys() const;

 private:
  struct Data;
  class MemoryKey;
  std::shared_ptr<Data> data_;
};

}  // namespace platform::fake
