// Where the explorer keeps its own values between runs: sections such as
// "Settings\ListView" below the program's key, each with named integer, text and
// binary values. The list and the frame read and write through this interface
// only, so the store behind it can change without touching them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  virtual std::optional<int64_t> ReadInt(const std::string& section,
                                         const std::string& name) const = 0;
  virtual std::optional<std::string> ReadString(const std::string& section,
                                                const std::string& name) const = 0;
  virtual std::optional<std::vector<uint8_t>> ReadBinary(const std::string& section,
                                                         const std::string& name) const = 0;
  virtual void WriteInt(const std::string& section, const std::string& name, int64_t value) = 0;
  virtual void WriteString(const std::string& section, const std::string& name,
                           const std::string& value) = 0;
  virtual void WriteBinary(const std::string& section, const std::string& name,
                           const std::vector<uint8_t>& value) = 0;

  int64_t ReadInt(const std::string& section, const std::string& name, int64_t fallback) const {
    return ReadInt(section, name).value_or(fallback);
  }
};

// Values held in memory for the run; a value of another kind reads as missing.
class MemoryProfileStore : public ProfileStore {
 public:
  using ProfileStore::ReadInt;
  std::optional<int64_t> ReadInt(const std::string& section,
                                 const std::string& name) const override;
  std::optional<std::string> ReadString(const std::string& section,
                                        const std::string& name) const override;
  std::optional<std::vector<uint8_t>> ReadBinary(const std::string& section,
                                                 const std::string& name) const override;
  void WriteInt(const std::string& section, const std::string& name, int64_t value) override;
  void WriteString(const std::string& section, const std::string& name,
                   const std::string& value) override;
  void WriteBinary(const std::string& section, const std::string& name,
                   const std::vector<uint8_t>& value) override;
  void Clear() { values_.clear(); }

 private:
  struct Value {
    enum Kind { kInt, kString, kBinary } kind;
    int64_t number = 0;
    std::string text;
    std::vector<uint8_t> bytes;
  };
  static std::string Key(const std::string& section, const std::string& name);
  std::map<std::string, Value> values_;
};

class CProgramProfile;

// The values of a program's profile key in the user's hive (without a profile
// given, the running program's, looked up at each access).
class ProgramProfileStore : public ProfileStore {
 public:
  explicit ProgramProfileStore(const CProgramProfile* profile = nullptr) : profile_(profile) {}
  using ProfileStore::ReadInt;
  std::optional<int64_t> ReadInt(const std::string& section,
                                 const std::string& name) const override;
  std::optional<std::string> ReadString(const std::string& section,
                                        const std::string& name) const override;
  std::optional<std::vector<uint8_t>> ReadBinary(const std::string& section,
                                                 const std::string& name) const override;
  void WriteInt(const std::string& section, const std::string& name, int64_t value) override;
  void WriteString(const std::string& section, const std::string& name,
                   const std::string& value) override;
  void WriteBinary(const std::string& section, const std::string& name,
                   const std::vector<uint8_t>& value) override;

 private:
  const CProgramProfile& Profile() const;
  const CProgramProfile* profile_;
};

// The explorer's profile: the running program's profile key.
ProfileStore& ExplorerProfile();
// Tests and benchmarks put a store of their own in place (null restores the default).
void SetExplorerProfile(ProfileStore* store);
