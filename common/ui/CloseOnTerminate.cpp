#include "CloseOnTerminate.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/modalhook.h>
#include <wx/module.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <memory>

#include "GtkGlue.h"
#include "TerminateSignal.h"

namespace {

constexpr int kTickMs = 50;
// Close requests are repeated at this pace while the program still runs: a
// dialog or window may wait for a job to stop first.
constexpr int kRetryTicks = 10;

// The modal dialog opened last: nested boxes come later in the list.
wxDialog* InnermostModalDialog() {
  wxDialog* modal = nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) modal = dialog;
  return modal;
}

// The main window closes as a normal close does; once it is gone the next
// window left is closed, and with none the loop ends.
void CloseTopWindow() {
  wxWindow* top = wxTheApp->GetTopWindow();
  if (top == nullptr) wxTheApp->ExitMainLoop();
  else if (!top->IsBeingDeleted()) top->Close();
}

// Once told to end, a dialog or box that would open (a start-up tip, a
// question of the closing itself) answers Cancel without showing: shown, it
// could outlive the window it belongs to.
class RefuseNewDialogs : public wxModalDialogHook {
 public:
  int Enter(wxDialog*) override { return TerminateRequested() ? wxID_CANCEL : wxID_NONE; }
};

class TerminateCloser : public wxTimer, public wxEventLoopSourceHandler {
 public:
  TerminateCloser() { refuse_.Register(); }
  ~TerminateCloser() override { Stop(); }

  void Watch() {
    const int fd = TerminateWakeUpFd();
    if (fd >= 0) source_.reset(wxEventLoopBase::AddSourceForFD(fd, this, wxEVENT_SOURCE_INPUT));
    // A signal that came before the loop could watch for it.
    if (TerminateRequested()) Begin();
  }

  void OnReadWaiting() override {
    DrainTerminateWakeUp();
    Begin();
  }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

  void Notify() override {
    // A request forgotten again (ResetTerminateRequest) ends the closing too.
    if (!TerminateRequested()) {
      Stop();
      dialog_ = nullptr;
      dialogTicks_ = mainTicks_ = 0;
      return;
    }
    if (gtk_glue::CancelNativeDialog()) return;
    if (wxDialog* modal = InnermostModalDialog()) {
      if (modal != dialog_) {
        dialog_ = modal;
        dialogTicks_ = 0;
      }
      // Close, not EndModal: the dialog's own Cancel decides, as for its close box.
      if (dialogTicks_++ % kRetryTicks == 0) modal->Close();
      return;
    }
    dialog_ = nullptr;
    if (mainTicks_++ % kRetryTicks == 0) CloseTopWindow();
  }

 private:
  void Begin() {
    if (!IsRunning()) Start(kTickMs);
  }

  RefuseNewDialogs refuse_;
  std::unique_ptr<wxEventLoopSource> source_;
  wxDialog* dialog_ = nullptr;
  int dialogTicks_ = 0;
  int mainTicks_ = 0;
};

std::unique_ptr<TerminateCloser> g_closer;

// Drops the closer with the toolkit, before the globals go.
class TerminateCloserModule : public wxModule {
 public:
  bool OnInit() override { return true; }
  void OnExit() override { g_closer.reset(); }

 private:
  wxDECLARE_DYNAMIC_CLASS(TerminateCloserModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(TerminateCloserModule, wxModule);

}  // namespace

void CloseMainWindowOnTerminate() {
  InstallTerminateSignals();
  g_closer = std::make_unique<TerminateCloser>();
  g_closer->Watch();
}
