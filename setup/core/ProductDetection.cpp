/*
 * Finds installed versions of the suite in the registry. The constructor lists one record for each
 * version: 2.5 under "Brontal" and 2.0 under the earlier maker key, both searched in the current
 * user's hive. DetectInstalledProducts first looks for each record's version and folder values.
 * Failing those, it looks for a key under the maker's key that starts with a known product name.
 * Found records are only ever set, never reset.
 */
#include "ProductDetection.h"

#include <sys/stat.h>

#include "InstallManifest.h"

namespace {

// Opens the key, reads one string value and closes the key again; a missing key or value gives an
// empty string.
std::string ReadString(HKEY root, const std::string& key, const std::string& name) {
  HKEY handle = nullptr;
  if (RegOpenKey(root, key, &handle) != ERROR_SUCCESS) return {};
  std::string text;
  if (RegGetString(handle, name, &text) != ERROR_SUCCESS) text.clear();
  RegCloseKey(handle);
  return text;
}

bool BeginsWithIgnoringCase(const std::string& name, const std::string& prefix) {
  // Only the name's first prefix.size() characters are compared, so "Brontal Explorer v2.5 (x)"
  // begins with "Brontal Explorer v2.5".
  return name.size() >= prefix.size() &&
         registry::SameName(std::string_view(name).substr(0, prefix.size()), prefix);
}

}  // namespace

std::string ProductRecord::MakerKeyPath() const { return "Software\\" + makerKey; }
std::string ProductRecord::ProductKeyPath() const { return MakerKeyPath() + "\\" + productKey; }
std::string ProductRecord::ManifestPath() const { return InstallManifestPath(productKey); }

bool ProductRecord::HasManifest() const {
  struct stat st;
  // lstat does not follow a link, so only a regular file at the manifest path counts, never a link
  // to one.
  return lstat(ManifestPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CInstalledProducts::CInstalledProducts() {
  for (const auto& [maker, product] : {std::pair{"Brontal", "Brontal Explorer v2.5"},
                                       std::pair{kEarlierMakerKey, "Brontal Explorer v2.0"}}) {
    ProductRecord record;
    record.root = HKEY_CURRENT_USER;
    record.secondRoot = HKEY_LOCAL_MACHINE;
    record.makerKey = maker;
    record.productKey = product;
    record.versionValue = "CurrentVersion";
    record.folderValue = "InstallationFolder";
    record.progId = "BrontalExplorerFileType";
    records_.push_back(record);
  }
}

bool CInstalledProducts::AnyFound() const {
  for (const auto& record : records_)
    if (record.found) return true;
  return false;
}

int CInstalledProducts::DetectInstalledProducts() {
  int result = 0;
  for (ProductRecord& record : records_) {
    HKEY maker = nullptr;
    // Without the maker's key nothing of this record's product can be there, and the record keeps
    // whatever earlier runs found.
    if (RegOpenKey(record.root, record.MakerKeyPath(), &maker) != ERROR_SUCCESS) continue;
    const std::string version = ReadString(record.root, record.ProductKeyPath(), record.versionValue);
    const std::string folder = ReadString(record.root, record.ProductKeyPath(), record.folderValue);
    if (!version.empty()) {
      record.version = version;
      record.found = true;
    }
    if (!folder.empty()) {
      // Folders are kept with a trailing separator: "/opt/brontal" becomes "/opt/brontal/", while
      // "/opt/brontal/" stays as it is.
      record.folder = folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
      record.found = true;
    }
    // With a value found, the key search below is skipped and the maker key is closed here.
    if (!record.version.empty() || !folder.empty()) {
      result = 1;
      RegCloseKey(maker);
      continue;
    }
    // Without a version value a key named after a product still marks it installed.
    std::string name;
    // The search stops at the first subkey that matches a known product, so at most one record is
    // marked per maker key.
    for (uint32_t index = 0; RegEnumKey(maker, index, &name) == ERROR_SUCCESS; ++index) {
      // The product's own key was read above; without its values, holding only
      // the user's settings (an uninstall keeps them), it is no installation.
      if (registry::SameName(name, record.productKey)) continue;
      ProductRecord* match = nullptr;
      for (ProductRecord& candidate : records_)
        if (BeginsWithIgnoringCase(name, candidate.productKey)) {
          match = &candidate;
          break;
        }
      if (!match) continue;
      result = 1;
      match->found = true;
      HKEY sibling = nullptr;
      if (RegOpenKey(match->root, record.ProductKeyPath() + "\\" + name, &sibling) == ERROR_SUCCESS) {
        std::string first;
        // The first subkey's name, when there is one, is taken as that record's version.
        if (RegEnumKey(sibling, 0, &first) == ERROR_SUCCESS) match->version = first;
        RegCloseKey(sibling);
      }
      break;
    }
    RegCloseKey(maker);
  }
  earlierVersionFound_ = result;
  return result;
}
