// What the archive-name and unzip-folder pages say about the text in their
// boxes, without a window: the status line, its picture and whether Next may go
// on; and the names those pages propose.
#pragma once

#include <functional>
#include <string>

// The status pictures.
enum WizardStatusPicture : int {
  STATUS_ACCEPTED = 186,
  STATUS_REFUSED = 189,
  STATUS_INFORMATION = 192,
};

struct PageStatus {
  int textId = 0;
  std::string text;
  int picture = STATUS_INFORMATION;
  bool bold = false;
  bool accepted = false;
};

// What listing an existing file as an archive gave.
struct ArchiveListing {
  int result = 0;
  unsigned count = 0;
};

// The archive check of a text, given the kind of the path (ClassifyPath) and,
// for an existing file, its listing.
PageStatus CheckArchiveName(const std::string& text, bool extractMode, int pathKind,
                            const ArchiveListing& listing);

// The archive check as the page runs it: an existing file is listed once per
// path (compared exactly); checking it again reuses that listing.
class ArchiveNameChecker {
 public:
  using Lister = std::function<ArchiveListing(const std::string& path)>;
  explicit ArchiveNameChecker(Lister lister) : lister_(std::move(lister)) {}

  PageStatus Check(const std::string& text, bool extractMode);
  unsigned lastCount() const { return listing_.count; }

 private:
  Lister lister_;
  std::string listedPath_;
  ArchiveListing listing_;
};

// The unzip-folder check of a text, given the kind of the path.
PageStatus CheckUnzipFolder(const std::string& text, int pathKind);

// The name create mode proposes for items chosen in `folder`: the folder's own
// path with ".ZIP"; nothing for the root, which has no name to give.
std::string ProposedArchiveName(const std::string& folder);

// The New ZIP dialog offers only what the wizard writes.
inline constexpr char kNewZipFilter[] = "ZIP Files (*.zip)|*.zip|JAR Files (*.jar)|*.jar||";
// `name` with the extension of the chosen filter (1 ZIP, 2 JAR) unless it ends
// with it already (in any case).
std::string WithNewZipExtension(const std::string& name, int filterIndex);

// Where an archive is unzipped when no folder is picked: a folder named after
// the archive (without its extension) on the desktop, with a trailing "/".
std::string DefaultUnzipFolder(const std::string& desktopFolder, const std::string& archivePath);
