/*
 * Turns the zip kit's status, failure, warning and password callbacks into EngineHostCallback
 * calls. Each receives the running command's ZipCallState as userData and takes its host from
 * there. A null state or host makes the status calls return 0 and the password request return
 * false. The major status callback also records the last name and percent, which
 * SendFinalZipStatus sends again once the run ends.
 */
#include "ZipCallbackTranslators.h"

namespace {

ZipCallState* StateOf(void* userData) { return static_cast<ZipCallState*>(userData); }

int SendStatus(int code, const char* name, int percent, void* userData) {
  ZipCallState* state = StateOf(userData);
  if (state == nullptr || state->callback == nullptr) return 0;
  std::string a, b;
  // The two strings are scratch copies for the host to write into. The reply field is shared by
  // all calls of one command, and the host's return value goes straight back to the kit.
  return state->callback(code, name, percent, userData, nullptr, 0, 0, &a, &b, &state->reply);
}
}  // namespace

int OnZipMinorStatus(const char* name, int percent, void* userData) {
  return SendStatus(EHC_ITEM_STATUS, name, percent, userData);
}

int OnZipMajorStatus(const char* name, int percent, void* userData) {
  if (ZipCallState* state = StateOf(userData)) {
    // A null name is remembered as an empty string, so the final status always has a text to send.
    state->lastStatusName = name != nullptr ? name : "";
    state->lastStatusPercent = percent;
  }
  return SendStatus(EHC_TOTAL_STATUS, name, percent, userData);
}

void OnZipItemFailed(const char* name, int code, void* userData) {
  ZipCallState* state = StateOf(userData);
  ReportItemFailed(state != nullptr ? state->callback : nullptr, name != nullptr ? name : "", code);
}

void OnZipArchiveFailed(const char* reason, int code, void* userData) {
  ZipCallState* state = StateOf(userData);
  ReportArchiveFailed(state != nullptr ? state->callback : nullptr, reason != nullptr ? reason : "", code);
}

void OnZipItemWarning(const char* text, void* userData) {
  ZipCallState* state = StateOf(userData);
  ReportItemWarning(state != nullptr ? state->callback : nullptr, text != nullptr ? text : "");
}

bool OnZipPasswordRequest(const char* entryName, std::string* password, void* userData) {
  ZipCallState* state = StateOf(userData);
  if (state == nullptr || state->callback == nullptr) return false;
  std::string answer;
  std::string shown = entryName != nullptr ? entryName : "";
  int reply = 0;
  // The entry name travels in the second string slot and the answer returns in the first. A
  // nonzero host return means stop, and then no password is set.
  const int stop = state->callback(EHC_QUERY_PASSWORD, nullptr, 0, userData, nullptr, 0, 0, &answer,
                                   &shown, &reply);
  if (stop != 0) return false;
  // Cancel without a stop: no password was given, which skips the encrypted entries.
  *password = reply == EHR_CANCEL ? std::string() : std::move(answer);
  return true;
}

int SendFinalZipStatus(ZipCallState& state) {
  if (state.callback == nullptr) return 0;
  std::string a = state.lastStatusName, b = state.lastStatusName;
  // Unlike status during the run, this call passes nullptr as user data. The remembered name fills
  // both string slots.
  return state.callback(EHC_TOTAL_STATUS, state.lastStatusName.c_str(), state.lastStatusPercent,
                        nullptr, nullptr, 0, 0, &a, &b, &state.reply);
}
