// The status picture of the archive-name and unzip-folder pages: drawn with its
// green key transparent wherever the page's placeholder stands.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class CStatusPicture : public wxWindow {
 public:
  CStatusPicture(wxWindow* parent, int id);
  // 186 accepted, 189 refused, 192 information.
  void SetPicture(int pictureId);
  int picture() const { return pictureId_; }

 private:
  void OnPaint(wxPaintEvent& event);

  int pictureId_ = 0;
  wxBitmap bitmap_;
};
