// Writing the records that locate entries: a central record's disk and offset,
// and the end records (with their ZIP64 forms when the numbers need them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sets a central record's disk and local header offset, in its ZIP64 extra field
// where the record keeps them there. False when the record cannot hold them.
bool PatchCentralRecord(uint8_t* record, size_t size, uint32_t disk, uint64_t offset);

struct ZipEndValues {
  uint32_t disk = 0;           // the disk the end records are on
  uint32_t directoryDisk = 0;  // where the central directory starts
  uint64_t entriesOnDisk = 0;
  uint64_t entries = 0;
  uint64_t directorySize = 0;
  uint64_t directoryOffset = 0;  // on its start disk
  uint64_t position = 0;         // offset on `disk` where the end records begin
  std::string comment;
};

// Appends the end records; ZIP64 records only when a value does not fit.
void AppendEndRecords(const ZipEndValues& values, std::vector<uint8_t>* out);
size_t EndRecordsSize(const ZipEndValues& values);
