// The cabinet decompression interface: a context made with the caller's memory
// and file functions, a check whether an open file is a cabinet, and a walk over
// a cabinet (and the later parts of its set) that notifies the caller once per
// file and decompresses the files the caller asks for into handles it opens.
//
// Handles are the caller's: `open`, `read`, `seek` and `close` are used on the
// cabinet files only; `write` is used only on the handles the caller returned
// from a copy-file notification, and the caller closes those itself when the
// close-file notification comes.
#pragma once

#include <cstddef>
#include <cstdint>

using FdiHandle = intptr_t;

struct FdiFunctions {
  void* (*alloc)(size_t size);
  void (*free)(void* block);
  // Returns -1 on failure. flags and mode as for POSIX open.
  FdiHandle (*open)(const char* path, int flags, int mode);
  // Byte counts; -1 on failure.
  long (*read)(FdiHandle handle, void* buffer, unsigned long count);
  long (*write)(FdiHandle handle, const void* buffer, unsigned long count);
  int (*close)(FdiHandle handle);
  // SEEK_SET, SEEK_CUR, SEEK_END; the new position or -1.
  int64_t (*seek)(FdiHandle handle, int64_t offset, int origin);
};

enum class FdiErrorCode : int {
  None = 0,
  CabinetNotFound,
  NotACabinet,
  UnknownVersion,
  CorruptCabinet,
  OutOfMemory,
  UnknownMethod,
  DamagedData,     // compressed data cannot be decoded
  TruncatedData,   // the cabinet ends before a file's data does
  BadChecksum,     // a data block's checksum does not match
  TargetFile,      // writing a target failed, or its close was refused
  UserAbort,
  MissingCabinet,  // the file's data goes on in a part of the set that is not there
};

struct FdiError {
  FdiErrorCode code = FdiErrorCode::None;
  bool failed = false;
};

struct FdiCabinetInfo {
  int64_t cabinetSize = 0;
  uint16_t folderCount = 0;
  uint16_t fileCount = 0;
  uint16_t setId = 0;
  uint16_t cabinetIndex = 0;
  bool hasReserve = false;
  bool hasPrevious = false;
  bool hasNext = false;
};

enum class FdiNotificationType : int {
  CabinetInfo,    // a cabinet of the set was opened (name: the cabinet); -1 to stop
  CopyFile,       // a file: return a handle to decompress it into, 0 to skip, -1 to stop
  CloseFileInfo,  // its data was written: close the handle; return 0 to stop
  NextCabinet,    // the next part of the set (name) is about to be read; -1 to stop
};

// Compression kinds of a folder (the low four bits of `method`).
enum FdiMethod : int {
  FdiStored = 0,
  FdiMszip = 1,
  FdiQuantum = 2,
  FdiLzx = 3,
};

constexpr unsigned kFdiNoFolder = ~0u;

struct FdiNotification {
  void* userData = nullptr;
  const char* name = nullptr;   // the file's name as stored (or a cabinet's name)
  const char* path = nullptr;   // folder of the cabinets, with its trailing "/"
  FdiHandle handle = 0;         // CloseFileInfo: the handle given for the file
  uint64_t size = 0;            // uncompressed size
  uint16_t date = 0;            // DOS date and time, local time
  uint16_t time = 0;
  uint16_t attributes = 0;      // as stored: 0x01 read-only ... 0x80 name is UTF-8
  uint16_t setId = 0;
  uint16_t cabinetIndex = 0;
  // The file's folder (cabinets compress the files of a folder together).
  int method = 0;               // low 4 bits FdiMethod, bits 8-12 the window or level
  unsigned folderIndex = kFdiNoFolder;  // counted over the whole set
  uint64_t folderPackedSize = 0;
  uint64_t folderUnpackedSize = 0;
  // CloseFileInfo: None when the data is complete, else why it is not. A damaged
  // file does not end the walk; FDICopy reports the failure at the end.
  FdiErrorCode dataError = FdiErrorCode::None;
  // MissingCabinet: the name of the part that is not there.
  const char* missingCabinet = nullptr;
};

using FdiNotify = FdiHandle (*)(FdiNotificationType type, FdiNotification* notification);

struct FdiContext;

// cpuType is kept for callers that pass one; it changes nothing.
FdiContext* FDICreate(const FdiFunctions& functions, int cpuType, FdiError* error);
// Reads the cabinet header at the handle's start; true and `info` filled when it is one.
bool FDIIsCabinet(FdiContext* context, FdiHandle handle, FdiCabinetInfo* info);
// Walks the cabinet path + name and every later part of its set found beside it.
// True when every file that was asked for was decompressed completely.
bool FDICopy(FdiContext* context, const char* cabinetName, const char* cabinetPath,
             int flags, FdiNotify notify, void* userData);
bool FDIDestroy(FdiContext* context);
// The error of the last failed call on the context.
FdiError FDILastError(const FdiContext* context);
