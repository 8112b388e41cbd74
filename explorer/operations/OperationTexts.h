// The numbers of the status and message texts the operations show, and the text
// of any operation result (the explorer's string table holds the texts).
#pragma once

#include <string>

enum OperationTextId : unsigned {
  TXT_OPERATION_CANCELED = 141,
  TXT_CONTROL_SAVED = 162,
  TXT_COMMENT_TOO_LONG = 163,
  TXT_ADD_DONE = 262,
  TXT_ADD_FAILED = 320,
  TXT_DELETE_READY = 413,
  TXT_DELETE_QUESTION = 425,
  TXT_DELETE_WAIT = 298,
  TXT_DELETE_DONE = 259,
  TXT_DELETE_FAILED = 305,
  TXT_USER_CANCELED = 281,
  TXT_NO_ARCHIVE = 244,
  TXT_TEST_OK = 256,
  TXT_TEST_FAILED = 306,
  TXT_VIEW_OK = 289,
  TXT_VIEW_FAILED = 293,
  TXT_COMMENT_WAIT = 440,
  TXT_COMMENT_SAVED = 592,
  TXT_COMMENT_NOT_SAVED = 593,
  TXT_ADD_SETTINGS = 198,
  // Texts of this program's own checks.
  TXT_NO_DESTINATION = 8101,
  TXT_EMPTY_FILTER = 8102,
  TXT_CANNOT_ENCRYPT = 8103,
  TXT_NEEDS_PASSWORD = 8104,
  TXT_NOT_EXACT_NAMES = 8105,
  TXT_VIEW_OPEN_FAILED = 8106,
  TXT_VIEW_RISKY = 8107,
  TXT_COMMENT_NOT_EDITABLE = 8108,
  TXT_REPLACE_EXISTING = 8109,
  TXT_CANNOT_DELETE = 8110,
  TXT_UNSUPPORTED = 8111,
};

// The text of an operation result: the extraction error table for 0 and above
// (above 50 the text of 1), one text of its own for the results below 0.
std::string OperationResultText(int result);
