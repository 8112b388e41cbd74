// The toolkit loads image decoders and the icon theme from packages a minimal
// install leaves out (they are only recommended). Without them windows fail at
// run time ("Could not load a pixbuf ... bullet-symbolic.svg"), so each is
// checked by name here, with the package that brings it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::set<std::string> PixbufFormats() {
  std::set<std::string> names;
  GSList* formats = gdk_pixbuf_get_formats();
  for (GSList* it = formats; it != nullptr; it = it->next)
    names.insert(gdk_pixbuf_format_get_name(static_cast<GdkPixbufFormat*>(it->data)));
  g_slist_free(formats);
  return names;
}

// Decodes a picture from memory through the loader for its MIME type; empty on success.
std::string DecodeError(const char* mimeType, const std::string& data) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type(mimeType, &error);
  std::string message;
  if (loader == nullptr) {
    message = error ? error->message : "no loader";
  } else {
    const bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(data.data()), data.size(), &error) &&
                    gdk_pixbuf_loader_close(loader, &error);
    if (!ok || gdk_pixbuf_loader_get_pixbuf(loader) == nullptr) message = error ? error->message : "no picture";
    g_object_unref(loader);
  }
  if (error) g_error_free(error);
  return message;
}

const char kSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="red"/></svg>)";

}  // namespace

TEST(DesktopLoaders, ThePixbufLoadersTheWindowsUseArePresent) {
  const std::set<std::string> formats = PixbufFormats();
  const struct {
    const char* format;
    const char* package;
  } needed[] = {{"png", "libgdk-pixbuf-2.0-0"}, {"svg", "librsvg2-common"}, {"xpm", "libgdk-pixbuf-2.0-0"}};
  for (const auto& [format, package] : needed)
    EXPECT_TRUE(formats.count(format) != 0)
        << "GTK has no " << format << " picture loader (install the Debian package " << package
        << ", which scripts/bootstrap lists)";
  EXPECT_EQ(DecodeError("image/svg+xml", kSvg), "")
      << "an SVG picture could not be decoded (Debian package librsvg2-common)";
}

TEST(DesktopLoaders, TheThemesPicturesLoad) {
  // GTK's start registers its resources, with or without a display to open.
  gtk_init_check(nullptr, nullptr);
  GError* error = nullptr;
  // GTK's own theme draws check boxes and menu bullets from SVG files of its resources.
  GdkPixbuf* bullet = gdk_pixbuf_new_from_resource("/org/gtk/libgtk/theme/Adwaita/assets/bullet-symbolic.svg", &error);
  EXPECT_NE(bullet, nullptr) << "GTK's theme picture bullet-symbolic.svg could not be loaded: "
                             << (error ? error->message : "no picture") << " (Debian package librsvg2-common)";
  if (bullet) g_object_unref(bullet);
  g_clear_error(&error);

  // The explorer's toolbar asks the icon theme for these by name.
  GtkIconTheme* theme = gtk_icon_theme_new();
  gtk_icon_theme_set_custom_theme(theme, "Adwaita");
  for (const char* name : {"document-open", "document-save"}) {
    GdkPixbuf* icon = gtk_icon_theme_load_icon(theme, name, 24, GTK_ICON_LOOKUP_FORCE_SIZE, &error);
    EXPECT_NE(icon, nullptr) << "the Adwaita icon \"" << name << "\" could not be loaded: "
                             << (error ? error->message : "not found") << " (Debian package adwaita-icon-theme)";
    if (icon) g_object_unref(icon);
    g_clear_error(&error);
  }
  g_object_unref(theme);
}
