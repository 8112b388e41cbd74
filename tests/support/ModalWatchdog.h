// Fails a GUI test whose event loop is still running after `limit`, saying
// what is on screen (and what the test waits for, when it says), then ends the
// modal loops one by one from the innermost: a wait that can never end (a page
// that never comes, a dialog nobody answers) fails with its reason instead of
// hanging until ctest's timeout. It acts only while an event loop runs.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <functional>
#include <string>
#include <typeinfo>

class ModalWatchdog {
 public:
  explicit ModalWatchdog(std::chrono::seconds limit, std::function<std::string()> waitingFor = {})
      : limit_(limit), waitingFor_(std::move(waitingFor)) {
    timer_.Bind(wxEVT_TIMER, &ModalWatchdog::OnTick, this);
    timer_.StartOnce(static_cast<int>(std::chrono::milliseconds(limit).count()));
  }
  ~ModalWatchdog() { timer_.Stop(); }
  ModalWatchdog(const ModalWatchdog&) = delete;
  ModalWatchdog& operator=(const ModalWatchdog&) = delete;

  // The windows on screen, newest last: "*" marks a modal one.
  static std::string Windows() {
    std::string list;
    for (wxWindow* window : wxTopLevelWindows) {
      if (!window->IsShown()) continue;
      const auto* dialog = dynamic_cast<wxDialog*>(window);
      list += std::string(list.empty() ? "" : ", ") + typeid(*window).name() + " \"" +
              window->GetLabel().utf8_string() + "\"" + (dialog != nullptr && dialog->IsModal() ? "*" : "");
    }
    if (GtkWidget* box = MessageBox()) {
      gchar* text = nullptr;
      g_object_get(box, "text", &text, nullptr);
      list += std::string(list.empty() ? "" : ", ") + "message box \"" + (text != nullptr ? text : "") + "\"";
      g_free(text);
    }
    return list.empty() ? "none" : list;
  }

 private:
  void OnTick(wxTimerEvent&) {
    if (!fired_) {
      fired_ = true;
      ADD_FAILURE() << "still running after " << limit_.count() << " s"
                    << (waitingFor_ ? ", waiting for " + waitingFor_() : std::string())
                    << "; windows shown: " << Windows();
      timer_.Start(100);
    }
    // One loop a tick: ending an outer loop first would quit the inner one in its place.
    // A message box is the toolkit's own dialog, run in a loop of its own, and
    // always the innermost.
    if (GtkWidget* box = MessageBox()) {
      gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
      return;
    }
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it)
      if (auto* dialog = dynamic_cast<wxDialog*>(*it); dialog != nullptr && dialog->IsModal()) {
        dialog->EndModal(wxID_CANCEL);
        return;
      }
  }

  // A shown message box (wxMessageDialog), or null.
  static GtkWidget* MessageBox() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next)
      if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)))
        found = GTK_WIDGET(it->data);
    g_list_free(windows);
    return found;
  }

  std::chrono::seconds limit_;
  std::function<std::string()> waitingFor_;
  wxTimer timer_;
  bool fired_ = false;
};
