/*
 * Draws one of three status pictures, chosen by number, in a fixed 16 by 16 window with the key
 * colour left transparent.
 */
#include "StatusPicture.h"

#include <wx/dcclient.h>

#include "BitmapDrawing.h"
#include "pictures/status_accepted_186.xpm"
#include "pictures/status_information_192.xpm"
#include "pictures/status_refused_189.xpm"

CStatusPicture::CStatusPicture(wxWindow* parent, int id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(16, 16)) {
  SetMinSize(wxSize(16, 16));
  Bind(wxEVT_PAINT, &CStatusPicture::OnPaint, this);
}

// Setting the same number again returns early, so no bitmap is rebuilt and no repaint is queued.
// An unknown number leaves an empty bitmap, which OnPaint skips.
void CStatusPicture::SetPicture(int pictureId) {
  if (pictureId == pictureId_) return;
  pictureId_ = pictureId;
  switch (pictureId) {
    case 186: bitmap_ = wxBitmap(kStatusAccepted_xpm); break;
    case 189: bitmap_ = wxBitmap(kStatusRefused_xpm); break;
    case 192: bitmap_ = wxBitmap(kStatusInformation_xpm); break;
    default: bitmap_ = wxBitmap();
  }
  Refresh();
}

void CStatusPicture::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (bitmap_.IsOk()) DrawTransparentBitmap(dc, bitmap_, 0, 0, kPictureKeyColour);
}
