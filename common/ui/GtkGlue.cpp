/*
 * Wraps GTK, GDK and GLib calls for wx windows and native widgets. Most functions take a wxWindow
 * or an untyped widget pointer, check for null and, where the code checks it, for the expected GTK
 * type, and otherwise do nothing or return false, zero or empty. Some state lives on: the window
 * class that a map emission hook reads, lock-key callbacks freed when their owner is destroyed,
 * and CSS providers and signal handlers held by the widgets.
 */
#include "GtkGlue.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

namespace gtk_glue {

namespace {

// On GTK, GetHandle gives the window's GtkWidget; a null window gives null, so callers need only
// one check.
GtkWidget* Widget(wxWindow* window) {
  return window != nullptr ? window->GetHandle() : nullptr;
}

#ifdef GDK_WINDOWING_X11
gboolean SetWindowClassBeforeMap(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
  // values[0] is the widget being mapped; only a GtkWindow whose GdkWindow is an X11 window gets
  // the hint, because XSetClassHint needs an X window id.
  GtkWidget* widget = GTK_WIDGET(g_value_get_object(&values[0]));
  GdkWindow* window = GTK_IS_WINDOW(widget) ? gtk_widget_get_window(widget) : nullptr;
  if (window != nullptr && GDK_IS_X11_WINDOW(window)) {
    std::string& windowClass = *static_cast<std::string*>(data);
    // The hint pairs the program name from g_set_prgname with the class last stored by
    // SetProgramIdentity, read at each map, so a later call affects windows mapped from then on.
    XClassHint hint{const_cast<char*>(g_get_prgname()), windowClass.data()};
    XSetClassHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hint);
  }
  // Returning TRUE keeps the emission hook installed.
  return TRUE;  // every window, for as long as the program runs
}
#endif

}  // namespace

bool CancelNativeDialog() {
  GList* windows = gtk_window_list_toplevels();
  GtkDialog* found = nullptr;
  // The last visible dialog in GTK's list is the one answered; g_list_free then frees only the
  // list, not the windows.
  for (GList* item = windows; item != nullptr; item = item->next)
    if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      found = GTK_DIALOG(item->data);
  g_list_free(windows);
  if (found == nullptr) return false;
  // The cancel response reaches the dialog's owner exactly as if the user had cancelled.
  gtk_dialog_response(found, GTK_RESPONSE_CANCEL);
  return true;
}

void SetProgramIdentity(const char* wmClass, const std::vector<wxBitmap>& icons) {
  g_set_prgname(wmClass);
  gdk_set_program_class(wmClass);
#ifdef GDK_WINDOWING_X11
  // The display keeps the class it had when it opened, so each window is told
  // its own just before it is mapped (when window managers read it).
  static std::string windowClass;
  // The hook is added on the first call only; later calls just change the string it reads.
  if (windowClass.empty())
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, &SetWindowClassBeforeMap, &windowClass,
                               nullptr);
  windowClass = wmClass;
#endif
  GList* pixbufs = nullptr;
  // The list holds its own references; the bitmaps may go.
  for (const wxBitmap& bitmap : icons) pixbufs = g_list_append(pixbufs, g_object_ref(bitmap.GetPixbuf()));
  gtk_window_set_default_icon_list(pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
}

std::string ThemeIconFileOfMimeType(const std::string& mimeType) {
  // MIME type to content type to themed icon to a 256-pixel non-SVG file name; an empty string
  // comes back whenever a step fails.
  gchar* contentType = g_content_type_from_mime_type(mimeType.c_str());
  if (contentType == nullptr) return {};
  GIcon* icon = g_content_type_get_icon(contentType);
  g_free(contentType);
  if (icon == nullptr) return {};
  std::string file;
  if (GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, 256,
                                                         GTK_ICON_LOOKUP_NO_SVG)) {
    if (const char* name = gtk_icon_info_get_filename(info)) file = name;
    g_object_unref(info);
  }
  g_object_unref(icon);
  return file;
}

void PrepareSvgDecoder() {
  // Decodes a 1x1 picture once through the SVG pixbuf loader; without an SVG loader the function
  // returns at once, and write and close errors are not reported.
  static const char kPicture[] = "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'/>";
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
  if (loader == nullptr) return;
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(kPicture), sizeof kPicture - 1, nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
}

LockKeys LockKeyState() {
  GdkDisplay* display = gdk_display_get_default();
  GdkKeymap* keymap = display != nullptr ? gdk_keymap_get_for_display(display) : nullptr;
  // No display or keymap gives a default LockKeys.
  if (keymap == nullptr) return {};
  return {gdk_keymap_get_caps_lock_state(keymap) != FALSE, gdk_keymap_get_num_lock_state(keymap) != FALSE,
          gdk_keymap_get_scroll_lock_state(keymap) != FALSE};
}

namespace {
void OnKeymapStateChanged(GdkKeymap*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }
}  // namespace

void WatchLockKeys(wxWindow* owner, std::function<void()> changed) {
  GdkDisplay* display = gdk_display_get_default();
  GdkKeymap* keymap = display != nullptr ? gdk_keymap_get_for_display(display) : nullptr;
  if (owner == nullptr || keymap == nullptr) return;
  // The callback lives on the heap so its address can go to GLib as user data; it is disconnected
  // and deleted when owner is destroyed.
  auto* call = new std::function<void()>(std::move(changed));
  const gulong handler = g_signal_connect(keymap, "state-changed", G_CALLBACK(OnKeymapStateChanged), call);
  owner->Bind(wxEVT_DESTROY, [owner, keymap, handler, call](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != owner) return;  // a child's
    g_signal_handler_disconnect(keymap, handler);
    delete call;
  });
}

uint32_t CurrentEventTime() { return gtk_get_current_event_time(); }

void ActivateNow(wxWindow* window) {
  GtkWidget* widget = Widget(window);
  if (widget == nullptr || !GTK_IS_WINDOW(widget)) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  // On X11 the X server's current time is passed to the present call; on other backends
  // GDK_CURRENT_TIME is passed.
  uint32_t now = GDK_CURRENT_TIME;
  if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow)) now = gdk_x11_get_server_time(gdkWindow);
  gtk_window_present_with_time(GTK_WINDOW(widget), now);
}

bool BeginWindowMove(wxWindow* window, const wxPoint& screenPoint, uint32_t time) {
  GtkWidget* widget = Widget(window);
  if (widget == nullptr || !GTK_IS_WINDOW(widget)) return false;
  // The drag uses button 1; time should be the pressing event's time, such as CurrentEventTime
  // gives during that event.
  gtk_window_begin_move_drag(GTK_WINDOW(widget), 1, screenPoint.x, screenPoint.y, time);
  return true;
}

bool FrameOrigin(wxWindow* window, wxPoint* origin) {
  GtkWidget* widget = Widget(window);
  GdkWindow* gdkWindow = widget != nullptr && GTK_IS_WINDOW(widget) ? gtk_widget_get_window(widget) : nullptr;
  // Only X11 tells where a window is; a hidden one has no frame.
  if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow) || !gdk_window_is_visible(gdkWindow)) return false;
  GdkRectangle frame{};
  // The frame extents include the window manager's decorations, so the origin is the frame's
  // top-left corner, not the inside's.
  gdk_window_get_frame_extents(gdkWindow, &frame);
  *origin = wxPoint(frame.x, frame.y);
  return true;
}

void GiveOwnWindowGroup(wxWindow* window) {
  GtkWidget* widget = Widget(window);
  if (widget == nullptr || !GTK_IS_WINDOW(widget)) return;
  // A new group holding only this window; GTK confines grabs to a window group, so grabs in other
  // groups no longer block input here.
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, GTK_WINDOW(widget));
  g_object_unref(group);  // the window keeps it
}

bool AnimationsEnabled() {
  GtkSettings* settings = gtk_settings_get_default();
  // Without GTK settings, animations count as off.
  if (settings == nullptr) return false;
  gboolean enabled = FALSE;
  g_object_get(settings, "gtk-enable-animations", &enabled, nullptr);
  return enabled != FALSE;
}

bool PrimaryMonitorMode(MonitorMode* mode) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return false;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Without a primary monitor, the first monitor is used.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return false;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  // Geometry is in logical pixels; multiplying by the scale gives device pixels: 1280x720 at scale
  // 2 becomes 2560x1440.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  mode->width = area.width * scale;
  mode->height = area.height * scale;
  // GDK gives the refresh rate in millihertz, rounded here to whole hertz: 59940 becomes 60.
  mode->refreshHz = (gdk_monitor_get_refresh_rate(monitor) + 500) / 1000;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  GdkVisual* visual = screen != nullptr ? gdk_screen_get_system_visual(screen) : nullptr;
  mode->depth = visual != nullptr ? gdk_visual_get_depth(visual) : 0;
  // False when width, height or depth is zero, for example when no system visual is found.
  return mode->width > 0 && mode->height > 0 && mode->depth > 0;
}

void UseUpArrowForAscending() {
  // Does nothing without default GTK settings.
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-alternative-sort-arrows", TRUE, nullptr);
}

void SetButtonFlat(wxWindow* button, bool flat) {
  GtkWidget* widget = Widget(button);
  if (widget != nullptr && GTK_IS_BUTTON(widget))
    gtk_button_set_relief(GTK_BUTTON(widget), flat ? GTK_RELIEF_NONE : GTK_RELIEF_NORMAL);
}

namespace {
gboolean WriteTwoDigits(GtkSpinButton* spin, gpointer) {
  const int value = gtk_spin_button_get_value_as_int(spin);
  // Values 0 to 9 get a leading zero (7 shows "07"); negatives and values of 10 or more show as
  // they are (-3 shows "-3").
  const std::string shown = value >= 0 && value < 10 ? "0" + std::to_string(value) : std::to_string(value);
  // The entry is written only when its text differs from the wanted text.
  if (shown != gtk_entry_get_text(GTK_ENTRY(spin))) gtk_entry_set_text(GTK_ENTRY(spin), shown.c_str());
  // TRUE tells the spin button that the text is handled, so it writes none of its own.
  return TRUE;
}
}  // namespace

void ShowTwoDigits(wxWindow* spinControl) {
  GtkWidget* widget = Widget(spinControl);
  if (widget == nullptr || !GTK_IS_SPIN_BUTTON(widget)) return;
  g_signal_connect(widget, "output", G_CALLBACK(WriteTwoDigits), nullptr);
  // Run once at once so the current value shows two digits before its first change.
  WriteTwoDigits(GTK_SPIN_BUTTON(widget), nullptr);
}

void EllipsizeTextCellsInTheMiddle(wxWindow* combo) {
  GtkWidget* widget = Widget(combo);
  if (widget == nullptr || !GTK_IS_CELL_LAYOUT(widget)) return;
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
  for (GList* at = cells; at != nullptr; at = at->next)
    if (GTK_IS_CELL_RENDERER_TEXT(at->data)) g_object_set(at->data, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
  g_list_free(cells);
}

void SetTextCellUnderline(void* textRenderer, bool on) {
  if (textRenderer != nullptr)
    g_object_set(textRenderer, "underline", on ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE, nullptr);
}

void SetTreeViewLook(void* treeView, const TreeViewLook& look) {
  if (treeView == nullptr) return;
  GtkTreeView* tree = GTK_TREE_VIEW(treeView);
  // Grid lines are either both or none; GetTreeViewLook reads anything other than both, such as
  // horizontal only, as false.
  gtk_tree_view_set_grid_lines(tree, look.gridLines ? GTK_TREE_VIEW_GRID_LINES_BOTH : GTK_TREE_VIEW_GRID_LINES_NONE);
  gtk_tree_view_set_activate_on_single_click(tree, look.singleClick);
  gtk_tree_view_set_hover_selection(tree, look.hoverSelection);
}

TreeViewLook GetTreeViewLook(void* treeView) {
  TreeViewLook look;
  if (treeView == nullptr) return look;
  GtkTreeView* tree = GTK_TREE_VIEW(treeView);
  look.gridLines = gtk_tree_view_get_grid_lines(tree) == GTK_TREE_VIEW_GRID_LINES_BOTH;
  look.singleClick = gtk_tree_view_get_activate_on_single_click(tree) != FALSE;
  look.hoverSelection = gtk_tree_view_get_hover_selection(tree) != FALSE;
  return look;
}

// A null instance gives 0, the id that DisconnectSignal ignores; swapped makes GLib pass data as
// the relay's first argument.
unsigned long ConnectSignal(void* instance, const char* signal, SignalRelay relay, void* data, bool swapped) {
  if (instance == nullptr) return 0;
  return g_signal_connect_data(instance, signal, relay, data, nullptr,
                               swapped ? G_CONNECT_SWAPPED : static_cast<GConnectFlags>(0));
}

void DisconnectSignal(void* instance, unsigned long id) {
  if (instance != nullptr && id != 0) g_signal_handler_disconnect(instance, id);
}

void SetSelectFunction(void* treeView, SelectFunction function, void* data) {
  if (treeView == nullptr) return;
  // The function is cast to GtkTreeSelectionFunc, so its parameters must match; no destroy notify
  // is given, so data stays the caller's to free.
  gtk_tree_selection_set_select_function(gtk_tree_view_get_selection(GTK_TREE_VIEW(treeView)),
                                         reinterpret_cast<GtkTreeSelectionFunc>(function), data, nullptr);
}

void* PressedSelectedRow(void* treeView, const void* buttonEvent) {
  if (treeView == nullptr || buttonEvent == nullptr) return nullptr;
  GtkTreeView* tree = GTK_TREE_VIEW(treeView);
  const auto* event = static_cast<const GdkEvent*>(buttonEvent);
  guint button = 0;
  GdkModifierType modifiers{};
  gdouble x = 0, y = 0;
  // Only a plain left-button press, without Shift or Ctrl, on the rows' bin window qualifies.
  if (gdk_event_get_event_type(event) != GDK_BUTTON_PRESS || !gdk_event_get_button(event, &button) ||
      button != 1 || !gdk_event_get_state(event, &modifiers) ||
      (modifiers & (GDK_SHIFT_MASK | GDK_CONTROL_MASK)) != 0 ||
      gdk_event_get_window(event) != gtk_tree_view_get_bin_window(tree) || !gdk_event_get_coords(event, &x, &y))
    return nullptr;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(tree);
  GtkTreePath* path = nullptr;
  // The press must hit a row while at least two rows are selected.
  if (gtk_tree_selection_count_selected_rows(selection) < 2 ||
      !gtk_tree_view_get_path_at_pos(tree, static_cast<gint>(x), static_cast<gint>(y), &path, nullptr, nullptr,
                                     nullptr))
    return nullptr;
  // The caller owns the returned path and frees it with FreePath; an unselected row's path is
  // freed here and null returned.
  if (gtk_tree_selection_path_is_selected(selection, path)) return path;
  gtk_tree_path_free(path);
  return nullptr;
}

void SetTreeViewCursor(void* treeView, int row) {
  if (treeView == nullptr || row < 0) return;
  // A path of one index: the top-level row numbered row.
  GtkTreePath* path = gtk_tree_path_new_from_indicesv(&row, 1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(treeView), path, nullptr, FALSE);
  gtk_tree_path_free(path);
}

bool AddWidgetCss(void* widget, const char* css) {
  if (widget == nullptr) return false;
  GtkCssProvider* provider = gtk_css_provider_new();
  // Length -1 means css is read up to its terminating NUL; text that fails to parse gives false
  // and the provider is not added.
  const bool loaded = gtk_css_provider_load_from_data(provider, css, -1, nullptr) != FALSE;
  if (loaded)
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(widget)), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Once added, the style context holds its own reference, so ours is dropped whether or not
  // loading worked.
  g_object_unref(provider);
  return loaded;
}

void SelectOnlyRow(void* treeView, void* path) {
  if (treeView == nullptr || path == nullptr) return;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(treeView));
  // All rows are unselected first, so the path's row is left as the only one selected.
  gtk_tree_selection_unselect_all(selection);
  gtk_tree_selection_select_path(selection, static_cast<GtkTreePath*>(path));
}

void FreePath(void* path) {
  // A null path is ignored.
  if (path != nullptr) gtk_tree_path_free(static_cast<GtkTreePath*>(path));
}

}  // namespace gtk_glue
