// The numbers of the status and message texts the operations show, and the text
// of any operation result (the explorer's string table holds the texts).
#pragma once

#include <string>

enum OperationTextId : unsigned {
  TXT_OPERATION_CANCELED = 141,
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
  TXT_ADD_LAST_FOLDER = 357,
  TXT_ADD_FOLDER = 358,
  TXT_EXTRACT_SETTINGS = 179,
  TXT_EXTRACT_LAST_FOLDER = 364,
  TXT_EXTRACT_FOLDER = 367,
  TXT_ADD_TITLE = 172,
  // Texts of this program's own checks.
  TXT_NO_DESTINATION = 8101,
  TXT_EMPTY_FILTER = 8102,
  TXT_CANNOT_ENCRYPT = 8103,
  TXT_NOT_EXACT_NAMES = 8105,
  TXT_VIEW_OPEN_FAILED = 8106,
  TXT_VIEW_RISKY = 8107,
  TXT_COMMENT_NOT_EDITABLE = 8108,
  TXT_REPLACE_EXISTING = 8109,
  TXT_CANNOT_DELETE = 8110,
  TXT_UNSUPPORTED = 8111,
  TXT_FAST_EXTRACTION = 8112,
  TXT_DELETE_QUESTION_ONE = 8113,
  TXT_DELETE_READY_ONE = 8114,
  TXT_LISTING_WRITTEN = 8120,
  TXT_LISTING_NOT_WRITTEN = 8121,
  TXT_EXTRACT_DONE = 8122,
  TXT_EXTRACT_FAILED = 8123,
  TXT_NO_ENCRYPTION_PASSWORD = 8124,
  TXT_ENCRYPTION_CANCELED = 8125,
  TXT_EXTRACTING = 8126,
  TXT_ADDING = 8127,
  TXT_GZIP_FILES_WRITTEN = 8770,
  TXT_TEST_OK_NO_CRC = 8771,
  TXT_ADDED_UNENCRYPTED = 8772,
  TXT_COMMENT_NOT_SAVED_BECAUSE = 8773,
};

// The text of an operation result: the extraction error table for 0 and above
// (above 50 the text of 1), one text of its own for the results below 0.
// `archiveType` names the kind in the texts that name one.
std::string OperationResultText(int result, int archiveType = 0);
// A result the user chose by stopping the operation (also while it waited for
// another program): said as a cancel, never as a failure.
bool IsCancelResult(int result);
