// The unzip-in-place dialog: every entry of one ZIP into a chosen folder, or,
// for N 1 and 2, at once and unseen into the archive's folder or a folder
// named after it.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "InPlaceApp.h"

class CMyHistoryComboBoxExtended;
class wxCheckBox;
class wxStaticBox;

class CTesselSmallUnZipMfcDlg : public wxDialog {
 public:
  enum ControlId {
    kGroupId = 1002,
    kUnzipId = 1005,
    kDestinationId = 1007,
    kBrowseId = 1008,
    kDeleteId = 1011,
    kOverwriteId = 1015,
    kRecreateId = 1016,
    kHelpId = 1021,
  };

  CTesselSmallUnZipMfcDlg(std::string archivePath, int number);

  // Shows the dialog (N 0) and unzips when asked, or unzips at once.
  InPlaceOutcome Run();
  // Extracts, reports a failure (105/107), then deletes the archive when asked
  // and confirmed, and opens the destination. The dispatcher's result.
  int RunUnzip(const std::string& destination, bool deleteArchive, bool recreateFolders,
               bool overwrite);

  CMyHistoryComboBoxExtended* destinationBox() const { return destination_; }

 private:
  struct Options {
    bool deleteArchive = false;
    bool overwrite = false;
    bool recreateFolders = true;
  };
  void Build();
  void OnBrowse();
  void SaveState();

  std::string archivePath_;
  int number_;
  Options options_;
  CMyHistoryComboBoxExtended* destination_ = nullptr;
  wxCheckBox* deleteBox_ = nullptr;
  wxCheckBox* recreateBox_ = nullptr;
  wxCheckBox* overwriteBox_ = nullptr;
};
