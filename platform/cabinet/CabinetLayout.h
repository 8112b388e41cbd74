// What the cabinet's own headers say beyond what the decompressor reports: the
// set links, and per folder its compression and its packed and unpacked bytes
// (summed over the folder's data blocks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CabinetDecompression.h"

struct CabinetFolderLayout {
  int method = 0;
  uint64_t packedSize = 0;
  uint64_t unpackedSize = 0;
  uint32_t dataOffset = 0;  // its first data block
  uint16_t blockCount = 0;
};

struct CabinetLayout {
  FdiCabinetInfo info;
  std::string previousName;
  std::string nextName;
  std::vector<CabinetFolderLayout> folders;
  // Its first folder goes on with the previous cabinet's last one.
  bool continuesPreviousFolder = false;
  // A file of it goes on from or into another cabinet.
  bool spansCabinets = false;
  unsigned dataReserve = 0;  // bytes after each data block's header
};

// The fixed header only. False when the handle does not start with a cabinet.
bool ReadCabinetInfo(const FdiFunctions& io, FdiHandle handle, FdiCabinetInfo* info);
// Header, set links, folders with their data sizes. Damaged data blocks end the
// size walk early; only an unreadable header gives false.
bool ReadCabinetLayout(const FdiFunctions& io, FdiHandle handle, CabinetLayout* layout);
