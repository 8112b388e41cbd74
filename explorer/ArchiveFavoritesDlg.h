// "Favorites - Most Used ZIP Files": the user's list of favourite archives.
// Given the open archive's path it offers to add it; Save writes the list and
// opens the selected archive, Open does the same, Remove drops the selected
// rows and Browse adds an archive from the disk. The list holds 40 archives.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "BalloonToolTip.h"

class wxListCtrl;
class wxListEvent;
class wxStaticText;

class CBrontalArchiveFavoritesDlg : public wxDialog {
 public:
  enum ControlId {
    kTitle = 1326, kExplanation = 1216, kCount = 1213, kOpenButton = 41, kRemoveButton = 1208,
    kBrowseButton = 1138, kHelpButton = 1263, kList = 1248,
  };

  // `initialPath` may be empty (the start-up choice has none).
  CBrontalArchiveFavoritesDlg(wxWindow* parent, const std::string& initialPath);
  ~CBrontalArchiveFavoritesDlg() override;

  // Runs the dialog and then opens the archive the user chose, unless it is the
  // one open already.
  static void Run(wxWindow* parent, const std::string& initialPath);

  // The archive to open once the dialog has closed; empty for none.
  const std::string& GetPathToOpen() const { return pathToOpen_; }
  std::vector<std::string> Rows() const;
  wxListCtrl* list() const { return list_; }

 private:
  void OnSave();
  void OnRemove();
  void OnBrowse();
  enum OpenOutcome { kStays, kDeclined, kOpened };
  // kOpened ends the dialog; kDeclined: nothing selected and the user chose not to pick one.
  OpenOutcome OpenSelectedFavorite();
  bool SaveFavorites();
  void UpdateItemCount();
  void EnableRowButtons(bool enable);
  long FirstSelected() const;

  std::string initialPath_;
  std::string pathToOpen_;
  int columnWidth_ = 300;
  wxListCtrl* list_ = nullptr;
  wxStaticText* count_ = nullptr;
  CBalloonToolTip toolTip_;
};
