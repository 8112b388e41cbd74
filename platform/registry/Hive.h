// One hive file: keys and values in SQLite. Internal to the registry layer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace registry {

// The folded form that name comparisons use.
std::string FoldName(std::string_view name);
// The name without trailing separators, as it is stored.
std::string_view TrimName(std::string_view name);

constexpr int64_t kRootKeyId = 0;

class Hive {
 public:
  // The open hive of `file`, shared by the process; created (with its folder)
  // when missing and `create` is set, else ERROR_FILE_NOT_FOUND.
  static std::shared_ptr<Hive> Get(const std::string& file, bool create, long* result);
  static void ReleaseIdle();
  ~Hive();
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

  long FindKey(int64_t parent, const std::vector<std::string_view>& parts, int64_t* id);
  long CreateKey(int64_t parent, const std::vector<std::string_view>& parts, int64_t* id,
                 bool* created);
  long DeleteKey(int64_t parent, const std::vector<std::string_view>& parts, bool tree);

  long SetValue(int64_t key, std::string_view name, uint32_t type, const void* data, size_t size);
  long QueryValue(int64_t key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data);
  long DeleteValue(int64_t key, std::string_view name);

  long EnumKey(int64_t key, uint32_t index, std::string* name);
  long EnumValue(int64_t key, uint32_t index, std::string* name, uint32_t* type,
                 std::vector<uint8_t>* data);

 private:
  explicit Hive(sqlite3* db) : db_(db) {}
  long Open();
  long KeyExists(int64_t id);
  long FindKeyLocked(int64_t parent, const std::vector<std::string_view>& parts, int64_t* id);
  template <typename Body>
  long InWriteTransaction(Body body);

  sqlite3* db_;
  std::mutex mutex_;
};

}  // namespace registry
