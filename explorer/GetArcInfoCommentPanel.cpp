/*
 * Shows an archive comment in a multi-line box and tracks edits to it. The caller sets comment_
 * before the page is built, and the controls are made from it. Every later change, whether by
 * typing, loading a file or cutting, goes through CommentChanged. CommentChanged copies the box
 * back into comment_, sets modified_, and refreshes the length line, label, Cut button and icon.
 * Loading, editing and cutting depend on the archive type's canEditComment capability. The folder
 * last used for loading is read from the program profile on construction and written back on
 * destruction.
 */
#include "GetArcInfoCommentPanel.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ArchiveCapabilities.h"
#include "ArchiveComment.h"
#include "FileFacts.h"
#include "MessageBox.h"
#include "OperationOptions.h"
#include "ProgramProfile.h"
#include "StringTable.h"
#include "TextCodec.h"
#include "WxText.h"

namespace {

constexpr char kSection[] = "Settings\\ZipInfoCommentDlg";
constexpr char kFolderValue[] = "InitialFolderPath";

// Falls back to the root folder when HOME is unset. The trailing slash matches the form in which
// the load handler stores folders.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? std::string(home) + "/" : std::string("/");
}

}  // namespace

CGetArcInfoCommentPanel::CGetArcInfoCommentPanel(const ArchiveTotals* totals, int type)
    : CMyResizePropPage(382),
      totals_(totals),
      type_(type),
      initialFolder_(ProgramProfile().GetString(kSection, kFolderValue, HomeFolder())) {}

CGetArcInfoCommentPanel::~CGetArcInfoCommentPanel() {
  ProgramProfile().WriteString(kSection, kFolderValue, initialFolder_);
}

bool CGetArcInfoCommentPanel::IsEditable() const { return ArchiveCapabilitiesOf(type_).canEditComment; }
bool CGetArcInfoCommentPanel::IsTooLong() const { return !CommentFits(comment_); }

bool CGetArcInfoCommentPanel::OnInitDialog() {
  // A type of -1 is replaced by the totals record's type here. With no totals record it stays -1
  // and is looked up as it is.
  if (type_ == -1 && totals_ != nullptr) type_ = totals_->type;
  auto* top = new wxBoxSizer(wxVERTICAL);
  const ArchiveTypeRow* row = FindArchiveTypeByCode(type_);
  auto* title = new wxStaticText(this, kTitle, row ? ToWx(FormatString(189, row->shortName)) : "ZIP Comment");
  wxFont bold = title->GetFont();
  bold.MakeBold();
  title->SetFont(bold);
  top->Add(title, 0, wxALL, 10);
  top->Add(new wxStaticLine(this, 1221), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* lengthRow = new wxBoxSizer(wxHORIZONTAL);
  label_ = new wxStaticText(this, kLabel, ToWx(LoadString(443)));
  label_->SetFont(bold);
  lengthRow->Add(label_, 0, wxALIGN_CENTER_VERTICAL);
  length_ = new wxStaticText(this, kLength, "");
  lengthRow->Add(length_, 1, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
  icon_ = new wxStaticBitmap(this, kIcon, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_OTHER, wxSize(24, 24)));
  lengthRow->Add(icon_, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(lengthRow, 0, wxEXPAND | wxALL, 10);
  // filling_ is raised while the initial text is set, so that text is not counted as a user
  // change.
  filling_ = true;
  edit_ = new wxTextCtrl(this, kEdit, ToWx(comment_), wxDefaultPosition, wxSize(-1, 160),
                         wxTE_MULTILINE | wxHSCROLL);
  filling_ = false;
  top->Add(edit_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* load = new wxButton(this, kLoadButton, "Load ZIP Comment from File");
  toolTip_.Create(this);
  toolTip_.AddTool(load, 1416, 1);
  cut_ = new wxButton(this, kCutButton, "&Cut");
  toolTip_.AddTool(cut_, 1417, 1);
  buttons->Add(load, 0, wxRIGHT, 6);
  buttons->Add(cut_, 0);
  top->Add(buttons, 0, wxALL, 10);
  SetSizer(top);

  // The first length text uses "Not present" for an empty comment. Later changes pass "Not
  // present!" instead.
  ShowLength("Not present");
  const bool editable = IsEditable();
  load->Enable(editable);
  edit_->SetEditable(editable);
  // For a read-only type, the box stays enabled but not editable while it holds text, so the text
  // can still be scrolled and selected. The box is disabled only when there is neither text nor
  // the right to edit.
  edit_->Enable(editable || !comment_.empty());
  cut_->Enable(editable && !comment_.empty());
  icon_->Show(!comment_.empty());
  // Building the controls is not a change, so the flag is cleared after they are filled.
  modified_ = false;

  edit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    // Typing marks the comment modified with label 442. ChangeValue sends no wxEVT_TEXT, so the
    // load and cut paths call CommentChanged themselves.
    if (!filling_) CommentChanged(442);
  });
  load->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    wxFileDialog dialog(this, ToWx(LoadString(151)), ToWx(initialFolder_), "",
                        "Text files (*.txt)|*.txt|All Files (*.*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    // The chosen folder is kept with a trailing slash and saved to the profile when the page is
    // destroyed.
    initialFolder_ = FromWx(dialog.GetDirectory()) + "/";
    LoadCommentFromFile(FromWx(dialog.GetPath()));
  });
  cut_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    comment_ = FromWx(edit_->GetValue());
    // An empty comment leaves nothing to cut, so no question is asked. Only Yes cuts.
    if (comment_.empty()) return;
    if (ShowMessageBox(this, LoadString(145), LoadString(6012), MB_YESNO | MB_ICONQUESTION) == IDYES)
      CutComment();
  });
  return true;
}

void CGetArcInfoCommentPanel::ShowLength(const char* emptyText) {
  std::string text = CommentLengthText(comment_, emptyText);
  // A comment over the limit gets this note appended and its length drawn in red. Otherwise the
  // page's own text colour is restored.
  if (IsTooLong()) text += "  (more than the 65,535 bytes an archive comment can hold)";
  length_->SetLabel(ToWx(text));
  length_->SetForegroundColour(IsTooLong() ? *wxRED : GetForegroundColour());
}

void CGetArcInfoCommentPanel::CommentChanged(unsigned labelId) {
  modified_ = true;
  comment_ = FromWx(edit_->GetValue());
  ShowLength("Not present!");
  label_->SetLabel(ToWx(LoadString(labelId)));
  cut_->Enable(IsEditable() && !comment_.empty());
  icon_->Show(!comment_.empty());
  // Layout is redone because relabelling and showing or hiding the icon change the sizes in the
  // row.
  Layout();
}

bool CGetArcInfoCommentPanel::LoadCommentFromFile(const std::string& path) {
  // A positive check result is the string id of a refusal message to show. A negative result
  // refuses silently. Zero goes on, but only for an editable type.
  const int check = CheckCommentFileSize(file_facts::GetFileSize(path));
  if (check > 0) {
    ShowMessageBox(this, LoadString(static_cast<unsigned>(check)), LoadString(6012), MB_OK | MB_ICONERROR);
    return false;
  }
  if (check < 0 || !IsEditable()) return false;
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  // The text is cut at the first NUL byte. With no NUL, find gives npos and substr keeps the whole
  // file.
  text = text.substr(0, text.find('\0'));
  // Bytes that are not valid UTF-8 are taken as code page 437 text and converted.
  if (!IsValidUtf8(text)) text = Cp437ToUtf8(text);
  // ChangeValue sends no text event, so CommentChanged is called directly, with the same label id
  // 442 that typing uses.
  edit_->ChangeValue(ToWx(text));
  CommentChanged(442);
  return true;
}

void CGetArcInfoCommentPanel::CutComment() {
  // A cut uses label 444, where edits and loads use 442.
  edit_->ChangeValue("");
  CommentChanged(444);
}
