// The right column of the search window: the found archives and the button that
// opens the selected one in the explorer.
#pragma once

#include <string>

#include <wx/panel.h>

#include "BalloonToolTip.h"
#include "ZipSearchWalk.h"

class CVornelSearchZIPFilesListCtrl;
class wxListEvent;
class wxStaticText;

class CBrontalSearchFormViewPanel : public wxPanel {
 public:
  enum ControlId {
    kListId = 1053,
    kOpenButtonId = 1054,
    kGroupId = 1068,
    kSelectionLabelId = 1069,
    kHintLabelId = 1070,
    kIconId = 1072,
  };

  explicit CBrontalSearchFormViewPanel(wxWindow* parent);

  void AddResult(const FoundZipRecord& record);
  void ClearResults();
  int GetResultCount() const;
  CVornelSearchZIPFilesListCtrl* list() const { return list_; }

  // Starts the explorer with each selected archive.
  void OpenSelected();
  // The list's view: one of the frame's commands 59408 to 59411.
  void SetListView(int command);
  int GetListView() const;

  // The explorer's folder as it recorded it, read once per run; empty when unknown.
  static std::string GetInstallationFolder();
  // The explorer program to start: in its recorded folder, else beside this program.
  static std::string ExplorerProgramPath();

 private:
  void UpdateSelectionTexts();
  // The two texts under the list, whole at the column's width.
  void ShowTexts(const std::string& selection, const std::string& hint, bool selectionIsPath);
  void FitTexts();
  void OnItemSelected(wxListEvent& event);

  CVornelSearchZIPFilesListCtrl* list_ = nullptr;
  wxStaticText* selectionLabel_ = nullptr;
  wxStaticText* hintLabel_ = nullptr;
  std::string selectionText_;
  std::string hintText_;
  bool selectionIsPath_ = false;
  int fittedWidth_ = -1;  // the width the texts were last fitted to
  CBalloonToolTip tips_;
};
