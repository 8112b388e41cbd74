/*
 * Judges what the archive-name and unzip-folder pages hold and proposes names. ArchiveNameChecker
 * classifies the typed path, lists an existing file once per distinct path and examines the
 * nearest existing folder for a new one. It hands all three to CheckArchiveName, which returns a
 * PageStatus of text, picture and acceptance. Helpers propose an unused archive name, create the
 * archive's folder and add the extension of the chosen ZIP-family kind.
 */
#include "WizardPageChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ArchiveKinds.h"
#include "ArchiveRecords.h"
#include "FileFacts.h"
#include "PathTexts.h"
#include "StringTable.h"
#include "XdgFolders.h"

namespace fs = std::filesystem;

namespace {

// The text is formatted with the single argument; callers needing more arguments overwrite
// status.text afterwards.
PageStatus CheckStatus(int textId, const std::string& argument, int picture, bool accepted,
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

ArchiveFolder ExamineArchiveFolder(const std::string& archivePath) {
  ArchiveFolder result;
  fs::path folder = fs::path(archivePath).parent_path();
  if (folder.empty()) folder = ".";
  result.folder = folder.string();
  // The nearest part of the folder's path that exists decides.
  std::error_code ec;
  fs::path existing = fs::absolute(folder, ec);
  if (ec) existing = folder;
  struct stat st {};
  // Walks up from the absolute folder until stat succeeds: for /home/u/new/sub/a.zip with only
  // /home/u present, the result is kWillBeCreated with /home/u as blocking.
  while (::stat(existing.c_str(), &st) != 0) {
    // Any error other than a missing part, or running out of parents at the root, makes the folder
    // unwritable.
    if ((errno != ENOENT && errno != ENOTDIR) || existing.parent_path() == existing) {
      result.kind = ArchiveFolder::kNotWritable;
      result.blocking = existing.string();
      return result;
    }
    existing = existing.parent_path();
    result.kind = ArchiveFolder::kWillBeCreated;
  }
  result.blocking = existing.string();
  // An existing part that is a file gives kNotAFolder; a directory without write and search
  // permission gives kNotWritable.
  if (!S_ISDIR(st.st_mode)) result.kind = ArchiveFolder::kNotAFolder;
  else if (::access(existing.c_str(), W_OK | X_OK) != 0) result.kind = ArchiveFolder::kNotWritable;
  return result;
}

PageStatus CheckArchiveName(const std::string& text, ArchiveNameMode mode, int pathKind,
                            const ArchiveListing& listing, const ArchiveFolder& folder) {
  const bool extractMode = mode == ArchiveNameMode::kExtract;
  const std::string name = path_text::GetFileNamePart(text);
  // An existing file is judged by its listing: accepted with its entry count, otherwise refused
  // with 153 when the listing failed or 154 when it found nothing.
  if (!text.empty() && pathKind == PATH_FILE) {
    if (listing.count > 0) {
      PageStatus status = CheckStatus(122, name, STATUS_ACCEPTED, true);
      status.text = FormatString(122, name, listing.count);
      // Text 646 is added when creating chose a file that already holds entries.
      if (mode == ArchiveNameMode::kCreate) status.text += "\n" + LoadString(646);
      return status;
    }
    return CheckStatus(listing.result != 0 ? 153 : 154, name, STATUS_REFUSED, false);
  }
  if (!text.empty()) {
    if (extractMode) return CheckStatus(120, name, STATUS_REFUSED, false, true);
    if (pathKind == PATH_FOLDER || pathKind == PATH_DRIVE_ROOT)
      return CheckStatus(640, WithoutTrailingSlash(text), STATUS_REFUSED, false, true);
    // The archive is written as ZIP whatever the name says: x.tar.gz would lie.
    const ArchiveTypeRow* kind = FindArchiveTypeByExtension(path_text::GetFileExtension(text));
    // The extension must belong to a kind the ZIP adapter writes; no kind or another kind is
    // refused.
    if (kind == nullptr || !kind->zipAdapter) return CheckStatus(645, name, STATUS_REFUSED, false, true);
    switch (folder.kind) {
      case ArchiveFolder::kExists: break;
      case ArchiveFolder::kWillBeCreated: {
        PageStatus status = CheckStatus(160, name, STATUS_INFORMATION, true);
        status.text += "\n" + FormatString(641, folder.folder);
        return status;
      }
      case ArchiveFolder::kNotAFolder: {
        PageStatus status = CheckStatus(642, name, STATUS_REFUSED, false, true);
        status.text = FormatString(642, name, folder.blocking);
        return status;
      }
      case ArchiveFolder::kNotWritable: {
        PageStatus status = CheckStatus(643, name, STATUS_REFUSED, false, true);
        status.text = FormatString(643, name, folder.blocking);
        return status;
      }
    }
    return CheckStatus(160, name, STATUS_INFORMATION, true);
  }
  // An empty text is refused for extraction; other modes get information text 152, still not
  // accepted.
  if (extractMode) return CheckStatus(155, name, STATUS_REFUSED, false, true);
  return CheckStatus(152, name, STATUS_INFORMATION, false);
}

std::string WithoutNewZipOffer(std::string text) {
  for (const auto& [offer, alone] : {std::pair<std::string, std::string>{"Browse or New ZIP to select or create", "Browse to select"},
                                     {"Browse or New ZIP", "Browse"}})
    for (size_t at; (at = text.find(offer)) != std::string::npos;) text.replace(at, offer.size(), alone);
  return text;
}

PageStatus ArchiveNameChecker::Check(const std::string& text, ArchiveNameMode mode) {
  const int kind = text.empty() ? PATH_NOT_FOUND : file_facts::ClassifyPath(text);
  // The listing is cached and redone only when an existing file's path differs from the last one
  // listed.
  if (kind == PATH_FILE && text != listedPath_) {
    listedPath_ = text;
    listing_ = lister_ ? lister_(text) : ArchiveListing{1, 0};
  }
  // The folder is examined only for a non-empty path that does not exist; other cases get a
  // default ArchiveFolder.
  const ArchiveFolder folder =
      text.empty() || kind != PATH_NOT_FOUND ? ArchiveFolder{} : ExamineArchiveFolder(text);
  return CheckArchiveName(text, mode, kind, kind == PATH_FILE ? listing_ : ArchiveListing{}, folder);
}

PageStatus CheckUnzipFolder(const std::string& text, int pathKind) {
  const std::string shown = WithoutTrailingSlash(text);
  std::string last = path_text::GetFileNamePart(shown);
  if (last.empty()) last = shown;
  if (text.empty()) return CheckStatus(162, last, STATUS_REFUSED, false);
  if (pathKind == PATH_FOLDER || pathKind == PATH_DRIVE_ROOT)
    return CheckStatus(127, last, STATUS_ACCEPTED, true);
  return CheckStatus(161, last, STATUS_INFORMATION, true);
}

std::string ProposedArchiveName(const std::string& folder, const std::string& documentsFolder) {
  const std::string path = WithoutTrailingSlash(folder);
  // No proposal for an empty folder or the root, which has no name to use.
  if (path.empty() || path == "/") return std::string();
  const std::string name = path.substr(path.rfind('/') + 1);
  if (name.empty()) return std::string();
  std::string base = WithoutTrailingSlash(documentsFolder);
  if (base != "/") base += '/';
  std::string proposal = base + name + ".ZIP";
  std::error_code ec;
  // Counts up from 2 while the candidate exists: with photos.ZIP taken, the next is "photos
  // 2.ZIP", then "photos 3.ZIP"; symlink_status makes a dangling link count as taken.
  for (int number = 2; fs::exists(fs::symlink_status(proposal, ec)); ++number)
    proposal = base + name + " " + std::to_string(number) + ".ZIP";
  return proposal;
}

std::string ProposalFolder() {
  const std::string documents = shell::UserDirectory("DOCUMENTS");
  std::error_code ec;
  return fs::is_directory(documents, ec) ? documents : shell::HomeFolder();
}

bool CreateArchiveFolder(const std::string& archivePath, std::string* reason) {
  const fs::path folder = fs::path(archivePath).parent_path();
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  if (!ec && fs::is_directory(folder, ec)) return true;
  // Without an error code the path was made but is not a directory, reported with the ENOTDIR
  // message.
  if (reason) *reason = FormatString(644, folder.string(), ec ? ec.message() : std::string(std::strerror(ENOTDIR)));
  return false;
}

std::vector<const ArchiveTypeRow*> NewZipKinds() {
  return ArchiveKindsWhere([](const ArchiveTypeRow& row) { return row.zipAdapter; });
}

std::string NewZipFilter() { return ArchiveFilterText(NewZipKinds()); }

std::string WithNewZipExtension(const std::string& name, int filterIndex) {
  const auto kinds = NewZipKinds();
  // filterIndex counts from 1 over NewZipKinds; 0 or an index past the end falls back to the ZIP
  // row.
  const ArchiveTypeRow* kind = filterIndex >= 1 && filterIndex <= static_cast<int>(kinds.size())
                                   ? kinds[filterIndex - 1]
                                   : FindArchiveTypeByCode(ARCHIVE_ZIP);
  std::string extension = kind->extension;
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The extension is compared without regard to case, so a name already ending in it is kept; an
  // empty name stays empty.
  return name.empty() || EndsWithNoCase(name, extension) ? name : name + extension;
}

std::string DefaultUnzipFolder(const std::string& desktopFolder, const std::string& archivePath) {
  std::string folder = desktopFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // The desktop folder gets a trailing slash if missing, then a subfolder named by the archive's
  // file-name part, ending in "/"; an empty desktop gives a relative path.
  return folder + path_text::GetFileNamePart(archivePath, false) + "/";
}
