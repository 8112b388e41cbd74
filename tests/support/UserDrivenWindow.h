// Plays the user in the explorer's GUI tests: while the test's code waits in a
// modal window, a timer finds that window and works its controls the way a user
// would (typing into a box, ticking, choosing, pressing a button), one scripted
// step per window. A window nobody scripted is recorded and cancelled, so a test
// never hangs on it.
#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

class UserScript : public wxTimer, public wxModalDialogHook {
 public:
  UserScript() {
    Register();
    Start(30);
  }
  ~UserScript() override {
    Stop();
    Unregister();
  }

  // The next modal window of type Dialog is handed to `act`.
  template <class Dialog>
  void Then(std::function<void(Dialog&)> act) {
    steps_.push_back({typeid(Dialog).name(), [act](wxDialog& d) {
                        if (auto* dialog = As<Dialog>(d)) act(*dialog);
                      }, [](wxDialog& d) { return As<Dialog>(d) != nullptr; }});
  }
  // Every modal window of type Dialog, whenever it comes.
  template <class Dialog>
  void Always(std::function<void(Dialog&)> act) {
    standing_.push_back({typeid(Dialog).name(), [act](wxDialog& d) {
                           if (auto* dialog = As<Dialog>(d)) act(*dialog);
                         }, [](wxDialog& d) { return As<Dialog>(d) != nullptr; }});
  }
  bool done() const { return steps_.empty(); }
  // Windows that came without a step, by class name.
  const std::vector<std::string>& unexpected() const { return unexpected_; }

  void Notify() override {
    // The newest modal window is the one the user faces (desktop-native ones
    // such as the file dialog are known only through the hook).
    wxDialog* modal = open_.empty() ? nullptr : dynamic_cast<wxDialog*>(open_.back());
    // A window is acted on once; a new one at the same address has a new id.
    if (modal == nullptr || (modal == lastActedOn_ && modal->GetId() == lastId_)) return;
    lastActedOn_ = modal;
    lastId_ = modal->GetId();
    // The hand moves after the timer has returned, so a window the action opens
    // in turn is met by a later tick.
    std::function<void(wxDialog&)> act;
    if (!steps_.empty() && steps_.front().matches(*modal)) {
      act = steps_.front().act;
      steps_.pop_front();
    } else if (const Step* standing = Standing(*modal)) {
      act = standing->act;
    } else {
      unexpected_.push_back(typeid(*modal).name());
      act = [](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); };
    }
    CallAfter([this, modal, act] {
      if (!open_.empty() && open_.back() == modal) act(*modal);
    });
  }

 protected:
  int Enter(wxDialog* dialog) override {
    open_.push_back(dialog);
    return wxID_NONE;  // shown as usual
  }
  void Exit(wxDialog* dialog) override {
    if (!open_.empty() && open_.back() == dialog) open_.pop_back();
    // The next window may take the same address (and a native box the same id).
    if (dialog == lastActedOn_) lastActedOn_ = nullptr;
  }

 private:
  // A step for any dialog matches without a cast (which the compiler then
  // takes for a null check of a reference).
  template <class Dialog>
  static Dialog* As(wxDialog& d) {
    if constexpr (std::is_same_v<Dialog, wxDialog>)
      return &d;
    else
      return dynamic_cast<Dialog*>(&d);
  }
  struct Step {
    std::string name;
    std::function<void(wxDialog&)> act;
    std::function<bool(wxDialog&)> matches;
  };
  const Step* Standing(wxDialog& modal) const {
    for (const Step& step : standing_)
      if (step.matches(modal)) return &step;
    return nullptr;
  }

  std::vector<wxWindow*> open_;
  std::deque<Step> steps_;
  std::vector<Step> standing_;
  std::vector<std::string> unexpected_;
  wxDialog* lastActedOn_ = nullptr;
  wxWindowID lastId_ = wxID_NONE;
};

// What a user's hand does to one control: the value changes and the control
// tells its window, as the toolkit does for a click or a keystroke.
namespace user {

template <class Control>
Control* Find(wxWindow* parent, int id) {
  // Some dialogs keep two controls under one id and show one of them.
  Control* hidden = nullptr;
  std::function<Control*(wxWindow*)> walk = [&](wxWindow* window) -> Control* {
    for (wxWindow* child : window->GetChildren()) {
      if (auto* control = dynamic_cast<Control*>(child); control != nullptr && child->GetId() == id) {
        if (child->IsShown()) return control;
        hidden = control;
      }
      if (Control* found = walk(child)) return found;
    }
    return nullptr;
  };
  Control* found = walk(parent);
  return found != nullptr ? found : hidden;
}

inline void Click(wxWindow* parent, int id) {
  // The toolkit brings the buttons' state up to date before a user can press one.
  parent->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  auto* button = Find<wxButton>(parent, id);
  if (button != nullptr && !button->IsEnabled()) return;
  // A desktop-native dialog has no toolkit buttons: its button reaches the
  // dialog as this same event.
  wxWindow* target = button != nullptr ? static_cast<wxWindow*>(button) : parent;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(target);
  target->ProcessWindowEvent(event);
}

inline void Tick(wxCheckBox* box, bool on) {
  if (box == nullptr || box->GetValue() == on) return;
  box->SetValue(on);
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(on ? 1 : 0);
  box->ProcessWindowEvent(event);
}

inline void Choose(wxRadioButton* radio) {
  if (radio == nullptr) return;
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  event.SetInt(1);
  radio->ProcessWindowEvent(event);
}

inline void Select(wxChoice* choice, int row) {
  if (choice == nullptr) return;
  choice->SetSelection(row);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(row);
  choice->ProcessWindowEvent(event);
}

// Typing: the box's text events follow as each keystroke would send them.
inline void Type(wxTextCtrl* edit, const std::string& text) {
  if (edit != nullptr) edit->SetValue(wxString::FromUTF8(text));
}

// A path typed into a combo box and taken with Enter.
template <class Combo>
void Enter(Combo* combo, const std::string& text) {
  if (combo == nullptr) return;
  combo->SetValue(wxString::FromUTF8(text));
  wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
  event.SetEventObject(combo);
  event.SetString(wxString::FromUTF8(text));
  combo->ProcessWindowEvent(event);
}

// A row of a list control picked by its text, as a click selects it.
inline bool SelectRow(wxListCtrl* list, const std::string& text) {
  if (list == nullptr) return false;
  const long row = list->FindItem(-1, wxString::FromUTF8(text));
  if (row < 0) return false;
  list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  return true;
}

// A desktop-native message box (it runs its own loop, not the toolkit's) answered
// with one of its buttons (GTK_RESPONSE_YES, GTK_RESPONSE_NO, ...).
inline void AnswerNative(wxDialog& box, int gtkResponse) {
  if (GtkWidget* dialog = box.GetHandle(); dialog != nullptr && GTK_IS_DIALOG(dialog))
    gtk_dialog_response(GTK_DIALOG(dialog), gtkResponse);
}

// Lets the window catch up: pending events, repaints, idle work.
inline void Settle() {
  for (int i = 0; i < 5; ++i) wxYield();
}

// A menu command or toolbar button of the frame, as the toolkit sends it.
inline bool Command(wxWindow* frame, int windowId) {
  wxCommandEvent event(wxEVT_MENU, windowId);
  event.SetEventObject(frame);
  return frame->ProcessWindowEvent(event);
}

}  // namespace user
