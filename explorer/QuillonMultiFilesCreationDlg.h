// "Multi-Files Creation Warning": a GZIP archive holds one file, so adding
// several makes one archive per file. The user sees the files, may remove some
// or bring them all back, and may choose where the archives go.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "MultiFileList.h"

class wxButton;
class wxListBox;
class wxStaticText;

class CQuillonMultiFilesCreationDlg : public wxDialog {
 public:
  enum ControlId {
    kList = 1183, kRemove = 1187, kCount = 1189, kChange = 1191, kReload = 1193, kLocation = 1226,
  };
  CQuillonMultiFilesCreationDlg(wxWindow* parent, std::vector<std::string> files,
                                std::string archivePath);

  // Read after OK.
  std::vector<std::string> GetFileList() const { return list_.Result(); }
  const std::string& GetArchivePath() const { return list_.archivePath(); }

  void RemoveSelected();
  void ReloadList();
  void ChangeFolder(const std::string& folder);
  MultiFileList& model() { return list_; }

 private:
  void Refill();
  void UpdateControls();

  MultiFileList list_;
  wxListBox* box_ = nullptr;
  wxStaticText* count_ = nullptr;
  wxStaticText* location_ = nullptr;
  wxButton* ok_ = nullptr;
  wxButton* change_ = nullptr;
  wxButton* reload_ = nullptr;
  wxButton* remove_ = nullptr;
};
