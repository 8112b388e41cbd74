// The zip-in-place dialog: one item, or the items of a list, into an archive
// beside them; at once and unseen for N 1 and 2 or a list of kind 1.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "InPlaceApp.h"
#include "InPlaceJobs.h"

class CMyHistoryComboBoxExtended;
class wxCheckBox;

class CSmallZipInPlaceDlg : public wxDialog {
 public:
  enum ControlId {
    kGroupId = 1003,
    kArchiveId = 1006,
    kBrowseId = 1008,
    kZipId = 1009,
    kRecurseId = 1010,
    kDeleteId = 1011,
    kRelativeId = 1012,
    kHelpId = 1021,
  };

  // `job` holds the proposed archive, the items and their base folder; `number`
  // is N or the list's kind.
  CSmallZipInPlaceDlg(ZipJob job, int number);

  InPlaceOutcome Run();
  // Adds the items; after a success, when asked, offers to delete the listed
  // files the archive now holds unchanged. The dispatcher's result.
  int RunZip(const std::string& archiveName, bool deleteOriginals, bool recurse,
             bool relativePaths);

  CMyHistoryComboBoxExtended* archiveBox() const { return archive_; }

 private:
  struct Options {
    bool deleteOriginals = false;
    bool recurse = false;
    bool relativePaths = false;
  };
  void Build();
  void OnBrowse();
  void SaveState();
  void DeleteOriginals(const ZipJob& job);

  ZipJob job_;
  int number_;
  Options options_;
  CMyHistoryComboBoxExtended* archive_ = nullptr;
  wxCheckBox* deleteBox_ = nullptr;
  wxCheckBox* relativeBox_ = nullptr;
  wxCheckBox* recurseBox_ = nullptr;
};
