/*
 * Implements the profile store twice. MemoryProfileStore keeps typed values in a map keyed by the
 * lowercased section and name. ProgramProfileStore forwards to a CProgramProfile and tells a
 * missing value from a stored one by reading it twice with different defaults. ExplorerProfile
 * returns one long-lived ProgramProfileStore unless SetExplorerProfile has installed another
 * store; that store is only pointed to, so its owner must keep it alive while it is installed.
 */
#include "ProfileStore.h"

#include <cctype>

#include "ProgramProfile.h"

std::string MemoryProfileStore::Key(const std::string& section, const std::string& name) {
  // Names compare without regard to case, as in the registry.
  std::string key = section + '\x01' + name;
  // tolower is given the byte as unsigned char, since a negative char value is outside the range
  // it accepts.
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
  // A write replaces any earlier value under the key whatever its kind, so writing a string over
  // an integer makes ReadInt report it missing.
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

const CProgramProfile& ProgramProfileStore::Profile() const {
  return profile_ != nullptr ? *profile_ : ProgramProfile();
}

// The profile reads give a default for a missing value; two different defaults
// tell a missing value from a stored one. Numbers are DWORDs: -1 is stored as 0xFFFFFFFF.
std::optional<int64_t> ProgramProfileStore::ReadInt(const std::string& section,
                                                    const std::string& name) const {
  // Each lookup reads the value twice. A stored 7 reads as 7 both times, while a missing value
  // reads as the defaults 0 and then 1, which differ.
  const uint32_t a = Profile().GetInt(section, name, 0);
  if (a != Profile().GetInt(section, name, 1)) return std::nullopt;
  return static_cast<int32_t>(a);
}

std::optional<std::string> ProgramProfileStore::ReadString(const std::string& section,
                                                           const std::string& name) const {
  std::string a = Profile().GetString(section, name, "");
  if (a != Profile().GetString(section, name, "\x01")) return std::nullopt;
  return a;
}

std::optional<std::vector<uint8_t>> ProgramProfileStore::ReadBinary(
    const std::string& section, const std::string& name) const {
  std::vector<uint8_t> data;
  // GetBinary's own result says whether the value exists, so one read is enough here.
  if (!Profile().GetBinary(section, name, &data)) return std::nullopt;
  return data;
}

void ProgramProfileStore::WriteInt(const std::string& section, const std::string& name,
                                   int64_t value) {
  // The cast keeps the low 32 bits, so -1 is written as 0xFFFFFFFF and any higher bits of a larger
  // value are lost.
  Profile().WriteInt(section, name, static_cast<uint32_t>(value));
}

void ProgramProfileStore::WriteString(const std::string& section, const std::string& name,
                                      const std::string& value) {
  Profile().WriteString(section, name, value);
}

void ProgramProfileStore::WriteBinary(const std::string& section, const std::string& name,
                                      const std::vector<uint8_t>& value) {
  Profile().WriteBinary(section, name, value.data(), value.size());
}

namespace {
ProfileStore* g_override = nullptr;
}

// The default store is a function-local static, built on the first call and kept for the rest of
// the run.
ProfileStore& ExplorerProfile() {
  static ProgramProfileStore store;
  return g_override != nullptr ? *g_override : store;
}

void SetExplorerProfile(ProfileStore* store) { g_override = store; }
