// Hives of keys and typed values, the registry the suite's programs keep their
// settings in. A per-user hive and a machine hive, each an SQLite database; every
// change is one transaction, so several programs can share a hive and a reader
// never sees half of a change.
//
// Key paths are separated by "\"; empty parts are ignored, so "Software\Brontal"
// and "Software\Brontal\" name one key. Key and value names compare without regard
// to case (Unicode simple case folding); the stored name keeps the case it was
// created with. Sub-keys enumerate in name order, values in creation order.
//
// Hive files: $XDG_CONFIG_HOME/brontal/user.hive, and machine.hive in
// /var/lib/brontal/ for root, beside the user hive for everybody else.
// BRONTAL_HIVE_DIR, when set, is the folder of both (tests).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RegistryKeyObject;
using HKEY = RegistryKeyObject*;

// Predefined roots. File types (the classes root) are not kept in a hive: they
// belong to the shell layer's MIME associations, so every call on that root fails.
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;
extern const HKEY HKEY_CLASSES_ROOT;

enum RegistryValueType : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
  REG_QWORD = 11,
};

// Results of the Reg* calls.
enum RegistryResult : long {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_INVALID_HANDLE = 6,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_BADDB = 1009,             // the hive file is not a readable hive
  ERROR_REGISTRY_IO_FAILED = 1016,
  ERROR_KEY_DELETED = 1018,       // the key behind an open handle was deleted
  ERROR_KEY_HAS_CHILDREN = 1020,
};

// Opens or creates `subKey` (with every missing key above it) below `parent`.
// `created` tells whether the key is new.
long RegCreateKey(HKEY parent, std::string_view subKey, HKEY* result, bool* created = nullptr);
// Opens an existing key; an empty `subKey` opens `parent` once more.
long RegOpenKey(HKEY parent, std::string_view subKey, HKEY* result);
// Closing a predefined root does nothing.
long RegCloseKey(HKEY key);

long RegSetValue(HKEY key, std::string_view name, uint32_t type, const void* data, size_t size);
long RegQueryValue(HKEY key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data);
long RegDeleteValue(HKEY key, std::string_view name);

// Deletes a key without sub-keys (ERROR_KEY_HAS_CHILDREN otherwise).
long RegDeleteKey(HKEY parent, std::string_view subKey);
// Deletes a key with everything below it; an empty `subKey` empties `parent` and keeps it.
long RegDeleteTree(HKEY parent, std::string_view subKey);

long RegEnumKey(HKEY key, uint32_t index, std::string* name);
long RegEnumValue(HKEY key, uint32_t index, std::string* name, uint32_t* type = nullptr,
                  std::vector<uint8_t>* data = nullptr);

// Typed helpers. Strings are stored as their UTF-8 bytes without a terminator;
// reading drops any terminating zeros a writer counted.
long RegSetString(HKEY key, std::string_view name, std::string_view text, uint32_t type = REG_SZ);
long RegSetDword(HKEY key, std::string_view name, uint32_t value);
long RegSetMultiString(HKEY key, std::string_view name, const std::vector<std::string>& texts);
// Each getter fails with ERROR_INVALID_PARAMETER when the value has another type.
long RegGetString(HKEY key, std::string_view name, std::string* text);
long RegGetDword(HKEY key, std::string_view name, uint32_t* value);
long RegGetMultiString(HKEY key, std::string_view name, std::vector<std::string>* texts);

namespace registry {

// The folder of the hive behind a root ($XDG_CONFIG_HOME/brontal/, ...).
std::string HiveFolder(HKEY root);
std::string HiveFile(HKEY root);
// Closes the process's connections to hives no open key uses. Tests call it when
// they remove a hive folder.
void ReleaseIdleHives();

// Whether two key or value names are one name.
bool SameName(std::string_view a, std::string_view b);
// The parts of a key path, without empty parts.
std::vector<std::string_view> SplitKeyPath(std::string_view path);

}  // namespace registry
