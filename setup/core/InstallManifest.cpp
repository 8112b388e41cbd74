/*
 * Reads and writes the installation manifest as tab-separated, escaped text records. Each record's
 * first field names its kind. Saving goes through the atomic writer with mode 0600. The file
 * helpers compute size and lower-case hex SHA-256, reading in 64 KiB blocks; RecordMenuFile and
 * the uninstall's checks use them to recognise changed files.
 */
#include "InstallManifest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "FileText.h"
#include "WholeBytes.h"
#include "XdgFolders.h"

namespace {

// Fields are separated by tabs, records by line breaks; both are escaped.
std::string Escape(const std::string& field) {
  // A backslash is doubled first, so an escaped "\t" cannot be confused with a literal backslash
  // followed by "t".
  std::string out;
  for (const char c : field) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::vector<std::string> SplitRecord(const std::string& line) {
  // Starts with one empty field, so an empty line would still give one field.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char n = line[++i];
      // "\\t" gives a tab, "\\n" a line break, and any other escaped character stands for itself;
      // a lone backslash at the end is kept as it is.
      fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::string Record(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + Escape(f);
  return line + "\n";
}

}  // namespace

std::string InstallManifest::ToText() const {
  std::string text = "# Brontal installation manifest\n";
  if (!installFolder.empty()) text += Record({"root", installFolder});
  for (const auto& f : folders) text += Record({"folder", f});
  for (const auto& f : files) text += Record({"file", f.path, std::to_string(f.size), f.sha256});
  for (const auto& m : menuFiles) text += Record({"menu", m});
  for (const auto& m : menuFileStamps) text += Record({"menustamp", m.path, std::to_string(m.size), m.sha256});
  for (const auto& m : mimeDefaults) text += Record({"mime", m.mimeType, m.ours, m.previous, m.previousIsUsers ? "user" : "system"});
  for (const auto& v : values) text += Record({"value", v.hive, v.key, v.name});
  for (const auto& c : contextMenuFiles) text += Record({"cntxmenu", c});
  for (const auto& c : caches) text += Record({"cache", c});
  return text;
}

bool InstallManifest::FromText(const std::string& text, InstallManifest* out) {
  *out = {};
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = SplitRecord(line);
    if (f[0] == "root" && f.size() == 2) out->installFolder = f[1];
    else if (f[0] == "folder" && f.size() == 2) out->folders.push_back(f[1]);
    else if (f[0] == "file" && f.size() == 4)
      out->files.push_back({f[1], std::strtoull(f[2].c_str(), nullptr, 10), f[3]});
    else if (f[0] == "menu" && f.size() == 2) out->menuFiles.push_back(f[1]);
    else if (f[0] == "menustamp" && f.size() == 4)
      out->menuFileStamps.push_back({f[1], std::strtoull(f[2].c_str(), nullptr, 10), f[3]});
    else if (f[0] == "mime" && (f.size() == 4 || f.size() == 5))
      out->mimeDefaults.push_back({f[1], f[2], f[3], f.size() == 5 && f[4] == "user"});
    else if (f[0] == "value" && f.size() == 4) out->values.push_back({f[1], f[2], f[3]});
    else if (f[0] == "cntxmenu" && f.size() == 2) out->contextMenuFiles.push_back(f[1]);
    else if (f[0] == "cache" && f.size() == 2) out->caches.push_back(f[1]);
    else return false;
  }
  return true;
}

bool InstallManifest::empty() const {
  return files.empty() && folders.empty() && menuFiles.empty() && mimeDefaults.empty() &&
         values.empty() && contextMenuFiles.empty() && caches.empty();
}

const ManifestFile* InstallManifest::MenuFileStamp(const std::string& path) const {
  for (const ManifestFile& stamp : menuFileStamps)
    if (stamp.path == path) return &stamp;
  return nullptr;
}

void InstallManifest::RecordMenuFile(const std::string& path) {
  if (std::find(menuFiles.begin(), menuFiles.end(), path) == menuFiles.end()) menuFiles.push_back(path);
  // An earlier stamp for the path is dropped, so only the bytes as they are now are kept.
  std::erase_if(menuFileStamps, [&](const ManifestFile& stamp) { return stamp.path == path; });
  // When the file cannot be read, no stamp is added and MenuFileStamp returns null for it.
  if (ManifestFile stamp; DescribeFile(path, &stamp)) menuFileStamps.push_back(stamp);
}

std::string InstallManifestPath(const std::string& productKey) {
  return shell::DataHome() + "/brontal/installed/" + productKey + ".manifest";
}

int SaveInstallManifest(const std::string& productKey, const InstallManifest& manifest) {
  return WriteFileAtomically(InstallManifestPath(productKey), manifest.ToText(), 0600);
}

bool LoadInstallManifest(const std::string& productKey, InstallManifest* out) {
  std::ifstream in(InstallManifestPath(productKey), std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  return InstallManifest::FromText(text.str(), out);
}

bool DescribeOpenFile(int fd, uint64_t* size, std::string* sha256) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return false;
  char buffer[65536];
  uint64_t total = 0;
  for (;;) {
    const ssize_t got = whole_bytes::ReadOnce(fd, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(got));
    total += static_cast<uint64_t>(got);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Each byte is written high nibble first, giving 64 hex characters for SHA-256.
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  static const char kHex[] = "0123456789abcdef";
  *size = total;
  sha256->clear();
  for (unsigned int i = 0; i < length; ++i) {
    *sha256 += kHex[digest[i] >> 4];
    *sha256 += kHex[digest[i] & 15];
  }
  return true;
}

bool DescribeFile(const std::string& path, ManifestFile* out) {
  // Opened without O_NOFOLLOW, so a link is described by its target.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = DescribeOpenFile(fd, &out->size, &out->sha256);
  close(fd);
  // `path` is set only on success; on failure `out` may hold a partial size or hash.
  if (ok) out->path = path;
  return ok;
}
