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

// Whether a new archive can be written where a name puts it: its folder is
// there, will be made when the job starts, or cannot be (`blocking` names the
// path in the way).
struct ArchiveFolder {
  enum Kind { kExists, kWillBeCreated, kNotAFolder, kNotWritable };
  Kind kind = kExists;
  std::string folder;    // the archive's folder
  std::string blocking;  // the nearest existing path on the way to it
};
ArchiveFolder ExamineArchiveFolder(const std::string& archivePath);

// The archive check of a text, given the kind of the path (ClassifyPath), for
// an existing file its listing, and for a new one where it would go.
// Create mode says that an existing archive will be replaced; a new archive's
// name must be one the zip adapter writes (.zip, .jar).
enum class ArchiveNameMode { kCreate, kAdd, kExtract };
PageStatus CheckArchiveName(const std::string& text, ArchiveNameMode mode, int pathKind,
                            const ArchiveListing& listing, const ArchiveFolder& folder = {});

// The archive check as the page runs it: an existing file is listed once per
// path (compared exactly); checking it again reuses that listing.
class ArchiveNameChecker {
 public:
  using Lister = std::function<ArchiveListing(const std::string& path)>;
  explicit ArchiveNameChecker(Lister lister) : lister_(std::move(lister)) {}

  PageStatus Check(const std::string& text, ArchiveNameMode mode);
  unsigned lastCount() const { return listing_.count; }

 private:
  Lister lister_;
  std::string listedPath_;
  ArchiveListing listing_;
};

// A status text for a page that offers no New ZIP button: it names Browse alone.
std::string WithoutNewZipOffer(std::string text);

// The unzip-folder check of a text, given the kind of the path.
PageStatus CheckUnzipFolder(const std::string& text, int pathKind);

// The name create mode proposes for items chosen in `folder`: the folder's name
// with ".ZIP" inside `documentsFolder`, numbered (" 2", " 3", ...) past names
// that are taken, so a proposal never replaces a file; nothing for the root,
// which has no name to give.
std::string ProposedArchiveName(const std::string& folder, const std::string& documentsFolder);
// Where proposals go: the user's documents folder, else the home folder.
std::string ProposalFolder();

// Makes the missing folders of the archive's folder; false with the reason.
bool CreateArchiveFolder(const std::string& archivePath, std::string* reason);

// The New ZIP dialog offers only what the wizard writes: the zip adapter's kinds.
std::string NewZipFilter();
// `name` with the extension (in capitals) of the chosen filter's kind, ZIP
// outside the filter, unless it ends with it already (in any case).
std::string WithNewZipExtension(const std::string& name, int filterIndex);

// Where an archive is unzipped when no folder is picked: a folder named after
// the archive (without its extension) on the desktop, with a trailing "/".
std::string DefaultUnzipFolder(const std::string& desktopFolder, const std::string& archivePath);
