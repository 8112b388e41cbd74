// The zip kit's callbacks turned into EngineHostCallback calls. The kit hands
// each callback the state of the command that runs it (its user data), so two
// commands never share a host or an answer.
#pragma once

#include <string>

#include "EngineHostCallback.h"

// What one command's callbacks share: its host and what they remember for it.
struct ZipCallState {
  EngineHostCallback callback = nullptr;  // the host of the command, or none
  int reply = 0;                          // answer variable of codes 256, 257 and 272
  std::string lastStatusName;
  int lastStatusPercent = 0;
};

// `userData` is the command's ZipCallState.
int OnZipMinorStatus(const char* name, int percent, void* userData);
int OnZipMajorStatus(const char* name, int percent, void* userData);
// Code 293: an entry failed with the kit's code.
void OnZipItemFailed(const char* name, int code, void* userData);
// Code 295: the archive could not be written, for the system's reason `reason`.
void OnZipArchiveFailed(const char* reason, int code, void* userData);
// Code 294: a change done otherwise than asked; `text` says how.
void OnZipItemWarning(const char* text, void* userData);
// Code 290: false when the host gives no password.
bool OnZipPasswordRequest(const char* entryName, std::string* password, void* userData);

// Sends code 257 with the remembered status after a successful run; the host's return.
int SendFinalZipStatus(ZipCallState& state);
