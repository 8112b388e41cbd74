// Whether the setup program carries its whole payload undamaged, checked before
// the wizard shows its first page: the archive's directory read, every part the
// installation needs listed in it, and every entry's data read through with its
// size and CRC-32 checked. Nothing is written.
#pragma once

#include <string>
#include <vector>

struct PayloadDamage {
  bool damaged = false;
  std::string entry;  // the damaged or missing part; empty when the archive itself is
  std::string text;   // what is wrong, for the user
};

// The parts every installation needs.
const std::vector<std::string>& RequiredPayloadEntries();

// Whether `path` is a program with nothing behind its image: the setup program
// alone, as a build makes it, before its payload is appended.
bool IsBareProgram(const std::string& path);

// `shownName` is how texts name the installer.
PayloadDamage VerifyPayload(const std::string& payloadPath, const std::string& shownName,
                            const std::vector<std::string>& required = RequiredPayloadEntries());
