/*
 * Forwards the zip kit's progress, failure and password callbacks to the host callback held in one
 * function-local static state, so each call reaches whichever callback the running entry call
 * stored there. Status calls pass the shared reply variable; the major status also remembers its
 * name and percent so SendFinalZipStatus can repeat them at the end.
 */
#include "ZipCallbackTranslators.h"

namespace {

int SendStatus(int code, const char* name, int percent, void* userData) {
  ZipAdapterState& state = ZipAdapterShared();
  // Without a host callback the status is dropped and 0 returned.
  if (state.callback == nullptr) return 0;
  std::string a, b;
  return state.callback(code, name, percent, userData, nullptr, 0, 0, &a, &b, &state.reply);
}
}  // namespace

ZipAdapterState& ZipAdapterShared() {
  static ZipAdapterState state;
  return state;
}

int OnZipMinorStatus(const char* name, int percent, void* userData) {
  return SendStatus(EHC_ITEM_STATUS, name, percent, userData);
}

int OnZipMajorStatus(const char* name, int percent, void* userData) {
  ZipAdapterState& state = ZipAdapterShared();
  state.lastStatusName = name != nullptr ? name : "";
  state.lastStatusPercent = percent;
  return SendStatus(EHC_TOTAL_STATUS, name, percent, userData);
}

void OnZipItemFailed(const char* name, int code, void*) {
  ReportItemFailed(ZipAdapterShared().callback, name != nullptr ? name : "", code);
}

bool OnZipPasswordRequest(const char* entryName, std::string* password, void* userData) {
  ZipAdapterState& state = ZipAdapterShared();
  if (state.callback == nullptr) return false;
  std::string answer;
  std::string shown = entryName != nullptr ? entryName : "";
  int reply = 0;
  const int stop = state.callback(EHC_QUERY_PASSWORD, nullptr, 0, userData, nullptr, 0, 0, &answer,
                                  &shown, &reply);
  // A nonzero return or a Cancel reply refuses the password, leaving the caller's string
  // untouched.
  if (stop != 0 || reply == EHR_CANCEL) return false;
  *password = std::move(answer);
  return true;
}

int SendFinalZipStatus() {
  ZipAdapterState& state = ZipAdapterShared();
  if (state.callback == nullptr) return 0;
  // The host receives copies of the remembered name in both text slots, so its changes do not
  // reach the stored name.
  std::string a = state.lastStatusName, b = state.lastStatusName;
  return state.callback(EHC_TOTAL_STATUS, state.lastStatusName.c_str(), state.lastStatusPercent,
                        nullptr, nullptr, 0, 0, &a, &b, &state.reply);
}
