// The wizard's archive-name page: names the archive, checks it as the user types,
// picks or browses (an existing archive is listed to count its entries), and in
// extract mode decides whether the unzip-folder page follows.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ArchiveRecords.h"
#include "TaskInfoRecord.h"
#include "WizardPage.h"
#include "SuiteKeys.h"
#include "WizardPageChecks.h"

class CMyHistoryComboBoxExtended;
class CStatusPicture;
class wxButton;
class wxCheckBox;
class wxStaticText;

// Where the wizard's history lists live.
inline const std::string kWizardHistoryKey = suite_keys::Path(suite_keys::kWizardHistories, "ComboBxEx\\");

class CPickZipFileName : public CWizardPage {
 public:
  enum ControlId {
    kNameId = 1005, kBrowseId = 1010, kNewZipId = 1008, kPickFolderId = 1037,
    kPickFolderNoteId = 1058, kStatusId = 1140, kPictureId = 1143, kHintId = 1055,
    kCountId = 1063, kTitleId = 1021, kNameLabelId = 1025,
  };

  explicit CPickZipFileName(TaskInfoRecord* record);
  ~CPickZipFileName() override;

  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;

  // The archive check on a text; its status is shown and the text becomes the archive.
  bool CheckName(const std::string& text);
  const PageStatus& status() const { return status_; }
  const std::vector<std::string>& listedNames() const { return names_; }

 private:
  void RefreshPickFolderNote();
  void Browse();
  void NewZip();
  std::string NameText() const;
  void EnableForward(bool on);
  ArchiveListing List(const std::string& path);
  // Takes out of the box the names the user never went on with, before it
  // stores its history.
  void ForgetUnusedNames();

  TaskInfoRecord* record_;
  ArchiveNameChecker checker_;
  PageStatus status_;
  bool createMode_ = false;
  bool extractMode_ = false;
  bool pickFolder_ = true;
  std::vector<ArchiveItem> entries_;
  std::vector<std::string> names_;
  std::set<std::string> used_;  // names taken with Next
  std::string lastUsed_;
  CMyHistoryComboBoxExtended* name_ = nullptr;
  wxButton* newZip_ = nullptr;
  wxCheckBox* pickFolderBox_ = nullptr;
  wxStaticText* pickFolderNote_ = nullptr;
  wxStaticText* statusLine_ = nullptr;
  CStatusPicture* picture_ = nullptr;
  wxStaticText* hint_ = nullptr;
  wxStaticText* count_ = nullptr;
};
