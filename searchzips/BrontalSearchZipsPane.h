// The left column of the search window: where to look, which archive names,
// an optional file the archive must contain, size limits and the saved
// searches. Search Now steps the folder walk in short timer slices, so the
// window stays alive and Stop is handled between slices, never inside the walk.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/timer.h>

#include "BalloonToolTip.h"
#include "ZipSearchProjects.h"
#include "ZipSearchWalk.h"

class CBrontalSearchFormViewPanel;
class CMyHistoryComboBox;
class CMyHistoryComboBoxExtended;
class wxButton;
class wxCheckBox;
class wxCollapsiblePane;
class wxCollapsiblePaneEvent;
class wxComboBox;
class wxStaticText;

class CBrontalSearchZipsPane : public wxPanel {
 public:
  enum ControlId {
    kCaptionCloseId = 131,
    kClearFormId = 1007,
    kSearchNowId = 1008,
    kFiltersGroupId = 1009,
    kAtLeastCheckId = 1010,
    kAtMostCheckId = 1011,
    kProjectBoxId = 1028,
    kSaveSearchId = 1029,
    kDeleteSearchId = 1031,
    kOpenSearchId = 1032,
    kFavoritesGroupId = 1033,
    kIncludeSubfoldersId = 1044,
    kBrowseId = 1045,
    kContainsId = 1057,
    kLookInId = 1061,
    kNamedId = 1062,
    kAtLeastBoxId = 1063,
    kAtMostBoxId = 1065,
  };
  static constexpr char kDefaultProjectName[] = "SearchZipFilesOnDiskC";

  // `showStatus` receives every status text; `hidePane` closes the pane's caption.
  CBrontalSearchZipsPane(wxWindow* parent, CBrontalSearchFormViewPanel* results,
                         std::function<void(const std::string&)> showStatus,
                         std::function<void()> hidePane,
                         std::function<void(const std::string&)> setProjectTitle);
  ~CBrontalSearchZipsPane() override;

  bool IsSearching() const { return walk_ != nullptr; }
  // Starts a search, or stops the running one.
  void OnSearchNow();
  // Ends a running search as a stop would (closing the program).
  void StopSearch();
  void OnClearForm();
  void OnBrowse();

  void SaveProject();
  // At exit: the current search saved as its project, which the next start
  // shows again.
  void SaveForNextStart();
  bool LoadProject(const std::string& name);
  void DeleteProject();
  void OpenProject();
  void OnProjectSelected();
  std::string GetProjectName() const;

  // Flat buttons with the XP look, ordinary ones without.
  void SetFlatButtons(bool flat);

  ZipSearchProject ReadForm() const;
  void FillForm(const ZipSearchProject& project);

 private:
  void BuildControls();
  wxWindow* BuildCaption();
  void EnableControls(bool enable);
  // Empties the results and the status text that counted them.
  void ClearList();
  void OnTimer(wxTimerEvent& event);
  void EndSearch(bool stopped);
  void OnGroupChanged(wxCollapsiblePaneEvent& event);
  void UpdateGroupLabels();
  void ShowBalloonNear(wxWindow* control, const std::string& name);
  void FillDriveList();
  void ListSavedProjects();
  // False (after telling the user) when a ticked size box holds no whole number.
  bool ReadSizeLimit(wxCheckBox* check, CMyHistoryComboBox* box, const char* label,
                     uint64_t* bytes);

  CBrontalSearchFormViewPanel* results_;
  std::function<void(const std::string&)> showStatus_;
  std::function<void()> hidePane_;
  std::function<void(const std::string&)> setProjectTitle_;

  CMyHistoryComboBoxExtended* lookIn_ = nullptr;
  CMyHistoryComboBox* named_ = nullptr;
  CMyHistoryComboBox* contains_ = nullptr;
  CMyHistoryComboBox* atLeast_ = nullptr;
  CMyHistoryComboBox* atMost_ = nullptr;
  wxComboBox* project_ = nullptr;
  wxCheckBox* includeSubfolders_ = nullptr;
  wxCheckBox* atLeastCheck_ = nullptr;
  wxCheckBox* atMostCheck_ = nullptr;
  wxButton* searchNow_ = nullptr;
  wxCollapsiblePane* filters_ = nullptr;
  wxCollapsiblePane* favorites_ = nullptr;
  CBalloonToolTip tips_;

  std::unique_ptr<ZipSearchWalk> walk_;
  wxTimer sliceTimer_;
  bool favoritesExpanded_ = true;
  bool filtersExpanded_ = false;
};
