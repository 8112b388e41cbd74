#include "WizardPageChecks.h"

#include <cctype>

#include "AppUtilities.h"
#include "StringTable.h"

namespace {

PageStatus Status(int textId, const std::string& argument, int picture, bool accepted,
                  bool bold = false) {
  PageStatus status;
  status.textId = textId;
  status.text = FormatString(textId, argument);
  status.picture = picture;
  status.accepted = accepted;
  status.bold = bold;
  return status;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[text.size() - end.size() + i])) !=
        std::toupper(static_cast<unsigned char>(end[i])))
      return false;
  return true;
}

}  // namespace

PageStatus CheckArchiveName(const std::string& text, bool extractMode, int pathKind,
                            const ArchiveListing& listing) {
  CAppUtilities utilities;
  const std::string name = utilities.GetFileNamePart(text);
  if (!text.empty() && pathKind == PATH_FILE) {
    if (listing.count > 0) {
      PageStatus status = Status(122, name, STATUS_ACCEPTED, true);
      status.text = FormatString(122, name, listing.count);
      return status;
    }
    return Status(listing.result != 0 ? 153 : 154, name, STATUS_REFUSED, false);
  }
  if (!text.empty()) {
    if (extractMode) return Status(120, name, STATUS_REFUSED, false, true);
    return Status(160, name, STATUS_INFORMATION, true);
  }
  if (extractMode) return Status(155, name, STATUS_REFUSED, false, true);
  return Status(152, name, STATUS_INFORMATION, false);
}

PageStatus ArchiveNameChecker::Check(const std::string& text, bool extractMode) {
  const int kind = text.empty() ? PATH_NOT_FOUND : CAppUtilities().ClassifyPath(text);
  if (kind == PATH_FILE && text != listedPath_) {
    listedPath_ = text;
    listing_ = lister_ ? lister_(text) : ArchiveListing{1, 0};
  }
  return CheckArchiveName(text, extractMode, kind, kind == PATH_FILE ? listing_ : ArchiveListing{});
}

PageStatus CheckUnzipFolder(const std::string& text, int pathKind) {
  const std::string shown = WithoutTrailingSlash(text);
  std::string last = CAppUtilities().GetFileNamePart(shown);
  if (last.empty()) last = shown;
  if (text.empty()) return Status(162, last, STATUS_REFUSED, false);
  if (pathKind == PATH_FOLDER || pathKind == PATH_DRIVE_ROOT)
    return Status(127, last, STATUS_ACCEPTED, true);
  return Status(161, last, STATUS_INFORMATION, true);
}

std::string ProposedArchiveName(const std::string& folder) {
  const std::string path = WithoutTrailingSlash(folder);
  if (path.empty() || path == "/") return std::string();
  return path + ".ZIP";
}

std::string WithNewZipExtension(const std::string& name, int filterIndex) {
  const std::string extension = filterIndex == 2 ? ".JAR" : ".ZIP";
  return name.empty() || EndsWithNoCase(name, extension) ? name : name + extension;
}

std::string DefaultUnzipFolder(const std::string& desktopFolder, const std::string& archivePath) {
  std::string folder = desktopFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + CAppUtilities().GetFileNamePart(archivePath, false) + "/";
}
