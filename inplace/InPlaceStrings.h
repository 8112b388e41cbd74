// The in-place program's string table, and the names its settings live under.
#pragma once

#include "StringTable.h"
#include "SuiteKeys.h"

extern const CStringTable kInPlaceStringTable;

// "Software\Brontal\" + this is the program's profile key.
inline const std::string kInPlaceAppProfileTitle = std::string(suite_keys::kInPlace) + "\\BrontalInPlace";
inline const std::string kInPlaceHistoryParentKey = suite_keys::Path(suite_keys::kInPlaceHistories, "ComboBxEx\\");
inline constexpr char kInPlaceTitle[] = "Brontal Explorer v2.5";

enum InPlaceStringId : unsigned {
  IDS_ABOUT_INPLACE = 101,
  IDS_PICK_UNZIP_FOLDER = 102,
  IDS_NOTHING_TO_DO = 104,
  IDS_INPLACE_APP = 105,
  IDS_OPEN_ZIP_TO_UPDATE = 106,
  IDS_UNZIP_FAILED = 107,
  IDS_UNZIP_TO = 108,
  IDS_DELETE_ORIGINALS = 109,
  IDS_DELETE_ZIP = 397,
};
