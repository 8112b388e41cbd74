/*
 * Makes F1 open help for the window the key was pressed in. CHelpKeyFilter sees every event in the
 * application and hands each unmodified F1 press to ShowHelpForWindow. That function first presses
 * the Help button of the key's top-level window, then tries a topic registered for that window,
 * and otherwise opens the main window's topic. Registered topics sit in one static map keyed by
 * window pointer, and an entry is dropped when its window is destroyed.
 */
#include "HelpKey.h"

#include <map>

#include <wx/button.h>
#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "DialogLayout.h"

namespace {

// The help topic of the main window (its menus, keys and panes) and of
// windows without a Help button.
const char kWindowHelpTopic[] = "explorer menus_keys.html";

wxButton* FindHelpButton(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    // Child top-level windows and hidden controls are skipped, so another dialog's button, or one
    // on a hidden page, is never pressed.
    if (child->IsTopLevel() || !child->IsShownOnScreen()) continue;
    if (auto* button = dynamic_cast<wxButton*>(child)) {
      if (button->IsEnabled() &&
          (button->GetId() == wxID_HELP || wxControl::RemoveMnemonics(button->GetLabel()) == "Help"))
        return button;
    }
    // Searches depth-first, so a button nested in panels or sizers' child windows is still found.
    if (wxButton* found = FindHelpButton(child)) return found;
  }
  return nullptr;
}

std::map<wxWindow*, std::string>& WindowTopics() {
  static std::map<wxWindow*, std::string> topics;
  return topics;
}

}  // namespace

void SetWindowHelpTopic(wxWindow* window, const std::string& topic) {
  // Binds the destroy handler only on the first registration, so calling this again for the same
  // window does not stack handlers.
  if (WindowTopics().emplace(window, topic).second)
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
      // Skip lets other destroy handlers still run.
      event.Skip();
      // Only the window's own destroy event erases its entry.
      if (event.GetEventObject() == window) WindowTopics().erase(window);
    });
  // emplace keeps an existing entry, so this line is what replaces the topic on a repeat call.
  WindowTopics()[window] = topic;
}

CHelpKeyFilter::CHelpKeyFilter() { wxEvtHandler::AddFilter(this); }

CHelpKeyFilter::~CHelpKeyFilter() { wxEvtHandler::RemoveFilter(this); }

int CHelpKeyFilter::FilterEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_CHAR_HOOK) return Event_Skip;
  const auto& key = static_cast<wxKeyEvent&>(event);
  // Shift+F1, Ctrl+F1 and similar combinations pass through untouched.
  if (key.GetKeyCode() != WXK_F1 || key.HasAnyModifiers()) return Event_Skip;
  // The key's window is the focused one; the toolkit's focus can lag behind.
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  ShowHelpForWindow(window != nullptr ? window : wxWindow::FindFocus());
  // Event_Processed stops F1 from reaching any control.
  return Event_Processed;
}

void ShowHelpForWindow(wxWindow* focus) {
  wxWindow* top = focus != nullptr ? wxGetTopLevelParent(focus) : nullptr;
  if (top != nullptr) {
    if (wxButton* help = FindHelpButton(top)) {
      // Sends a button event through the button's own handler, so the dialog reacts exactly as it
      // would to a click.
      wxCommandEvent click(wxEVT_BUTTON, help->GetId());
      click.SetEventObject(help);
      help->GetEventHandler()->ProcessEvent(click);
      return;
    }
    if (const auto own = WindowTopics().find(top); own != WindowTopics().end()) {
      ShowExplorerHelp(own->second);
      return;
    }
  }
  ShowExplorerHelp(kWindowHelpTopic);
}
