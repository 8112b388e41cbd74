// The zip kit's callbacks turned into EngineHostCallback calls, and the adapter's
// process-wide state they share: one entry call runs at a time in a process.
#pragma once

#include <string>

#include "EngineHostCallback.h"

struct ZipAdapterState {
  EngineHostCallback callback = nullptr;  // the host callback of the entry call in progress
  int reply = 0;                          // answer variable of codes 256, 257 and 272
  std::string lastStatusName;
  int lastStatusPercent = 0;
};
ZipAdapterState& ZipAdapterShared();

int OnZipMinorStatus(const char* name, int percent, void* userData);
int OnZipMajorStatus(const char* name, int percent, void* userData);
// Code 293: an entry failed with the kit's code.
void OnZipItemFailed(const char* name, int code, void* userData);
// Code 290: false when the host gives no password.
bool OnZipPasswordRequest(const char* entryName, std::string* password, void* userData);

// Sends code 257 with the remembered status after a successful run; the host's return.
int SendFinalZipStatus();
