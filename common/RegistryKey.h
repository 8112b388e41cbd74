// The registry helper of the suite: an object that remembers the key it
// last created or opened and writes values into it. Results are 1 for success
// and 0 for failure unless said otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Registry.h"

// One sub-key as CollectSubKeys lists it.
struct SubKeyRecord {
  std::string name;
  std::string defaultValue;  // the sub-key's unnamed value
};

class CRegistryKey {
 public:
  CRegistryKey() = default;
  // Closes the key Create left open; a key opened with Open belongs to its caller.
  ~CRegistryKey();

  // Opens or creates root\subKey as the current key; `close` closes it again.
  int Create(HKEY root, std::string_view subKey, int close);
  // Mode 0 opens root\subKey into *handle and makes it the current key; mode 1
  // closes *handle and returns the registry's result (0 when closed).
  int Open(HKEY root, std::string_view subKey, HKEY* handle, int mode);
  HKEY GetKey() const { return key_; }

  int WriteString(std::string_view valueName, std::string_view text, int close);
  int WriteDword(std::string_view valueName, uint32_t value, int close);
  int WriteStringToKey(HKEY key, std::string_view valueName, std::string_view text, int close);
  int WriteDwordToKey(HKEY key, std::string_view valueName, uint32_t value, int close);
  // Unquotes the three texts, creates the key (left open as the current key) and
  // writes the text when it is not empty.
  int CreateAndWriteString(HKEY root, std::string_view subKey, std::string_view valueName,
                           std::string_view text);
  int DeleteValue(HKEY root, std::string_view subKey, std::string_view valueName);

  // Mode 1 deletes parent\keyName with everything below it (every sub-key of the
  // parent for an empty name); other modes delete a key without sub-keys. 1 only
  // when everything asked for was deleted. The application and pass-through
  // arguments are kept for callers and not used.
  int DeleteKeyTree(const void* application, HKEY passThrough, HKEY parent,
                    std::string_view keyName, int mode);
  // Lists the parent's sub-keys named `filter` (all for an empty filter) with
  // their unnamed values; with `deleteFlag` 1 empties each listed sub-key. `count`
  // receives the number of indices tried. 1 when anything was listed.
  int CollectSubKeys(const void* application, HKEY passThrough, HKEY parent,
                     std::string_view filter, std::vector<SubKeyRecord>* records, int* count,
                     int deleteFlag);
  int EnumSubKeyName(uint32_t index, HKEY key, std::string* name);

  // The text of root\subKey's value (an empty name is the unnamed value); empty
  // when anything fails. `type` has no effect.
  std::string ReadString(HKEY root, std::string_view subKey, std::string_view valueName,
                         int type = -1);
  // The unnamed value of key\subKey; `close` closes `key` after a successful read.
  int ReadDefaultValue(HKEY key, std::string_view subKey, std::string* out, int close);

  // Writes a text value with its terminating zero counted, for readers that
  // expect one.
  int WriteGlobalRegistryString(HKEY root, std::string_view subKey, std::string_view valueName,
                                std::string_view text);
  // The program that opens files like `path`, from the desktop's MIME
  // associations. 1 when one is known.
  int FindAssociatedProgram(std::string_view path, std::string* program);
  std::string GetRegisteredOrganization();
  std::string GetDefaultDomainName();

 private:
  void CloseOwnedKey();
  // The current key for a write; with `close` it stops being the current one.
  HKEY TakeCurrentKey(int close);

  HKEY key_ = nullptr;
  bool ownsKey_ = false;
};
