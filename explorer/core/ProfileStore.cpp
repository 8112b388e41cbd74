/*
 * Keeps profile settings in memory under a key made of section and name folded to lower case, with
 * each value tagged as integer, string or binary. A read returns nothing when the key is missing
 * or holds another kind. A write replaces any earlier value, whatever its kind. ExplorerProfile
 * serves one process-wide in-memory store unless SetExplorerProfile has installed another.
 */
#include "ProfileStore.h"

#include <cctype>

std::string MemoryProfileStore::Key(const std::string& section, const std::string& name) {
  // Names compare without regard to case, as in the registry.
  std::string key = section + '\x01' + name;
  // tolower takes an unsigned char value, so negative chars are converted first.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::optional<int64_t> MemoryProfileStore::ReadInt(const std::string& section,
                                                   const std::string& name) const {
  const auto it = values_.find(Key(section, name));
  if (it == values_.end() || it->second.kind != Value::kInt) return std::nullopt;
  return it->second.number;
}

std::optional<std::string> MemoryProfileStore::ReadString(const std::string& section,
                                                          const std::string& name) const {
  const auto it = values_.find(Key(section, name));
  if (it == values_.end() || it->second.kind != Value::kString) return std::nullopt;
  return it->second.text;
}

std::optional<std::vector<uint8_t>> MemoryProfileStore::ReadBinary(
    const std::string& section, const std::string& name) const {
  const auto it = values_.find(Key(section, name));
  if (it == values_.end() || it->second.kind != Value::kBinary) return std::nullopt;
  return it->second.bytes;
}

void MemoryProfileStore::WriteInt(const std::string& section, const std::string& name,
                                  int64_t value) {
  values_[Key(section, name)] = Value{Value::kInt, value, {}, {}};
}

void MemoryProfileStore::WriteString(const std::string& section, const std::string& name,
                                     const std::string& value) {
  values_[Key(section, name)] = Value{Value::kString, 0, value, {}};
}

void MemoryProfileStore::WriteBinary(const std::string& section, const std::string& name,
                                     const std::vector<uint8_t>& value) {
  values_[Key(section, name)] = Value{Value::kBinary, 0, {}, value};
}

namespace {
// Null means no override is installed; the store pointed to is not owned here.
ProfileStore* g_override = nullptr;
}

ProfileStore& ExplorerProfile() {
  static MemoryProfileStore store;
  return g_override != nullptr ? *g_override : store;
}

// Passing nullptr brings back the built-in in-memory store.
void SetExplorerProfile(ProfileStore* store) { g_override = store; }
