#include "WarnMessageBoxOnOff.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "MessageBox.h"
#include "StringTable.h"
#include "WarningBoxStore.h"
#include "WxText.h"

namespace {
// The tip under the buttons, found again to hide it under good news.
constexpr int kTipId = 4499;
// Whether the running program has a place where silenced boxes are shown again.
bool g_resetTipShown = false;
// Until the user clicks into the box, it keeps asking for attention at this pace.
constexpr int kFlashPeriodMs = 300;
// A word no line can hold (an entry's name, a path) takes at most this many lines.
constexpr int kLinesOfALongWord = 4;

// `word` cut into lines of at most `width` pixels; a word longer than
// kLinesOfALongWord lines loses its middle first, so its start and its end show.
wxString BreakLongWord(wxWindow* window, const wxString& word, int width) {
  wxClientDC dc(window);
  dc.SetFont(window->GetFont());
  const wxString fitted = wxControl::Ellipsize(word, dc, wxELLIPSIZE_MIDDLE, width * kLinesOfALongWord - width / 4);
  wxArrayInt extents;
  dc.GetPartialTextExtents(fitted, extents);
  wxString lines;
  int lineStart = 0;  // the extent before the line's first character
  for (size_t i = 0; i < fitted.length(); ++i) {
    if (i > 0 && extents[i] - lineStart > width) {
      lines += '\n';
      lineStart = extents[i - 1];
    }
    lines += fitted[i];
  }
  return lines;
}

// `text` with each word wider than `width` broken into lines: wrapping breaks
// only between words, and a long name would otherwise widen the box past the
// screen and be cut.
wxString BreakLongWords(wxWindow* window, const wxString& text, int width) {
  wxString out, word;
  const auto flush = [&] {
    out += window->GetTextExtent(word).x > width ? BreakLongWord(window, word, width) : word;
    word.clear();
  };
  for (const wxUniChar c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      flush();
      out += c;
    } else {
      word += c;
    }
  }
  flush();
  return out;
}
}  // namespace

CWarnMessageBoxOnOff::CWarnMessageBoxOnOff(unsigned headingId, unsigned messageId,
                                           const std::string& valueName, wxWindow* parent,
                                           const std::string& formatArgument, bool allowDontShow)
    : wxDialog(parent, wxID_ANY, "Warning!", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      valueName_(valueName),
      dontShowState_(ReadWarningBoxState(valueName)) {
  heading_ = ToWx(LoadString(headingId));
  const std::string message = LoadString(messageId);
  message_ = ToWx(formatArgument.empty() ? message : FormatTextOf(message, formatArgument));
  Build(allowDontShow);
}

CWarnMessageBoxOnOff::CWarnMessageBoxOnOff(const std::string& headingText,
                                           const std::string& messageText,
                                           const std::string& valueName, wxWindow* parent,
                                           bool allowDontShow)
    : wxDialog(parent, wxID_ANY, "Warning!", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      valueName_(valueName),
      dontShowState_(ReadWarningBoxState(valueName)) {
  heading_ = ToWx(headingText);
  message_ = ToWx(messageText);
  Build(allowDontShow);
}

void CWarnMessageBoxOnOff::Build(bool allowDontShow) {
  auto* group = new wxStaticBoxSizer(new wxStaticBox(this, kGroupId, wxString()), wxHORIZONTAL);
  auto* icon = new wxStaticBitmap(group->GetStaticBox(), kIconId,
                                  wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX));
  auto* texts = new wxBoxSizer(wxVERTICAL);
  auto* heading = new wxStaticText(group->GetStaticBox(), kHeadingId, heading_);
  heading->SetFont(heading->GetFont().Bold());
  auto* message = new wxStaticText(group->GetStaticBox(), kMessageId, wxString());
  message->SetLabelText(BreakLongWords(message, message_, FromDIP(440)));
  message->Wrap(FromDIP(440));
  texts->Add(heading, 0, wxEXPAND | wxBOTTOM, FromDIP(8));
  texts->Add(message, 1, wxEXPAND);
  group->Add(icon, 0, wxALL, FromDIP(8));
  group->Add(texts, 1, wxEXPAND | wxALL, FromDIP(8));

  dontShow_ = new wxCheckBox(this, kDontShowId, "Do &not show this message again ");
  dontShow_->SetValue(dontShowState_ == 1);
  dontShow_->Enable(allowDontShow);
  auto* yes = new wxButton(this, wxID_YES, "&Yes");
  auto* no = new wxButton(this, wxID_NO, "&No");
  yes->SetDefault();
  yes_ = yes;
  no_ = no;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(dontShow_, 0, wxALIGN_CENTER_VERTICAL);
  row->AddStretchSpacer();
  row->Add(yes, 0, wxRIGHT, FromDIP(8));
  row->Add(no);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(group, 1, wxEXPAND | wxALL, FromDIP(8));
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
  // Only a program with a pane that shows silenced boxes again tells of it.
  if (g_resetTipShown) {
    auto* tip = new wxStaticText(this, kTipId,
                                 "Tip: You can reset the display of warning messages in the "
                                 "Settings/General Pane");
    tip->Wrap(FromDIP(440));
    top->Add(tip, 0, wxALL, FromDIP(8));
  } else {
    top->AddSpacer(FromDIP(8));
  }
  SetSizerAndFit(top);
  // Wider, never taller.
  SetMinSize(GetSize());
  SetMaxSize(wxSize(-1, GetSize().GetHeight()));
  SetEscapeId(wxID_NO);
  CentreOnParent();

  // A size below the one laid out comes only for a moment, before the window
  // manager has placed the box: laid out at it, the controls would be squeezed
  // below the room they need (the toolkit warns), and nobody would see it.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    const wxSize needed = GetSizer()->GetMinSize();
    const wxSize client = GetClientSize();
    if (client.x >= needed.x && client.y >= needed.y) event.Skip();
  });
  Bind(wxEVT_BUTTON, &CWarnMessageBoxOnOff::OnYes, this, wxID_YES);
  Bind(wxEVT_BUTTON, &CWarnMessageBoxOnOff::OnNo, this, wxID_NO);
  Bind(wxEVT_TIMER, &CWarnMessageBoxOnOff::OnTimer, this);
  flashTimer_.SetOwner(this);
  Bind(wxEVT_LEFT_DOWN, &CWarnMessageBoxOnOff::OnMouseActivate, this);
  for (wxWindow* child : GetChildren())
    child->Bind(wxEVT_LEFT_DOWN, &CWarnMessageBoxOnOff::OnMouseActivate, this);
}

int CWarnMessageBoxOnOff::DoModal() {
  if (dontShowState_ == 1) return IDOK;
  flashTimer_.Start(kFlashPeriodMs);
  const int answer = ShowModal();
  flashTimer_.Stop();
  return answer == wxID_YES ? IDOK : IDCANCEL;
}

void CWarnMessageBoxOnOff::ShowOkOnly() {
  static_cast<wxButton*>(yes_)->SetLabel("OK");
  no_->Hide();
  // Escape presses a shown button only.
  SetEscapeId(wxID_YES);
  Layout();
}

void CWarnMessageBoxOnOff::ShowInformationIcon() {
  if (auto* icon = dynamic_cast<wxStaticBitmap*>(FindWindow(kIconId)))
    icon->SetBitmap(wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX));
  // Good news is no warning message: the tip about those does not belong under it.
  if (wxWindow* tip = FindWindow(kTipId)) tip->Hide();
  SetMinSize(wxDefaultSize);
  SetMaxSize(wxDefaultSize);
  Fit();
  SetMinSize(GetSize());
  SetMaxSize(wxSize(-1, GetSize().GetHeight()));
}

void CWarnMessageBoxOnOff::OnYes(wxCommandEvent&) {
  dontShowState_ = dontShow_->IsChecked() ? 1 : 0;
  // Yes unticked clears an earlier "do not show".
  WriteWarningBoxState(valueName_, dontShowState_ == 1);
  EndModal(wxID_YES);
}

void CWarnMessageBoxOnOff::OnNo(wxCommandEvent&) { EndModal(wxID_NO); }

void CWarnMessageBoxOnOff::OnTimer(wxTimerEvent&) {
  if (activated_) {
    flashTimer_.Stop();
    return;
  }
  // Until the box is activated, which is what the flashing asks: the brief
  // kind is reset by a toolkit timer that outlives a box answered within its
  // five seconds and then writes into the box's dead memory.
  RequestUserAttention(wxUSER_ATTENTION_ERROR);
}

void CWarnMessageBoxOnOff::OnMouseActivate(wxMouseEvent& event) {
  activated_ = true;
  flashTimer_.Stop();
  event.Skip();
}

void CWarnMessageBoxOnOff::ShowResetTip() { g_resetTipShown = true; }
