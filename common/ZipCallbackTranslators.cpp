#include "ZipCallbackTranslators.h"

#include "MessageBox.h"
#include "StringTable.h"

namespace {

int SendStatus(int code, const char* name, int percent, void* userData) {
  ZipAdapterState& state = ZipAdapterShared();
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
  if (stop != 0 || reply == EHR_CANCEL) return false;
  *password = std::move(answer);
  return true;
}

int OnZipMessageBox(int kind, unsigned style, const char* text, std::string* caption, void*) {
  std::string unused;
  if (caption == nullptr) caption = &unused;
  switch (kind) {
    case 8: return EHR_ALL;
    case 13: return -1;
    case 9:
    case 12:
      *caption = LoadString(kind == 9 ? 108 : 104);
      return ShowMessageBox(nullptr, text != nullptr ? text : "", *caption, style);
    default:
      *caption = LoadString(kind >= 2 && kind <= 11 ? 103 : 104);
      return -1;
  }
}

int SendFinalZipStatus() {
  ZipAdapterState& state = ZipAdapterShared();
  if (state.callback == nullptr) return 0;
  std::string a = state.lastStatusName, b = state.lastStatusName;
  return state.callback(EHC_TOTAL_STATUS, state.lastStatusName.c_str(), state.lastStatusPercent,
                        nullptr, nullptr, 0, 0, &a, &b, &state.reply);
}
