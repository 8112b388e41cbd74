/*
 * Lets the user name a new archive through the desktop's save dialog, which carries an extra "Add
 * Files Dialog" check box whose state is kept in the program profile. DoModal shows the dialog in
 * a loop. It passes each confirmed path, filter and box state to Accept, which works out the final
 * name and asks before replacing an existing file. A refused replace shows the dialog again.
 */
#include "XTNewZIPFileDialog.h"

#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>

#include "DesktopActions.h"
#include "MessageBox.h"
#include "OperationTexts.h"
#include "ProgramProfile.h"
#include "StringTable.h"
#include "WxText.h"
#include "XTendedFileDlg.h"

namespace {

// The "Add Files Dialog" box inside the desktop's save dialog.
class ContinueHook : public wxFileDialogCustomizeHook {
 public:
  explicit ContinueHook(bool initial) : value_(initial) {}
  void AddCustomControls(wxFileDialogCustomize& customizer) override {
    box_ = customizer.AddCheckBox("Add Files Dialog");
    box_->SetValue(value_);
  }
  // Copies the box state back when the save dialog closes, so value() reports what the user left
  // it at rather than the starting value.
  void TransferDataFromCustomControls() override { value_ = box_->GetValue(); }
  bool value() const { return value_; }

 private:
  bool value_;
  wxFileDialogCheckBox* box_ = nullptr;
};

}  // namespace

CXTNewZIPFileDialog::CXTNewZIPFileDialog(wxWindow* parent, std::string title)
    : parent_(parent), title_(std::move(title)) {
  // A missing key reads as 1, so the box starts checked; any stored value other than 0 also means
  // checked.
  continue_ = ProgramProfile().GetInt("Settings", "ContinueWithAddFilesDialog", 1) != 0;
}

bool CXTNewZIPFileDialog::Accept(const std::string& typedPath, int filterIndex, bool continueFlag) {
  choice_ = ChooseNewArchive(typedPath, filterIndex);
  // An empty path means no archive was chosen; the stored flag stays untouched.
  if (choice_.path.empty()) return false;
  if (choice_.exists &&
      desktop_actions::MessageBoxFormatText(parent_, choice_.path, 6012, TXT_REPLACE_EXISTING,
                                            MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  // The flag is saved only once a name is accepted, so cancelling a replace leaves the profile as
  // it was.
  continue_ = continueFlag;
  ProgramProfile().WriteInt("Settings", "ContinueWithAddFilesDialog", continue_ ? 1 : 0);
  return true;
}

bool CXTNewZIPFileDialog::DoModal() {
  // The replace question comes from Accept, once the kind's extension is on the name.
  wxFileDialog dialog(parent_, ToWx(title_), "", "", ToWx(CXTendedFileDlg::WxWildcard(NewArchiveFilterText())),
                      wxFD_SAVE);
  ContinueHook hook(continue_);
  dialog.SetCustomizeHook(hook);
  while (dialog.ShowModal() == wxID_OK) {
    // wxWidgets counts filters from 0; Accept receives the position counted from 1, so the first
    // filter is 1.
    if (Accept(FromWx(dialog.GetPath()), dialog.GetFilterIndex() + 1, hook.value())) return true;
    // A false Accept with a path set means the replace was refused, so the loop asks again; an
    // empty path ends it.
    if (choice_.path.empty()) return false;
  }
  return false;
}
