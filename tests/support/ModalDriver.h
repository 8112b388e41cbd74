// Drives modal dialogs from inside their loops: each step waits until a shown
// modal dialog of its type is on screen, then acts on it once. A timer polls,
// since a modal loop on an idle display sends no idle events.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

class ModalDriver {
 public:
  ModalDriver() {
    timer_.Bind(wxEVT_TIMER, &ModalDriver::OnTick, this);
    timer_.Start(20);
  }
  ~ModalDriver() { timer_.Stop(); }
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  template <class Dialog>
  void When(std::function<void(Dialog*)> action) {
    steps_.push_back({[](wxDialog* dialog) { return dynamic_cast<Dialog*>(dialog) != nullptr; },
                      [action](wxDialog* dialog) { action(static_cast<Dialog*>(dialog)); }});
  }
  bool done() const { return next_ == steps_.size(); }

 private:
  void OnTick(wxTimerEvent&) {
    // Until a scheduled action runs, its dialog still looks modal: acting again
    // would end it twice.
    if (done() || pending_) return;
    // The newest modal dialog is the one the user faces.
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
      auto* dialog = dynamic_cast<wxDialog*>(*it);
      if (dialog == nullptr || !dialog->IsModal() || !dialog->IsShown()) continue;
      if (!steps_[next_].matches(dialog)) return;
      // Run outside the timer's handler: an action may open the next dialog's
      // loop, in which this timer must fire again.
      const size_t index = next_++;
      pending_ = true;
      wxTheApp->CallAfter([this, index, dialog] {
        pending_ = false;
        steps_[index].act(dialog);
      });
      return;
    }
  }

  struct Step {
    std::function<bool(wxDialog*)> matches;
    std::function<void(wxDialog*)> act;
  };
  wxTimer timer_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool pending_ = false;
};

// Sends a button click to `dialog` as the button itself would.
inline void ClickButton(wxWindow* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  (button != nullptr ? button : dialog)->ProcessWindowEvent(click);
}
