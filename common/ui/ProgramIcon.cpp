/*
 * Each picture is an embedded SVG turned into a bitmap bundle with a 48x48 default size. Both the
 * icon bundle and the program identity render that bundle once per size in kIconSizes. Each size
 * is therefore drawn from the vector rather than scaled from one bitmap.
 */
#include "ProgramIcon.h"

#include <vector>

#include <wx/bitmap.h>
#include <wx/icon.h>

#include "GtkGlue.h"
#include "ProgramPictures.h"

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

const char* SvgOf(ProgramPicture picture) {
  switch (picture) {
    case ProgramPicture::kExplorer: return program_pictures::kExplorer;
    case ProgramPicture::kSearchZips: return program_pictures::kSearchZips;
    case ProgramPicture::kWizard: return program_pictures::kWizard;
    case ProgramPicture::kInPlace: return program_pictures::kInPlace;
  }
  // This line is reached only for a value outside the enum, and it falls back to the explorer
  // picture.
  return program_pictures::kExplorer;
}

}  // namespace

wxBitmapBundle ProgramPictureBundle(ProgramPicture picture) {
  return wxBitmapBundle::FromSVG(SvgOf(picture), wxSize(48, 48));
}

wxIconBundle ProgramIconBundle(ProgramPicture picture) {
  const wxBitmapBundle bundle = ProgramPictureBundle(picture);
  wxIconBundle icons;
  for (const int size : kIconSizes) {
    wxIcon icon;
    icon.CopyFromBitmap(bundle.GetBitmap(wxSize(size, size)));
    icons.AddIcon(icon);
  }
  return icons;
}

void SetProgramIdentity(ProgramPicture picture, const char* wmClass) {
  const wxBitmapBundle bundle = ProgramPictureBundle(picture);
  std::vector<wxBitmap> icons;
  // The bitmaps go to the GTK glue in ascending size order, the order of kIconSizes, together with
  // the class name.
  for (const int size : kIconSizes) icons.push_back(bundle.GetBitmap(wxSize(size, size)));
  gtk_glue::SetProgramIdentity(wmClass, icons);
}
