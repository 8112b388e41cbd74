/*
 * Wraps registry calls around one remembered current key. Create and Open set it, WriteString and
 * WriteDword write into it, and ownsKey_ decides whether CloseOwnedKey or the destructor closes
 * it. ReadString, ReadDefaultValue and WriteGlobalRegistryString open and close their own handles
 * and leave the current key alone. CollectSubKeys and DeleteKeyTree together remove sub-key trees
 * without shifting the enumeration.
 */
#include "RegistryKey.h"

#include "MimeAssociations.h"
#include "PathTexts.h"

namespace {

// CollectSubKeys gives up after this many indices, as a guard against a hive that
// keeps growing while it is listed.
constexpr uint32_t kMaxSubKeyIndices = 0x20000;

int Ok(long result) { return result == ERROR_SUCCESS ? 1 : 0; }

}  // namespace

CRegistryKey::~CRegistryKey() { CloseOwnedKey(); }

// A key that is not owned is only forgotten, not closed, since its handle went to the caller of
// Open.
void CRegistryKey::CloseOwnedKey() {
  if (ownsKey_ && key_) RegCloseKey(key_);
  key_ = nullptr;
  ownsKey_ = false;
}

int CRegistryKey::Create(HKEY root, std::string_view subKey, int close) {
  CloseOwnedKey();
  HKEY created = nullptr;
  if (RegCreateKey(root, subKey, &created) != ERROR_SUCCESS) return 0;
  // With close set, the new handle is closed at once and the current key stays null, as
  // CloseOwnedKey left it.
  if (close) return Ok(RegCloseKey(created));
  key_ = created;
  ownsKey_ = true;
  return 1;
}

int CRegistryKey::Open(HKEY root, std::string_view subKey, HKEY* handle, int mode) {
  if (!handle) return 0;
  if (mode == 1) {
    // Forgetting the current key when it is the one being closed keeps the destructor from closing
    // it twice. The raw registry result is returned, so success is 0 here.
    if (*handle == key_) {
      key_ = nullptr;
      ownsKey_ = false;
    }
    return static_cast<int>(RegCloseKey(*handle));
  }
  if (mode != 0) return 0;
  CloseOwnedKey();
  if (RegOpenKey(root, subKey, handle) != ERROR_SUCCESS) return 0;
  // ownsKey_ stays false, so the caller closes this handle.
  key_ = *handle;
  return 1;
}

int CRegistryKey::WriteString(std::string_view valueName, std::string_view text, int close) {
  const HKEY key = TakeCurrentKey(close);
  return key ? WriteStringToKey(key, valueName, text, close) : 0;
}

int CRegistryKey::WriteDword(std::string_view valueName, uint32_t value, int close) {
  const HKEY key = TakeCurrentKey(close);
  return key ? WriteDwordToKey(key, valueName, value, close) : 0;
}

HKEY CRegistryKey::TakeCurrentKey(int close) {
  const HKEY key = key_;
  if (close) {
    // The write closes it; it no longer is the current key.
    key_ = nullptr;
    ownsKey_ = false;
  }
  return key;
}

int CRegistryKey::WriteStringToKey(HKEY key, std::string_view valueName, std::string_view text,
                                   int close) {
  if (!key) return 0;
  if (RegSetString(key, valueName, text) != ERROR_SUCCESS) return 0;
  return close ? Ok(RegCloseKey(key)) : 1;
}

int CRegistryKey::WriteDwordToKey(HKEY key, std::string_view valueName, uint32_t value,
                                  int close) {
  if (!key) return 0;
  if (RegSetDword(key, valueName, value) != ERROR_SUCCESS) return 0;
  return close ? Ok(RegCloseKey(key)) : 1;
}

int CRegistryKey::CreateAndWriteString(HKEY root, std::string_view subKey,
                                       std::string_view valueName, std::string_view text) {
  if (subKey.empty()) return 0;
  const std::string path = path_text::StripQuotes(subKey);
  const std::string name = valueName.empty() ? std::string() : path_text::StripQuotes(valueName);
  const std::string value = text.empty() ? std::string() : path_text::StripQuotes(text);
  // The created key stays current and owned. An empty text creates only the key, and an empty
  // value name writes the unnamed value.
  if (!Create(root, path, 0)) return 0;
  if (!value.empty() && !WriteString(name, value, 0)) return 0;
  return 1;
}

int CRegistryKey::DeleteValue(HKEY root, std::string_view subKey, std::string_view valueName) {
  if (subKey.empty() || valueName.empty()) return 0;
  HKEY opened = nullptr;
  if (!Open(root, subKey, &opened, 0)) return 0;
  ownsKey_ = true;  // nobody else holds this handle
  return Ok(RegDeleteValue(opened, valueName));
}

int CRegistryKey::DeleteKeyTree(const void* application, HKEY passThrough, HKEY parent,
                                std::string_view keyName, int mode) {
  if (mode != 1) return Ok(RegDeleteKey(parent, keyName));
  std::vector<SubKeyRecord> records;
  int count = 0;
  // Sub-keys named keyName are emptied while listed and then deleted from the parent one by one;
  // when nothing matches, CollectSubKeys gives 0 and so does this call.
  if (!CollectSubKeys(application, passThrough, parent, keyName, &records, &count, 1)) return 0;
  int result = 1;
  for (const SubKeyRecord& record : records) {
    if (RegDeleteKey(parent, record.name) != ERROR_SUCCESS) result = 0;
  }
  return result;
}

int CRegistryKey::CollectSubKeys(const void* /*application*/, HKEY /*passThrough*/, HKEY parent,
                                 std::string_view filter, std::vector<SubKeyRecord>* records,
                                 int* count, int deleteFlag) {
  if (!records) return 0;
  uint32_t index = 0;
  std::string name;
  // Listing stops at the first index the registry cannot enumerate.
  for (; index <= kMaxSubKeyIndices; ++index) {
    if (!EnumSubKeyName(index, parent, &name)) break;
    if (!filter.empty() && !registry::SameName(name, filter)) continue;
    SubKeyRecord record{name, {}};
    HKEY sub = nullptr;
    // A sub-key that cannot be opened is still listed, with an empty default value.
    if (RegOpenKey(parent, name, &sub) == ERROR_SUCCESS) {
      RegGetString(sub, "", &record.defaultValue);
      // Emptied now, deleted by the caller once the listing is done, so deleting
      // never shifts the indices being listed.
      if (deleteFlag == 1) RegDeleteTree(sub, "");
      RegCloseKey(sub);
    }
    records->push_back(std::move(record));
  }
  // The failing index counts too: three sub-keys try indices 0 to 3, so count is 4.
  if (count) *count = static_cast<int>(index) + 1;
  return records->empty() ? 0 : 1;
}

int CRegistryKey::EnumSubKeyName(uint32_t index, HKEY key, std::string* name) {
  if (!key || !name) return 0;
  return Ok(RegEnumKey(key, index, name));
}

std::string CRegistryKey::ReadString(HKEY root, std::string_view subKey,
                                     std::string_view valueName, int /*type*/) {
  HKEY key = nullptr;
  if (RegOpenKey(root, subKey, &key) != ERROR_SUCCESS) return {};
  std::string text;
  if (RegGetString(key, valueName, &text) != ERROR_SUCCESS) text.clear();
  RegCloseKey(key);
  return text;
}

int CRegistryKey::ReadDefaultValue(HKEY key, std::string_view subKey, std::string* out,
                                   int close) {
  if (!key || !out) return 0;
  HKEY sub = nullptr;
  if (RegOpenKey(key, subKey, &sub) != ERROR_SUCCESS) return 0;
  const long result = RegGetString(sub, "", out);
  RegCloseKey(sub);
  if (result != ERROR_SUCCESS) return 0;
  // On a failed read `key` stays open whatever `close` says.
  if (close) RegCloseKey(key);
  return 1;
}

int CRegistryKey::WriteGlobalRegistryString(HKEY root, std::string_view subKey,
                                            std::string_view valueName, std::string_view text) {
  HKEY key = nullptr;
  if (RegCreateKey(root, subKey, &key) != ERROR_SUCCESS) return 0;
  std::string counted(text);
  // The counted zero makes the stored size one more than the text, so "abc" is stored as 4 bytes.
  counted += '\0';
  const long result = RegSetValue(key, valueName, REG_SZ, counted.data(), counted.size());
  RegCloseKey(key);
  return Ok(result);
}

int CRegistryKey::FindAssociatedProgram(std::string_view path, std::string* program) {
  if (path.empty() || !program) return 0;
  std::string found = shell::FindAssociatedProgram(path);
  // *program is left unchanged when no program is found.
  if (found.empty()) return 0;
  *program = std::move(found);
  return 1;
}

std::string CRegistryKey::GetRegisteredOrganization() {
  // A separate reader leaves the caller's current key untouched; ReadString opens and closes its
  // own handle.
  CRegistryKey reader;
  return reader.ReadString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                           "RegisteredOrganization");
}

std::string CRegistryKey::GetDefaultDomainName() {
  CRegistryKey reader;
  return reader.ReadString(HKEY_LOCAL_MACHINE,
                           "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                           "AltDefaultDomainName");
}
