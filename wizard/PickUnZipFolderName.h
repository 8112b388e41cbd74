// The wizard's unzip-folder page: names the folder an archive is extracted
// into, checks it as the user types, picks or browses.
#pragma once

#include <string>

#include "TaskInfoRecord.h"
#include "WizardPage.h"
#include "WizardPageChecks.h"

class CMyHistoryComboBoxExtended;
class CStatusPicture;
class wxStaticText;

class CPickUnZipFolderName : public CWizardPage {
 public:
  enum ControlId { kFolderId = 1030, kBrowseId = 1010, kStatusId = 1036, kPictureId = 1035, kTitleId = 1021 };

  explicit CPickUnZipFolderName(TaskInfoRecord* record);
  ~CPickUnZipFolderName() override;

  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;

  // The folder check on a text, which becomes the folder; its status is shown.
  bool CheckFolder(const std::string& text);
  const PageStatus& status() const { return status_; }

 private:
  void Browse();

  TaskInfoRecord* record_;
  std::string folder_;
  PageStatus status_;
  CMyHistoryComboBoxExtended* combo_ = nullptr;
  wxStaticText* statusLine_ = nullptr;
  CStatusPicture* picture_ = nullptr;
};
