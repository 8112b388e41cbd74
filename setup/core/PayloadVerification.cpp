/*
 * Checks, before anything is installed, whether the setup program really carries its payload.
 * IsBareProgram compares the file's size with where its ELF image ends. VerifyPayload opens the
 * appended archive and looks up each required name. It then reads every non-folder entry through,
 * so that CloseFile checks its size and CRC-32. The first problem found becomes a PayloadDamage
 * with the entry and a text for the user.
 */
#include "PayloadVerification.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "InstallOperations.h"
#include "PayloadArchive.h"

namespace {

PayloadDamage Damage(std::string entry, std::string text) { return {true, std::move(entry), std::move(text)}; }

}  // namespace

bool IsBareProgram(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header {};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
  // A file that cannot be read, is not ELF or is 32-bit ELF counts as not bare.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
  // The image ends with its section headers or, without them, its program headers.
  const uint64_t sections = header.e_shoff + uint64_t{header.e_shnum} * header.e_shentsize;
  const uint64_t segments = header.e_phoff + uint64_t{header.e_phnum} * header.e_phentsize;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  // With e_shoff 10000, 30 section headers of 64 bytes and the program headers ending earlier, the
  // image ends at 11920. A file of 11920 bytes has nothing appended, while one of 12000 bytes has.
  return size <= std::max(sections, segments);
}

const std::vector<std::string>& RequiredPayloadEntries() {
  static const std::vector<std::string> kEntries = {
      install_names::kExplorer,           install_names::kWizard, install_names::kSearchZips,
      "BrontalInPlace",                   install_names::kContextMenuLauncher,
      "libBrontalExplorerEngine.so",      "BrontalExplorerLicense.txt"};
  return kEntries;
}

PayloadDamage VerifyPayload(const std::string& payloadPath, const std::string& shownName,
                            const std::vector<std::string>& required) {
  CPayloadArchive archive;
  archive.SetShownName(shownName);
  if (archive.Open(payloadPath) != 0) return Damage({}, archive.LastErrorText());
  // Names are looked up exactly as stored; the first one missing is reported.
  for (const std::string& name : required)
    if (archive.FindFileIndex(name) < 0) return Damage(name, name + ": missing from the setup data.");
  std::vector<char> buffer(65536);
  for (int i = 0; i < archive.GetCount(); ++i) {
    if (archive.IsFileDirectory(i)) continue;
    CEntryHeader header;
    archive.GetFileInfo(header, i);
    if (archive.OpenFile(i) != 0) return Damage(header.fileName, archive.LastErrorText());
    // A short read means the entry's end or a failure, and CloseFile tells which. An entry of
    // exactly 65536 bytes takes one more call, which returns 0.
    while (archive.ReadFile(buffer.data(), buffer.size()) == buffer.size()) {
    }
    if (archive.CloseFile() != 1) return Damage(header.fileName, archive.LastErrorText());
  }
  return {};
}
