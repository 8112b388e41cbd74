/*
 * Replaces a file by filling a temporary beside it and renaming it into place, so readers see the
 * old text or all of the new. It also reads whole files and hashes text through the dynamically
 * loaded libcrypto.
 */
#include "FileWriting.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileThroughLinks.h"
#include "RegistrationLibraries.h"
#include "WholeBytes.h"

namespace {

int MakeFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return 0;
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (const int error = MakeFolders(folder.parent_path()); error != 0) return error;
  // Parents are created first, outermost inward. EEXIST is accepted when another process made the
  // folder meanwhile, and an existing non-folder fails with ENOTDIR.
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

}  // namespace

int WriteFileAtomically(const std::string& linkOrPath, std::string_view text, mode_t mode) {
  // A user's link (a dotfiles folder) stays a link: the file it names is replaced.
  const std::string path = shell::ThroughLinks(linkOrPath);
  const std::filesystem::path target(path);
  if (const int error = MakeFolders(target.parent_path()); error != 0) return error;
  // The temporary lies in the target's folder, so rename stays on one file system and replaces in
  // one step.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return errno;
  int error = whole_bytes::Write(fd, text.data(), text.size()) ? 0 : errno;
  // fsync before rename, so the data reaches the disk before the name points at it.
  if (error == 0 && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  // On any failure the temporary goes and the target is left as it was.
  if (error != 0) unlink(temporary.c_str());
  return error;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const CryptoCalls& crypto = Crypto();
  crypto.EVP_Digest(data.data(), data.size(), digest, &size, crypto.EVP_sha256(), nullptr);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    // Each byte becomes two lowercase hex digits, high nibble first.
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}
