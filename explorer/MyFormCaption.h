// The band across the top of the window: a dark title band with the product's
// name, its two pictures and the maker's link, the box of recently opened
// archives (choosing one opens it), a right-click menu of the view switches,
// and dragging it moves the window.
#pragma once

#include <functional>
#include <string>

#include <wx/bmpbndl.h>
#include <wx/font.h>
#include <wx/panel.h>

class wxBitmapComboBox;
class wxHyperlinkCtrl;
class wxMenu;
class wxSizerItem;

// What the caption band needs of the window that holds it; the owner fills in
// every member.
struct CaptionHost {
  // Moved by a drag on the band; receives the band's commands.
  wxWindow* window = nullptr;
  std::function<bool()> admitCommand;
  // False when the archive has gone (it then leaves the recent lists).
  std::function<bool(const std::string& path)> openRecentArchive;
  std::function<std::string()> openArchivePath;
};

class CMyFormCaption : public wxPanel {
 public:
  CMyFormCaption(wxWindow* parent, CaptionHost host);

  // Puts `path` at the top of the recent-archive box (selects it when already first).
  void AddRecentArchive(const std::string& path);
  void RemoveRecentArchive(const std::string& path);
  void ClearRecentSelection();
  wxBitmapComboBox* recentBox() const { return recent_; }
  wxHyperlinkCtrl* makerLink() const { return maker_; }
  // The right-click menu, its items checked as the frame now shows them.
  wxMenu* CreateViewMenu() const;
  // Where the label and the emblem are painted, in the band's coordinates.
  wxRect LabelRect() const;
  wxRect EmblemRect() const;
  const wxFont& titleFont() const { return titleFont_; }
  const wxFont& labelFont() const { return labelFont_; }
  // The label's colour on the band's: the band's own lilac where it reads (a
  // contrast of 4.5:1), else black or white, whichever reads better.
  static wxColour ReadableOn(const wxColour& background, const wxColour& preferred);
  static double ContrastRatio(const wxColour& a, const wxColour& b);

 private:
  void OnPaint();
  void OnSelectRecentArchive();

  CaptionHost host_;
  wxBitmapComboBox* recent_ = nullptr;
  wxHyperlinkCtrl* maker_ = nullptr;
  // Each at its own size and at twice it, for displays scaled by two.
  wxBitmapBundle rightPicture_;  // 327, at the top right
  wxBitmapBundle leftPicture_;   // 343, at the top left
  wxFont titleFont_;
  wxFont labelFont_;
  std::string titleText_;
  std::string labelText_;
  std::string currentArchiveText_;  // the entry chosen last, reselected when a pick fails
  // Where the painted title and label go; the sizer keeps their room.
  wxSizerItem* titleRoom_ = nullptr;
  wxSizerItem* labelRoom_ = nullptr;
};
