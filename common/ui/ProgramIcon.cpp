#include "ProgramIcon.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <string>

#include <wx/bitmap.h>
#include <wx/icon.h>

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
  return program_pictures::kExplorer;
}

#ifdef GDK_WINDOWING_X11
gboolean SetWindowClassBeforeMap(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
  GtkWidget* widget = GTK_WIDGET(g_value_get_object(&values[0]));
  GdkWindow* window = GTK_IS_WINDOW(widget) ? gtk_widget_get_window(widget) : nullptr;
  if (window != nullptr && GDK_IS_X11_WINDOW(window)) {
    std::string& windowClass = *static_cast<std::string*>(data);
    XClassHint hint{const_cast<char*>(g_get_prgname()), windowClass.data()};
    XSetClassHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hint);
  }
  return TRUE;  // every window, for as long as the program runs
}
#endif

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
  g_set_prgname(wmClass);
  gdk_set_program_class(wmClass);
#ifdef GDK_WINDOWING_X11
  // The display keeps the class it had when it opened, so each window is told
  // its own just before it is mapped (when window managers read it).
  static std::string windowClass;
  if (windowClass.empty())
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, &SetWindowClassBeforeMap, &windowClass,
                               nullptr);
  windowClass = wmClass;
#endif
  const wxBitmapBundle bundle = ProgramPictureBundle(picture);
  GList* pixbufs = nullptr;
  for (const int size : kIconSizes) {
    wxBitmap bitmap = bundle.GetBitmap(wxSize(size, size));
    // The list holds its own references; the bitmaps may go.
    pixbufs = g_list_append(pixbufs, g_object_ref(bitmap.GetPixbuf()));
  }
  gtk_window_set_default_icon_list(pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
}
