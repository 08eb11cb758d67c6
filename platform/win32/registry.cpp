/*
 * Stores and reads settings in the current user's part of the registry. Win32Registry turns a path
 * into a subkey and opens it, and OpenKey hands back a Win32Key that owns the handle and closes it
 * when destroyed. Reads give an empty optional for a missing, mistyped or unreadable value, and
 * writes give false on failure.
 */
#include "platform/win32/registry.h"

#include <windows.h>

#include "platform/win32/utf16.h"

namespace platform::win32 {

namespace {

class Win32Key : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { RegCloseKey(key_); }
  // A copy would close the same handle a second time.
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;

  RegistryValueKind KindOf(std::string_view name) override {
    const std::wstring wide = ToUtf16(name);
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the call reports just the type and size.
    const LONG rc = RegQueryValueExW(key_, wide.c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return RegistryValueKind::Missing;
    // The value may exist but be unreadable, so this is kept apart from Missing.
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return RegistryValueKind::Other;
    return Classify(type, size);
  }

  std::optional<uint32_t> ReadDword(std::string_view name) override {
    const std::wstring wide = ToUtf16(name);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // size goes in as the room available, 4, and comes out as the stored length. A longer value
    // fails with ERROR_MORE_DATA; a shorter one succeeds and is caught by the size test.
    const LONG rc = RegQueryValueExW(key_, wide.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
    // A REG_DWORD of another size (possible through the raw API) is not a number we can trust.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return std::nullopt;
    return static_cast<uint32_t>(value);
  }

  std::optional<std::vector<uint8_t>> ReadBinary(std::string_view name) override {
    const std::wstring wide = ToUtf16(name);
    // The value may change between the size query and the read; ask again when it grew.
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0;
      DWORD size = 0;
      LONG rc = RegQueryValueExW(key_, wide.c_str(), nullptr, &type, nullptr, &size);
      if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || type != REG_BINARY) return std::nullopt;
      std::vector<uint8_t> bytes(size);
      DWORD got = size;
      rc = RegQueryValueExW(key_, wide.c_str(), nullptr, &type,
                            bytes.empty() ? nullptr : bytes.data(), &got);
      // If the value grew from 10 to 16 bytes after the size query, the read fails here and the
      // next round asks for 16. Four such rounds end in no value.
      if (rc == ERROR_MORE_DATA) continue;
      if (rc != ERROR_SUCCESS || type != REG_BINARY) return std::nullopt;
      // The value may have shrunk since the query, so only the bytes actually read are kept.
      bytes.resize(got);
      return bytes;
    }
    return std::nullopt;
  }

  bool WriteDword(std::string_view name, uint32_t value) override {
    const std::wstring wide = ToUtf16(name);
    const DWORD data = value;
    return RegSetValueExW(key_, wide.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof(data)) == ERROR_SUCCESS;
  }

  bool WriteBinary(std::string_view name, std::span<const uint8_t> data) override {
    // The registry takes a 32-bit length; a longer span would be cut by the cast below.
    if (data.size() > MAXDWORD) return false;
    const std::wstring wide = ToUtf16(name);
    static const BYTE empty = 0;
    // An empty span may have a null data pointer, so a real address is passed with length 0.
    return RegSetValueExW(key_, wide.c_str(), 0, REG_BINARY, data.empty() ? &empty : data.data(),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
  }

 private:
  static RegistryValueKind Classify(DWORD type, DWORD size) {
    // The same size test as in ReadDword, so a value with the wrong length is not announced as a
    // number.
    if (type == REG_DWORD && size == sizeof(DWORD)) return RegistryValueKind::Dword;
    if (type == REG_BINARY) return RegistryValueKind::Binary;
    return RegistryValueKind::Other;
  }

  HKEY key_;
};

std::wstring SubKey(std::string_view path) { return ToUtf16(StripRootBackslash(path)); }

}  // namespace

bool Win32Registry::KeyExists(std::string_view path) {
  const std::wstring sub = SubKey(path);
  HKEY key = nullptr;
  // False also covers a key that exists but may not be read.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::unique_ptr<RegistryKey> Win32Registry::OpenKey(std::string_view path, bool create) {
  const std::wstring sub = SubKey(path);
  HKEY key = nullptr;
  LONG rc;
  if (create) {
    // Opens the key if it exists; otherwise creates it, with any missing parents, to last across
    // restarts.
    rc = RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  } else {
    rc = RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  }
  // This also follows a refused creation. If the key does not exist, the second open fails as well
  // and the result is null.
  if (rc == ERROR_ACCESS_DENIED) {
    // A key we may only read still loads; its writes then report failure.
    rc = RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &key);
  }
  if (rc != ERROR_SUCCESS) return nullptr;
  return std::make_unique<Win32Key>(key);
}

}  // namespace platform::win32
