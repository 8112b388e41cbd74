// The band across the top of the window: the product's name and the box of
// recently opened archives (choosing one opens it).
#pragma once

#include <string>

#include <wx/panel.h>

class CMainFrame;
class wxBitmapComboBox;

class CMyFormCaption : public wxPanel {
 public:
  CMyFormCaption(wxWindow* parent, CMainFrame* frame);

  // Puts `path` at the top of the recent-archive box (selects it when already first).
  void AddRecentArchive(const std::string& path);
  void RemoveRecentArchive(const std::string& path);
  wxBitmapComboBox* recentBox() const { return recent_; }

 private:
  void OnSelectRecentArchive();

  CMainFrame* frame_;
  wxBitmapComboBox* recent_ = nullptr;
};
