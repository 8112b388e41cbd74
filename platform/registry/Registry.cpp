/*
 * Implements the Reg* calls on top of Hive. A handle is a pointer to a RegistryKeyObject: the
 * three roots are static objects, and every opened key is a heap object recorded in a
 * mutex-guarded set. Resolve turns a handle into a Target, the hive and key id behind it, and each
 * call then hands its work to that hive. The typed helpers build and check byte layouts over
 * RegSetValue and RegQueryValue.
 */
#include "Registry.h"

#include <array>
#include <mutex>
#include <unordered_set>

#include "Hive.h"
#include "LittleEndian.h"

using registry::Hive;

struct RegistryKeyObject {
  enum Root { kCurrentUser, kLocalMachine, kClassesRoot, kOpened };
  Root root;
  // Keeps the hive's connection open while the handle lives, so ReleaseIdle leaves it alone.
  std::shared_ptr<Hive> hive;  // opened keys only
  int64_t id = registry::kRootKeyId;
};

namespace {

RegistryKeyObject currentUser{RegistryKeyObject::kCurrentUser, nullptr};
RegistryKeyObject localMachine{RegistryKeyObject::kLocalMachine, nullptr};
RegistryKeyObject classesRoot{RegistryKeyObject::kClassesRoot, nullptr};

// Open handles, so a closed or foreign handle is refused instead of followed.
std::mutex handlesMutex;
std::unordered_set<HKEY>& OpenHandles() {
  static std::unordered_set<HKEY> handles;
  return handles;
}

// The hive and key id behind a handle. Roots find their hive afresh on every call,
// so a changed BRONTAL_HIVE_DIR takes effect at once.
struct Target {
  std::shared_ptr<Hive> hive;
  int64_t id = registry::kRootKeyId;
};

// create is true only for the calls that write, so reading a missing root hive does not make its
// file. The handle's fields are copied under handlesMutex, the same lock RegCloseKey erases under
// before deleting, and the copied shared_ptr keeps the hive alive after that.
long Resolve(HKEY key, bool create, Target* target) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    long result = ERROR_SUCCESS;
    target->hive = Hive::Get(registry::HiveFile(key), create, &result);
    target->id = registry::kRootKeyId;
    return result;
  }
  if (key == nullptr || key == HKEY_CLASSES_ROOT) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(handlesMutex);
  if (!OpenHandles().count(key)) return ERROR_INVALID_HANDLE;
  target->hive = key->hive;
  target->id = key->id;
  return ERROR_SUCCESS;
}

HKEY NewHandle(const Target& target, int64_t id) {
  auto* handle = new RegistryKeyObject{RegistryKeyObject::kOpened, target.hive, id};
  std::lock_guard lock(handlesMutex);
  OpenHandles().insert(handle);
  return handle;
}

// For example, the bytes "abc\0\0" give "abc".
std::string BytesToText(const std::vector<uint8_t>& data) {
  std::string text(data.begin(), data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Reads a value of one of the `types`; a value of another type is refused.
long QueryTyped(HKEY key, std::string_view name, std::initializer_list<uint32_t> types,
                std::vector<uint8_t>* data) {
  uint32_t type = REG_NONE;
  const long result = RegQueryValue(key, name, &type, data);
  if (result != ERROR_SUCCESS) return result;
  for (uint32_t allowed : types)
    if (type == allowed) return ERROR_SUCCESS;
  return ERROR_INVALID_PARAMETER;
}

template <typename Number>
std::array<uint8_t, sizeof(Number)> LittleEndian(Number value) {
  std::array<uint8_t, sizeof(Number)> bytes;
  PutLe(bytes.data(), value, sizeof(Number));
  return bytes;
}

// A DWORD or QWORD value: its type and size must match.
template <typename Number>
long QueryNumber(HKEY key, std::string_view name, uint32_t type, Number* value) {
  std::vector<uint8_t> data;
  long result = QueryTyped(key, name, {type}, &data);
  // The size must be exact: a REG_DWORD of 3 or 8 bytes is refused.
  if (result == ERROR_SUCCESS && data.size() != sizeof(Number)) result = ERROR_INVALID_PARAMETER;
  if (result == ERROR_SUCCESS && value) {
    if constexpr (sizeof(Number) == 8) *value = static_cast<Number>(GetLe64(data.data()));
    else *value = static_cast<Number>(GetLe32(data.data()));
  }
  return result;
}

}  // namespace

const HKEY HKEY_CURRENT_USER = &currentUser;
const HKEY HKEY_LOCAL_MACHINE = &localMachine;
const HKEY HKEY_CLASSES_ROOT = &classesRoot;

long RegCreateKey(HKEY parent, std::string_view subKey, HKEY* result, bool* created) {
  // Outputs are reset first, so a failed call leaves *result null and *created false.
  if (created) *created = false;
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target target;
  if (long resolved = Resolve(parent, true, &target); resolved != ERROR_SUCCESS) return resolved;
  int64_t id = 0;
  const long status = target.hive->CreateKey(target.id, registry::SplitKeyPath(subKey), &id, created);
  if (status == ERROR_SUCCESS) *result = NewHandle(target, id);
  return status;
}

long RegOpenKey(HKEY parent, std::string_view subKey, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target target;
  if (long resolved = Resolve(parent, false, &target); resolved != ERROR_SUCCESS) return resolved;
  int64_t id = 0;
  const long status = target.hive->FindKey(target.id, registry::SplitKeyPath(subKey), &id);
  if (status == ERROR_SUCCESS) *result = NewHandle(target, id);
  return status;
}

long RegCloseKey(HKEY key) {
  // A handle is taken out of the set before it is freed, so a second close finds nothing and gets
  // ERROR_INVALID_HANDLE.
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  {
    std::lock_guard lock(handlesMutex);
    if (!OpenHandles().erase(key)) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}

long RegSetValue(HKEY key, std::string_view name, uint32_t type, const void* data, size_t size) {
  // Null data with size 0 is allowed and stored as an empty value.
  if (!data && size) return ERROR_INVALID_PARAMETER;
  Target target;
  if (long resolved = Resolve(key, true, &target); resolved != ERROR_SUCCESS) return resolved;
  return target.hive->SetValue(target.id, name, type, data, size);
}

long RegQueryValue(HKEY key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data) {
  Target target;
  if (long resolved = Resolve(key, false, &target); resolved != ERROR_SUCCESS) return resolved;
  return target.hive->QueryValue(target.id, name, type, data);
}

long RegDeleteValue(HKEY key, std::string_view name) {
  Target target;
  if (long resolved = Resolve(key, false, &target); resolved != ERROR_SUCCESS) return resolved;
  return target.hive->DeleteValue(target.id, name);
}

long RegDeleteKey(HKEY parent, std::string_view subKey) {
  Target target;
  if (long resolved = Resolve(parent, false, &target); resolved != ERROR_SUCCESS) return resolved;
  const auto parts = registry::SplitKeyPath(subKey);
  // The root itself cannot be deleted. An empty subKey on an opened handle deletes that key when
  // it has no sub-keys.
  if (parts.empty() && target.id == registry::kRootKeyId) return ERROR_INVALID_PARAMETER;
  return target.hive->DeleteKey(target.id, parts, false);
}

long RegDeleteTree(HKEY parent, std::string_view subKey) {
  Target target;
  if (long resolved = Resolve(parent, false, &target); resolved != ERROR_SUCCESS) return resolved;
  return target.hive->DeleteKey(target.id, registry::SplitKeyPath(subKey), true);
}

long RegEnumKey(HKEY key, uint32_t index, std::string* name) {
  Target target;
  if (long resolved = Resolve(key, false, &target); resolved != ERROR_SUCCESS)
    return resolved == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : resolved;
  return target.hive->EnumKey(target.id, index, name);
}

long RegEnumValue(HKEY key, uint32_t index, std::string* name, uint32_t* type,
                  std::vector<uint8_t>* data) {
  Target target;
  if (long resolved = Resolve(key, false, &target); resolved != ERROR_SUCCESS)
    return resolved == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : resolved;
  return target.hive->EnumValue(target.id, index, name, type, data);
}

long RegSetString(HKEY key, std::string_view name, std::string_view text, uint32_t type) {
  return RegSetValue(key, name, type, text.data(), text.size());
}

long RegSetDword(HKEY key, std::string_view name, uint32_t value) {
  const auto bytes = LittleEndian(value);
  return RegSetValue(key, name, REG_DWORD, bytes.data(), bytes.size());
}

long RegSetMultiString(HKEY key, std::string_view name, const std::vector<std::string>& texts) {
  std::string data;
  for (const std::string& text : texts) {
    // An empty text would read back as the end of the list, so it is refused. The texts {"a",
    // "bc"} are stored as "a\0bc\0\0", and an empty list as one zero.
    if (text.find('\0') != std::string::npos || text.empty()) return ERROR_INVALID_PARAMETER;
    data += text;
    data += '\0';
  }
  data += '\0';
  return RegSetValue(key, name, REG_MULTI_SZ, data.data(), data.size());
}

long RegGetString(HKEY key, std::string_view name, std::string* text) {
  std::vector<uint8_t> data;
  const long result = QueryTyped(key, name, {REG_SZ, REG_EXPAND_SZ}, &data);
  if (result == ERROR_SUCCESS && text) *text = BytesToText(data);
  return result;
}

long RegGetDword(HKEY key, std::string_view name, uint32_t* value) {
  return QueryNumber(key, name, REG_DWORD, value);
}

long RegGetMultiString(HKEY key, std::string_view name, std::vector<std::string>* texts) {
  std::vector<uint8_t> data;
  const long result = QueryTyped(key, name, {REG_MULTI_SZ}, &data);
  if (result != ERROR_SUCCESS || !texts) return result;
  texts->clear();
  std::string current;
  // Reading stops at the first empty text, so any bytes after the list's end are ignored. A last
  // text without its terminating zero is still kept.
  for (uint8_t byte : data) {
    if (byte != 0) {
      current += static_cast<char>(byte);
    } else if (current.empty()) {
      break;  // the empty text that ends the list
    } else {
      texts->push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) texts->push_back(std::move(current));
  return ERROR_SUCCESS;
}

namespace registry {
void ReleaseIdleHives() { Hive::ReleaseIdle(); }
}  // namespace registry
