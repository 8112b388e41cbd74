// The "General" page of the archive information sheet: the facts of the open
// archive from its totals record, with the compression ratio as a shaded bar.
#pragma once

#include "ArchiveRecords.h"
#include "MyResizePropPage.h"

class CGradientProgressCtrl;
class wxStaticText;

class CGetArchiveInfoPanel : public CMyResizePropPage {
 public:
  enum ControlId {
    kTitle = 1105, kIcon = 1194, kVersion = 1214, kPath = 1211, kFileSize = 1114, kModified = 1116,
    kFiles = 1106, kFolders = 1118, kOriginal = 1117, kCompressed = 1109, kRatio = 1121,
    kComment = 1120, kEncrypted = 1123, kRatioBar = 1314,
  };
  explicit CGetArchiveInfoPanel(const ArchiveTotals* totals);
  bool OnInitDialog() override;
  // The text a value shows, for the controls above.
  std::string ValueText(int id) const;
  CGradientProgressCtrl* ratioBar() const { return bar_; }

 private:
  const ArchiveTotals* totals_;
  CGradientProgressCtrl* bar_ = nullptr;
};
