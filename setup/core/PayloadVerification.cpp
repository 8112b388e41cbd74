#include "PayloadVerification.h"

#include <vector>

#include "InstallOperations.h"
#include "PayloadArchive.h"

namespace {

PayloadDamage Damage(std::string entry, std::string text) { return {true, std::move(entry), std::move(text)}; }

}  // namespace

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
  for (const std::string& name : required)
    if (archive.FindFileIndex(name) < 0) return Damage(name, name + ": missing from the setup data.");
  std::vector<char> buffer(65536);
  for (int i = 0; i < archive.GetCount(); ++i) {
    if (archive.IsFileDirectory(i)) continue;
    CEntryHeader header;
    archive.GetFileInfo(header, i);
    if (archive.OpenFile(i) != 0) return Damage(header.fileName, archive.LastErrorText());
    while (archive.ReadFile(buffer.data(), buffer.size()) == buffer.size()) {
    }
    if (archive.CloseFile() != 1) return Damage(header.fileName, archive.LastErrorText());
  }
  return {};
}
