/*
 * Keeps registry keys and their values in memory and logs the calls made through the registry
 * interfaces. All state sits in one Data block, shared by the registry object and the key handles
 * from OpenKey, so a handle stays usable after the registry is gone. A handle holds only its path
 * and looks the key up again for each operation: after RemoveKey its reads find nothing, and an
 * accepted write adds the key again. The setup and checking methods work on the same block but
 * leave the log alone.
 */
#include "fakes/memory_registry.h"

#include <algorithm>

namespace platform::fake {

namespace {

// Folds only A to Z, so "Left" equals "LEFT", while bytes outside ASCII must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

struct MemoryRegistry::Data {
  struct Key {
    std::string Path;
    std::vector<StoredValue> Values;
  };
  std::vector<Key> Keys;
  std::vector<RegistryCall> Calls;
  int OpenKeys = 0;
  // Points at the registry's public switch, so a handle opened earlier sees a later change. The
  // constructor sets it before a handle can exist.
  bool* RefuseWrites = nullptr;

  // The pointer leads into the Keys vector, so adding or removing a key can invalidate it; use it
  // at once and don't keep it.
  Key* FindKey(std::string_view path) {
    path = StripRootBackslash(path);
    for (Key& k : Keys)
      if (SameName(k.Path, path)) return &k;
    return nullptr;
  }
  // Adds just the one key, with no parents: after adding "A\B", a lookup of "A" still fails.
  Key& GetOrAddKey(std::string_view path) {
    if (Key* k = FindKey(path)) return *k;
    Keys.push_back({std::string(StripRootBackslash(path)), {}});
    return Keys.back();
  }
  StoredValue* FindValue(std::string_view path, std::string_view name) {
    Key* k = FindKey(path);
    if (k == nullptr) return nullptr;
    for (StoredValue& v : k->Values)
      if (SameName(v.Name, name)) return &v;
    return nullptr;
  }
  // Overwriting replaces kind and bytes but keeps the value's place and the spelling of its first
  // name. A missing key is created on the way.
  void Store(std::string_view path, std::string_view name, RegistryValueKind kind,
             std::vector<uint8_t> bytes) {
    Key& k = GetOrAddKey(path);
    for (StoredValue& v : k.Values) {
      if (SameName(v.Name, name)) {
        v.Kind = kind;
        v.Bytes = std::move(bytes);
        return;
      }
    }
    k.Values.push_back({std::string(name), kind, std::move(bytes)});
  }
};

// An open handle. Its shared_ptr keeps Data alive, and its lifetime is what OpenKeys counts.
class MemoryRegistry::MemoryKey : public RegistryKey {
 public:
  MemoryKey(std::shared_ptr<Data> data, std::string path)
      : data_(std::move(data)), path_(std::move(path)) {
    ++data_->OpenKeys;
  }
  // Destroying the handle is the close; there is no separate call. It is logged even when the key
  // has been removed meanwhile.
  ~MemoryKey() override {
    --data_->OpenKeys;
    data_->Calls.push_back(
        {RegistryOp::CloseKey, path_, {}, RegistryValueKind::Missing, 0, false, true});
  }

  RegistryValueKind KindOf(std::string_view name) override {
    const StoredValue* v = data_->FindValue(path_, name);
    const RegistryValueKind kind = v ? v->Kind : RegistryValueKind::Missing;
    data_->Calls.push_back(
        {RegistryOp::KindOf, path_, std::string(name), kind, v ? v->Bytes.size() : 0, false, true});
    return kind;
  }

  std::optional<uint32_t> ReadDword(std::string_view name) override {
    const StoredValue* v = data_->FindValue(path_, name);
    // The size check guards the four byte accesses below.
    const bool ok = v != nullptr && v->Kind == RegistryValueKind::Dword && v->Bytes.size() == 4;
    // A failed read still logs the kind it found, with size 0, so a wrong kind can be told from a
    // missing value.
    data_->Calls.push_back({RegistryOp::ReadDword, path_, std::string(name),
                            v ? v->Kind : RegistryValueKind::Missing, ok ? 4u : 0u, false, ok});
    if (!ok) return std::nullopt;
    // Lowest byte first: 2C 01 00 00 gives 0x2C + 0x01 * 256 = 300.
    return static_cast<uint32_t>(v->Bytes[0]) | static_cast<uint32_t>(v->Bytes[1]) << 8 |
           static_cast<uint32_t>(v->Bytes[2]) << 16 | static_cast<uint32_t>(v->Bytes[3]) << 24;
  }

  std::optional<std::vector<uint8_t>> ReadBinary(std::string_view name) override {
    const StoredValue* v = data_->FindValue(path_, name);
    // An empty binary value is a success and returns an empty vector, unlike the nullopt for a
    // missing value or another kind.
    const bool ok = v != nullptr && v->Kind == RegistryValueKind::Binary;
    data_->Calls.push_back({RegistryOp::ReadBinary, path_, std::string(name),
                            v ? v->Kind : RegistryValueKind::Missing, ok ? v->Bytes.size() : 0,
                            false, ok});
    if (!ok) return std::nullopt;
    return v->Bytes;
  }

  bool WriteDword(std::string_view name, uint32_t value) override {
    // The switch is read at each write, and a refused write is logged too, with the size it asked
    // for and Ok false.
    const bool ok = !*data_->RefuseWrites;
    data_->Calls.push_back(
        {RegistryOp::WriteDword, path_, std::string(name), RegistryValueKind::Dword, 4, false, ok});
    if (ok) {
      // The reverse of ReadDword: 300 is stored as 2C 01 00 00.
      data_->Store(path_, name, RegistryValueKind::Dword,
                   {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
    }
    return ok;
  }

  bool WriteBinary(std::string_view name, std::span<const uint8_t> data) override {
    const bool ok = !*data_->RefuseWrites;
    data_->Calls.push_back({RegistryOp::WriteBinary, path_, std::string(name),
                            RegistryValueKind::Binary, data.size(), false, ok});
    if (ok)
      data_->Store(path_, name, RegistryValueKind::Binary,
                   std::vector<uint8_t>(data.begin(), data.end()));
    return ok;
  }

 private:
  std::shared_ptr<Data> data_;
  std::string path_;
};

MemoryRegistry::MemoryRegistry() : data_(std::make_shared<Data>()) {
  data_->RefuseWrites = &RefuseWrites;
}

MemoryRegistry::~MemoryRegistry() {
  // Keys that outlive the registry must not reach the switch of a destroyed object.
  static bool noRefusal = false;
  // A static lives on past this object, and its false value lets surviving keys go on writing into
  // the Data they share.
  data_->RefuseWrites = &noRefusal;
}

bool MemoryRegistry::KeyExists(std::string_view path) {
  const bool exists = data_->FindKey(path) != nullptr;
  data_->Calls.push_back({RegistryOp::KeyExists,
                          std::string(StripRootBackslash(path)),
                          {},
                          RegistryValueKind::Missing,
                          0,
                          false,
                          exists});
  return exists;
}

std::unique_ptr<RegistryKey> MemoryRegistry::OpenKey(std::string_view path, bool create) {
  const std::string stripped(StripRootBackslash(path));
  const bool exists = data_->FindKey(stripped) != nullptr;
  // RefuseOpen wins over create, so a refused open adds no key.
  const bool ok = !RefuseOpen && (exists || create);
  data_->Calls.push_back(
      {RegistryOp::OpenKey, stripped, {}, RegistryValueKind::Missing, 0, create, ok});
  if (!ok) return nullptr;
  // Takes the path as first stored, so the handle logs the existing key's spelling, while the
  // OpenKey entry above has the caller's.
  const std::string keyPath = data_->GetOrAddKey(stripped).Path;
  return std::make_unique<MemoryKey>(data_, keyPath);
}

void MemoryRegistry::AddKey(std::string_view path) { data_->GetOrAddKey(path); }

void MemoryRegistry::RemoveKey(std::string_view path) {
  path = StripRootBackslash(path);
  // Only the exact path goes, with its values; keys further down the path stay, as do open
  // handles.
  std::erase_if(data_->Keys, [path](const Data::Key& k) { return SameName(k.Path, path); });
}

bool MemoryRegistry::HasKey(std::string_view path) const { return data_->FindKey(path) != nullptr; }

// Stores directly, so it works even while RefuseWrites is set.
void MemoryRegistry::SetDword(std::string_view path, std::string_view name, uint32_t value) {
  data_->Store(path, name, RegistryValueKind::Dword,
               {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

void MemoryRegistry::SetBinary(std::string_view path, std::string_view name,
                               std::vector<uint8_t> bytes) {
  data_->Store(path, name, RegistryValueKind::Binary, std::move(bytes));
}

void MemoryRegistry::SetOther(std::string_view path, std::string_view name,
                              std::vector<uint8_t> bytes) {
  data_->Store(path, name, RegistryValueKind::Other, std::move(bytes));
}

void MemoryRegistry::RemoveValue(std::string_view path, std::string_view name) {
  if (Data::Key* k = data_->FindKey(path))
    std::erase_if(k->Values, [name](const StoredValue& v) { return SameName(v.Name, name); });
}

// Points into the store, so it may dangle once keys or values are added or removed. Values returns
// a copy instead.
const StoredValue* MemoryRegistry::Find(std::string_view path, std::string_view name) const {
  return data_->FindValue(path, name);
}

std::vector<StoredValue> MemoryRegistry::Values(std::string_view path) const {
  const Data::Key* k = data_->FindKey(path);
  return k ? k->Values : std::vector<StoredValue>{};
}

const std::vector<RegistryCall>& MemoryRegistry::Calls() const { return data_->Calls; }

// Leaves the keys and the count of open handles as they are.
void MemoryRegistry::ClearCalls() { data_->Calls.clear(); }

int MemoryRegistry::OpenKeys() const { return data_->OpenKeys; }

}  // namespace platform::fake
