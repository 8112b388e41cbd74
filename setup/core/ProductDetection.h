// Which versions of the suite are installed, as the user's hive tells: the
// product values the setup writes, or else a product key under the maker's key.
// What a run finds is added to what earlier runs found; nothing is cleared.
#pragma once

#include <string>
#include <vector>

#include "Registry.h"

struct ProductRecord {
  HKEY root = nullptr;        // searched by the detection, cleaned by the uninstall
  HKEY secondRoot = nullptr;  // cleaned by the uninstall only
  std::string makerKey;
  std::string productKey;     // also the product's display name
  std::string versionValue;
  std::string folderValue;
  std::string progId;
  bool found = false;
  std::string version;
  std::string folder;         // ends in "/" when set

  // The key the product values live under, "Software\<maker>\<product>".
  std::string ProductKeyPath() const;
  std::string MakerKeyPath() const;
  // Where the installation of this product keeps its manifest.
  std::string ManifestPath() const;
  bool HasManifest() const;
};

// The maker key version 2.0 used.
inline constexpr char kEarlierMakerKey[] = "Brontal Software";

class CInstalledProducts {
 public:
  CInstalledProducts();

  // 1 when any record was found in this run, else 0; also kept as
  // earlierVersionFound.
  int DetectInstalledProducts();

  int earlierVersionFound() const { return earlierVersionFound_; }
  std::vector<ProductRecord>& records() { return records_; }
  const std::vector<ProductRecord>& records() const { return records_; }
  bool AnyFound() const;

 private:
  std::vector<ProductRecord> records_;
  int earlierVersionFound_ = 0;
};
