// A dialog whose background is a picture (the skin): the skin is painted as the
// background, the window's shape can be cut from the skin's non-transparent
// pixels, static-style controls show the skin through (sliders keep their own
// background), and the dialog can be dragged by its client area.
#pragma once

#include <string>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/region.h>

class CSkinnedDialog : public wxDialog {
 public:
  CSkinnedDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

  // An embedded XPM picture.
  bool LoadSkin(const char* const* xpm);
  // A picture file of any format the toolkit reads.
  bool LoadSkinFile(const std::string& fileName);
  // A copy of the caller's bitmap, owned by the dialog.
  bool CopySkin(const wxBitmap& bitmap);
  void FreeSkin();
  bool HasSkin() const { return skin_.IsOk(); }
  bool OwnsSkin() const { return ownsSkin_; }

  void SetUseRegion(bool use);
  void SetTransparentColor(const wxColour& colour);
  void SetTransparentControls(bool transparent) { transparentControls_ = transparent; }
  void SetDragByClientArea(bool drag) { dragByClientArea_ = drag; }

  // The shape last given to the window (client coordinates); empty: the whole window.
  const wxRegion& shape() const { return shape_; }

 private:
  void ApplySkinRegion();
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void AddChild(wxWindowBase* child) override;

  bool useRegion_ = false;
  bool transparentControls_ = true;
  bool dragByClientArea_ = false;
  bool ownsSkin_ = false;
  wxColour transparent_{0, 255, 0};
  wxBitmap skin_;
  wxRegion shape_;
};
