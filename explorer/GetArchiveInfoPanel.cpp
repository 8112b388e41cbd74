/*
 * Builds the General page of the archive information sheet from a totals record. The page has a
 * heading with the type's desktop icon and title, a two-column grid of labels and values, and a
 * vertical bar for the compression ratio. Every value text comes from ValueText, which switches on
 * the control id. The grid and any outside caller asking for a control's text therefore get the
 * same string. The ratio is kept in tenths of a percent and drives both the ratio text and the bar
 * position.
 */
#include "GetArchiveInfoPanel.h"

#include <algorithm>
#include <memory>

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "ArchiveFacts.h"
#include "FileFacts.h"
#include "GradientProgressCtrl.h"
#include "NumberTexts.h"
#include "PathTexts.h"
#include "ShellTypeCache.h"
#include "StringTable.h"
#include "WxText.h"

namespace {

// The icon the desktop shows for the archive's type.
wxBitmap ArchiveIcon(const std::string& path) {
  // The icon is looked up by extension alone. If no icon file is found, or it cannot be loaded,
  // the theme's generic package icon is used, then the plain file icon.
  const std::string iconFile = TypeIconFile(path_text::GetFileExtension(path));
  if (!iconFile.empty()) {
    wxIcon icon(wxIconLocation(ToWx(iconFile)));
    if (icon.IsOk()) {
      wxBitmap bitmap(icon);
      // Icons of any other width are rescaled, so the heading always gets a 48-by-48 picture.
      if (bitmap.GetWidth() != 48)
        bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(48, 48, wxIMAGE_QUALITY_HIGH));
      return bitmap;
    }
  }
  return wxArtProvider::GetBitmap("package-x-generic", wxART_OTHER, wxSize(48, 48)).IsOk()
             ? wxArtProvider::GetBitmap("package-x-generic", wxART_OTHER, wxSize(48, 48))
             : wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(48, 48));
}

}  // namespace

CGetArchiveInfoPanel::CGetArchiveInfoPanel(const ArchiveTotals* totals)
    : CMyResizePropPage(380), totals_(totals) {}

std::string CGetArchiveInfoPanel::ValueText(int id) const {
  // With no totals record, every value is empty, including the title.
  if (totals_ == nullptr) return {};
  const auto number = [&](int64_t n) { return number_text::FormatNumberWithSeparators(n); };
  switch (id) {
    case kTitle: {
      const ArchiveTypeRow* row = FindArchiveTypeByCode(totals_->type);
      return row ? FormatString(188, row->shortName) : std::string("ZIP Archive");
    }
    case kVersion: return VersionNeededText(*totals_);
    case kPath: return totals_->path;
    case kFileSize:
      // An empty path shows N/A instead of asking the file system for a size.
      return totals_->path.empty() ? "N/A" : number(file_facts::GetFileSize(totals_->path));
    case kModified: return number_text::FormatFileModifiedDate(totals_->path);
    case kFiles: return number(totals_->files);
    case kFolders: return number(totals_->folders);
    case kOriginal: return number(totals_->originalTotal);
    case kCompressed: return number(totals_->packedTotal);
    // The per-mille ratio is turned into text here. The bar below uses the same number.
    case kRatio: return RatioText(RatioPerMille(*totals_));
    case kComment: return LoadString(HasComment(*totals_) ? 174 : 166);
    case kEncrypted: return HasEncryptedEntries(*totals_) ? "Yes" : "No";
    default: return {};
  }
}

bool CGetArchiveInfoPanel::OnInitDialog() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* heading = new wxBoxSizer(wxHORIZONTAL);
  heading->Add(new wxStaticBitmap(this, kIcon, ArchiveIcon(totals_ ? totals_->path : "")), 0,
               wxRIGHT | wxALIGN_CENTER_VERTICAL, 12);
  auto* title = new wxStaticText(this, kTitle, ToWx(ValueText(kTitle)));
  wxFont bold = title->GetFont();
  bold.MakeBold();
  title->SetFont(bold.Scaled(1.3f));
  // Sized for the larger font, or the descenders are cut off ("ARJ" read "ARI"):
  // the control's cached best size is still the one of its first font.
  title->InvalidateBestSize();
  const wxSize text = title->GetTextExtent(title->GetLabel());
  // The minimum height takes the larger of the measured text and the refreshed best size, so
  // neither one clips the scaled font.
  title->SetMinSize(wxSize(text.x, std::max(text.y, title->GetBestSize().y)));
  heading->Add(title, 1, wxALIGN_CENTER_VERTICAL);
  top->Add(heading, 0, wxEXPAND | wxALL, 10);
  top->Add(new wxStaticLine(this, 1221), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

  auto* body = new wxBoxSizer(wxHORIZONTAL);
  // The grid has two columns, a 6-pixel gap between rows and a 16-pixel gap between columns. Only
  // the value column grows.
  auto* grid = new wxFlexGridSizer(2, 6, 16);
  grid->AddGrowableCol(1);
  const struct { const char* label; int id; } rows[] = {
      {"Min Version to Extract", kVersion}, {"ZIP File Name", kPath},
      {"ZIP File Size", kFileSize},         {"Modified", kModified},
      {"Files", kFiles},                    {"Folders", kFolders},
      {"Original Size", kOriginal},         {"Compressed Size", kCompressed},
      {"Compression Ratio", kRatio},        {"Main Comment", kComment},
      {"Files Encrypted", kEncrypted}};
  for (const auto& row : rows) {
    grid->Add(new wxStaticText(this, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
    // Values are shortened in the middle, so long paths keep both ends, and the tooltip carries
    // the full text.
    auto* value = new wxStaticText(this, row.id, ToWx(ValueText(row.id)), wxDefaultPosition,
                                   wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
    value->SetToolTip(value->GetLabel());
    // The comment value is always bold. The encrypted value is bold only when some entry is
    // encrypted.
    if ((row.id == kEncrypted && HasEncryptedEntries(*totals_)) || row.id == kComment)
      value->SetFont(bold);
    grid->Add(value, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
  }
  body->Add(grid, 1, wxEXPAND | wxALL, 10);
  bar_ = new CGradientProgressCtrl(this, kRatioBar, true, wxSize(44, 200));
  bar_->SetRange(0, 100);
  bar_->SetStep(1);
  bar_->SetBarColor(0x7D75D6);
  // Without totals the ratio is 0. For example, 423 per mille shows its own text and sets the bar
  // to 42 of 100, because integer division drops the tenth.
  const int ratio = totals_ ? RatioPerMille(*totals_) : 0;
  bar_->SetBarText(RatioText(ratio));
  bar_->SetPos(ratio / 10);
  body->Add(bar_, 0, wxEXPAND | wxALL, 10);
  top->Add(body, 1, wxEXPAND);
  SetSizer(top);
  return true;
}
