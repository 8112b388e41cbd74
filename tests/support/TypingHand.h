// A user typing into every text box a window shows (text boxes, editable
// drop-downs, number boxes, date boxes): each takes the focus and gets a few
// keys, a Backspace among them, as the toolkit delivers keys from the
// keyboard. Tests read the toolkit's warnings meanwhile.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace typing_hand {

inline void Settle(int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
}

// The text boxes of `window` a user can type into now, in the order of the
// window's children.
inline std::vector<wxWindow*> TextBoxes(wxWindow* window) {
  std::vector<wxWindow*> boxes;
  std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
      if (!child->IsShownOnScreen() || !child->IsEnabled()) continue;
      if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
        if (text->IsEditable()) boxes.push_back(child);
        continue;
      }
      if (auto* combo = dynamic_cast<wxComboBox*>(child)) {
        if (combo->IsEditable()) boxes.push_back(child);
        continue;
      }
      // Number boxes and date boxes are entries of the toolkit's own.
      if (GtkWidget* widget = child->GetHandle(); widget != nullptr && GTK_IS_ENTRY(widget) && child->AcceptsFocus()) {
        boxes.push_back(child);
        continue;
      }
      walk(child);
    }
  };
  walk(window);
  return boxes;
}

// One key pressed and let go on `top`'s window, delivered as the toolkit
// delivers the keyboard's: to the window, which hands it to its focused box.
inline void PressKey(GtkWidget* top, guint keyval) {
  GdkWindow* window = gtk_widget_get_window(top);
  if (window == nullptr) return;
  GdkDisplay* display = gdk_window_get_display(window);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = FALSE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    event->key.group = count > 0 ? static_cast<guint8>(keys[0].group) : 0;
    gdk_event_set_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
}

// Types into each text box of `window`; the number typed into.
inline size_t TypeIntoEveryTextBox(wxWindow* window) {
  wxWindow* top = wxGetTopLevelParent(window);
  const std::vector<wxWindow*> boxes = TextBoxes(window);
  for (wxWindow* box : boxes) {
    box->SetFocus();
    Settle(50);
    for (const guint key : {guint(GDK_KEY_a), guint(GDK_KEY_b), guint(GDK_KEY_BackSpace), guint(GDK_KEY_1)}) {
      PressKey(top->GetHandle(), key);
      Settle(20);
    }
  }
  return boxes.size();
}

}  // namespace typing_hand
