#include "MyFormCaption.h"

#include <cmath>

#include <algorithm>

#include <wx/bmpcbox.h>
#include <wx/dcbuffer.h>
#include <wx/hyperlink.h>
#include <wx/toplevel.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "Accelerators.h"
#include "BitmapDrawing.h"
#include "ColourContrast.h"
#include "GtkGlue.h"
#include "MainFrameCommands.h"
#include "ReadOnlyBitmapComboBox.h"
#include "ShellTypeCache.h"
#include "StringTable.h"
#include "WindowMoveDrag.h"
#include "WxText.h"

#include "pictures/caption/caption_327.xpm"
#include "pictures/caption/caption_327_2x.xpm"
#include "pictures/caption/caption_343.xpm"
#include "pictures/caption/caption_343_2x.xpm"

namespace {

// In points, not pixels, so that the band's text follows the desktop's text
// scale as every other text does; `pixelHeight` is the height at 96 dpi.
wxFont CaptionFont(int pixelHeight) {
  return wxFont(wxFontInfo(pixelHeight * 72.0 / 96.0).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Bold());
}

// A picture whose `transparent` pixels let the band show through.
wxBitmapBundle CaptionPicture(const char* const* single, const char* const* twice, const wxColour& transparent) {
  return wxBitmapBundle::FromBitmaps(MaskedCopy(wxBitmap(single), transparent),
                                     MaskedCopy(wxBitmap(twice), transparent));
}

wxSize TextSize(wxWindow* window, const wxFont& font, const std::string& text) {
  wxClientDC dc(window);
  dc.SetFont(font);
  return dc.GetTextExtent(ToWx(text));
}

}  // namespace

CMyFormCaption::CMyFormCaption(wxWindow* parent, CaptionHost host)
    : wxPanel(parent, wxID_ANY),
      host_(std::move(host)),
      rightPicture_(CaptionPicture(kCaptionPicture327_xpm, kCaptionPicture327_2x_xpm, *wxWHITE)),
      leftPicture_(CaptionPicture(kCaptionPicture343_xpm, kCaptionPicture343_2x_xpm, *wxBLACK)),
      titleText_(LoadString(620)),
      labelText_(LoadString(191)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  titleFont_ = CaptionFont(24);
  labelFont_ = CaptionFont(14);
  // The product has no web site: the maker's name leads to the About box.
  maker_ = new wxHyperlinkCtrl(this, 1026, ToWx(LoadString(665)), wxEmptyString);
  maker_->SetToolTip(ToWx(LoadString(57664).substr(0, LoadString(57664).find('\n'))));
  maker_->SetFont(maker_->GetFont().Smaller());
  recent_ = new CReadOnlyBitmapComboBox(this, 1087);
  // A long path in the box keeps its start and its file name, "/home/…/a.zip".
  gtk_glue::EllipsizeTextCellsInTheMiddle(recent_);

  // The emblem at the left, the name with the maker's link under it, an
  // etched line, then the label over the recent-archive box, which stops 100
  // pixels short of the right edge (and never grows narrower than the label).
  const wxSize titleSize = TextSize(this, titleFont_, titleText_) + wxSize(2, 2);
  const wxSize labelSize = TextSize(this, labelFont_, labelText_);
  auto* name = new wxBoxSizer(wxVERTICAL);
  titleRoom_ = name->Add(titleSize.x, titleSize.y);
  name->Add(maker_, 0, wxALIGN_RIGHT);
  auto* box = new wxBoxSizer(wxVERTICAL);
  labelRoom_ = box->Add(labelSize.x, labelSize.y, 0, wxBOTTOM, 2);
  box->Add(recent_, 0, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->AddSpacer(FromDIP(5) + leftPicture_.GetDefaultSize().x + FromDIP(6));
  sizer->Add(name, 0, wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, FromDIP(3));
  sizer->Add(new wxStaticLine(this, 1164, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
             wxEXPAND | wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, FromDIP(6));
  sizer->Add(box, 1, wxALIGN_CENTER_VERTICAL);
  sizer->AddSpacer(std::max(FromDIP(100), rightPicture_.GetDefaultSize().x));
  SetSizer(sizer);
  sizer->SetItemMinSize(box, labelSize.x, -1);
  SetMinSize(wxSize(-1, std::max({FromDIP(50), sizer->GetMinSize().y, leftPicture_.GetDefaultSize().y + FromDIP(10)})));

  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  // A press on the band moves the window, as its title bar does.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    event.Skip();
    BeginWindowMoveDrag(dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this)), ClientToScreen(event.GetPosition()));
  });
  // The band's menu holds the frame's view switches; its commands go to the frame.
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
    wxMenu* menu = CreateViewMenu();
    const int chosen = GetPopupMenuSelectionFromUser(*menu, event.GetPosition());
    delete menu;
    if (chosen != wxID_NONE) {
      wxCommandEvent command(wxEVT_MENU, chosen);
      host_.window->GetEventHandler()->ProcessEvent(command);
    }
  });
  maker_->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) {
    wxCommandEvent about(wxEVT_MENU, WindowCommandId(ID_ABOUT));
    host_.window->GetEventHandler()->ProcessEvent(about);
  });
  recent_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
    // Opening runs an operation; not from inside the box's own event.
    CallAfter(&CMyFormCaption::OnSelectRecentArchive);
  });
}

wxMenu* CMyFormCaption::CreateViewMenu() const {
  auto* menu = new wxMenu;
  auto check = [&](int command, const char* text) {
    menu->AppendCheckItem(WindowCommandId(command), ToWx(MenuLabel(text, command)));
  };
  check(ID_ALWAYS_ON_TOP, "&Always On Top");
  menu->AppendSeparator();
  check(ID_TREE_PANE, "ZIP &TreeView Pane");
  check(ID_MAIN_TOOLBAR, "&ZIP Main Toolbar");
  check(ID_OPERATIONS_TOOLBAR, "ZI&P Operations Toolbar");
  menu->AppendSeparator();
  check(ID_HELP_PANE, "Help Window");
  check(ID_TIPS_PANE, "Hints and Tips Window");
  // The frame says which switches are on.
  menu->UpdateUI(host_.window->GetEventHandler());
  return menu;
}

void CMyFormCaption::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(wxRect(size).Inflate(2));
  // The right picture only where it leaves the label and the box clear: in a
  // narrow window the text wins.
  const int textRight = std::max(LabelRect().GetRight(), recent_->GetRect().GetRight());
  if (rightPicture_.IsOk() && size.x - rightPicture_.GetDefaultSize().x > textRight)
    dc.DrawBitmap(rightPicture_.GetBitmapFor(this), size.x - rightPicture_.GetDefaultSize().x, 0, true);
  if (leftPicture_.IsOk()) dc.DrawBitmap(leftPicture_.GetBitmapFor(this), EmblemRect().GetPosition(), true);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // The name raised: white, then black two pixels lower right.
  const wxPoint title = titleRoom_->GetPosition();
  dc.SetFont(titleFont_);
  dc.SetTextForeground(*wxWHITE);
  dc.DrawText(ToWx(titleText_), title);
  dc.SetTextForeground(*wxBLACK);
  dc.DrawText(ToWx(titleText_), title + wxPoint(2, 2));
  dc.SetFont(labelFont_);
  dc.SetTextForeground(ReadableOn(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), wxColour(255, 240, 255)));
  dc.DrawText(ToWx(labelText_), labelRoom_->GetPosition());
}

wxRect CMyFormCaption::EmblemRect() const {
  return wxRect(FromDIP(wxPoint(5, 5)), leftPicture_.GetDefaultSize());
}

wxRect CMyFormCaption::LabelRect() const {
  return wxRect(labelRoom_->GetPosition(), labelRoom_->GetSize());
}

double CMyFormCaption::ContrastRatio(const wxColour& a, const wxColour& b) { return ::ContrastRatio(a, b); }

wxColour CMyFormCaption::ReadableOn(const wxColour& background, const wxColour& preferred) {
  return ::ReadableOn({background}, preferred);
}

void CMyFormCaption::AddRecentArchive(const std::string& path) {
  const wxString text = ToWx(path);
  const int at = recent_->FindString(text, true);
  if (at != 0) {
    if (at != wxNOT_FOUND) recent_->Delete(static_cast<unsigned>(at));
    recent_->Insert(text, ShellTypeCache().GetEntryIcon(path, false), 0);
  }
  recent_->SetSelection(0);
  currentArchiveText_ = path;
}

void CMyFormCaption::RemoveRecentArchive(const std::string& path) {
  const int at = recent_->FindString(ToWx(path), true);
  if (at != wxNOT_FOUND) recent_->Delete(static_cast<unsigned>(at));
}

void CMyFormCaption::ClearRecentSelection() {
  if (recent_->GetCount() > 0) recent_->SetSelection(wxNOT_FOUND);
  currentArchiveText_.clear();
}

void CMyFormCaption::OnSelectRecentArchive() {
  const std::string path = FromWx(recent_->GetStringSelection());
  if (path.empty() || !host_.admitCommand()) return;
  if (host_.openRecentArchive(path)) return;
  // The entry has left the box; it shows the archive that is open, or nothing.
  const std::string open = host_.openArchivePath();
  const int current = open.empty() ? wxNOT_FOUND : recent_->FindString(ToWx(open), true);
  recent_->SetSelection(current);
  currentArchiveText_ = current == wxNOT_FOUND ? std::string() : open;
}
