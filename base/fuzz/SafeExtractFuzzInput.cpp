#include "SafeExtractFuzzInput.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "ResultCodes.h"
#include "SafeExtract.h"

namespace fs = std::filesystem;

namespace {

// The input's bytes in order; zeros once it runs out.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> data) : data_(data) {}
  bool more() const { return at_ < data_.size(); }
  uint8_t Next() { return at_ < data_.size() ? data_[at_++] : 0; }
  // A length byte, then that many bytes (any at all, NULs too).
  std::string Text() {
    const size_t n = std::min<size_t>(Next(), data_.size() - at_);
    std::string text(reinterpret_cast<const char*>(data_.data() + at_), n);
    at_ += n;
    return text;
  }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "safe extraction fault: %s\n", what.c_str());
  std::abort();
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string LinkText(int destFd, const std::string& path) {
  char text[4096];
  const ssize_t n = readlinkat(destFd, path.c_str(), text, sizeof text);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// Every link below `relative` must lead somewhere beneath the destination, as
// the kernel resolves it from the destination's handle (links it meets on the
// way included). `trap` is the user's own link, which may lead anywhere.
void CheckLinks(int destFd, const std::string& relative, const std::string& trap) {
  const int fd = relative.empty() ? dup(destFd)
                                  : openat(destFd, relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) Fault("a folder it made cannot be opened: " + relative);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) Fault("a folder it made cannot be read: " + relative);
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat st;
    if (fstatat(destFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CheckLinks(destFd, path, trap);
    } else if (S_ISLNK(st.st_mode) && (path != trap || LinkText(destFd, path) != "../victim")) {
      open_how how{};
      how.flags = O_PATH;
      how.resolve = RESOLVE_BENEATH;
      const long leads = syscall(SYS_openat2, destFd, path.c_str(), &how, sizeof how);
      if (leads >= 0) close(static_cast<int>(leads));
      else if (errno == EXDEV) Fault("a link it made leads outside: " + path);
    }
  }
  closedir(dir);
}

}  // namespace

void SafeExtractFuzzOneInput(std::span<const uint8_t> data) {
  Bytes in(data);
  // In memory where the system offers it: thousands of folders a minute come and go.
  static const std::string where = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path().string();
  std::string pattern = where + "/safe-extract-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  const fs::path base = pattern;
  const fs::path outer = base / "o";
  const fs::path dest = outer / "d";
  // A folder beside the destination that the user's own link in it leads to.
  fs::create_directories(outer / "victim");
  fs::create_directories(dest);
  fs::create_directory_symlink("../victim", dest / "trap");

  const uint8_t flags = in.Next();
  {
    SafeExtractor extractor(dest.string(), (flags & 4) != 0 ? 2 : 3, nullptr, (flags & 1) == 0);
    if ((flags & 2) != 0) extractor.KeepBackslashInNames();
    for (int entry = 0; entry < 64 && in.more(); ++entry) {
      const uint8_t kind = in.Next() % 5;
      const std::string name = in.Text();
      switch (kind) {
        case 0:
        case 1: {
          // Written in place at once, or made on first use and then dropped.
          ExtractedFile file;
          const auto creation = kind == 0 ? SafeExtractor::Creation::Now
                                          : SafeExtractor::Creation::OnFirstUse;
          if (extractor.BeginFile(name, file, 1, 0, creation) != AR_OK) break;
          if (file.Write("x", 1) == AR_OK && kind == 0) file.Commit();
          break;
        }
        case 2:
          extractor.MakeFolder(name);
          break;
        case 3:
          extractor.MakeSymlink(name, in.Text());
          break;
        case 4:
          extractor.MakeHardlink(name, in.Text());
          break;
      }
    }
    extractor.MakeDelayedLinks({});
  }

  if (Names(base) != std::set<std::string>{"o"}) Fault("something was made beside the folder above");
  if (Names(outer) != std::set<std::string>{"d", "victim"}) Fault("something was made beside the destination");
  if (!Names(outer / "victim").empty()) Fault("something was written through the user's link");
  const int destFd = open(dest.c_str(), O_RDONLY | O_DIRECTORY);
  if (destFd < 0) Fault("the destination is gone");
  CheckLinks(destFd, "", "trap");
  close(destFd);
  std::error_code ignored;
  fs::remove_all(base, ignored);
}
