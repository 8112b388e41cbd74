#include "OperationTexts.h"

#include "ResultCodes.h"
#include "StringTable.h"

std::string OperationResultText(int result, int archiveType) {
  if (result >= 0) return ArchiveResultText(result, archiveType);
  std::string text = LoadString(TXT_UNSUPPORTED);
  // Falls back to built-in English when the string table lacks TXT_UNSUPPORTED.
  return text.empty() ? "This archive type cannot do this, or its library is missing" : text;
}

bool IsCancelResult(int result) { return result == AR_APP_CANCELLED || result == AR_CANCELLED; }
