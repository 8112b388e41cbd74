/*
 * Builds the modal question asked about a viewed copy that changed. It shows a wrapped message
 * naming the entry, its archive, the copy's path and the folder it would be kept in, above three
 * buttons. Each button ends the modal loop with its own id, so ShowModal returns kPutBackId,
 * kKeepId or kDiscardId.
 */
#include "ChangedViewCopyDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "PathTexts.h"
#include "ViewedCopies.h"
#include "WxText.h"

CChangedViewCopyDlg::CChangedViewCopyDlg(wxWindow* parent, const ViewedCopy& copy,
                                         const std::string& keptFolder)
    : wxDialog(parent, wxID_ANY, "Brontal Explorer 2.5 - Viewed File Changed") {
  // Only the archive's file name goes into the first sentence; the full archive path follows where
  // putting the file back is offered.
  const std::string text =
      "'" + copy.entryName + "' of '" + path_text::GetFileNamePart(copy.archivePath, true) +
      "' was changed after it was opened for viewing:\n" + copy.file +
      "\n\nPut the changed file back into the archive '" + copy.archivePath +
      "', keep it in the folder '" + keptFolder + "', or discard the changes?";
  auto* message = new wxStaticText(this, wxID_ANY, ToWx(text));
  // Wrapping at 520 DIPs keeps the dialog's width bounded wherever the text has spaces to break
  // at.
  message->Wrap(FromDIP(520));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* putBack = new wxButton(this, kPutBackId, "&Put Back into Archive");
  buttons->Add(putBack, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kKeepId, "&Keep"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kDiscardId, "&Discard"), 0);
  // Enter answers with kPutBackId.
  putBack->SetDefault();
  // Each lambda captures its id by value, so every button ends the dialog with its own answer.
  for (const int id : {kPutBackId, kKeepId, kDiscardId})
    Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); }, id);
  // Escape and the window's close button keep the file: nothing is lost.
  SetEscapeId(kKeepId);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(message, 1, wxEXPAND | wxALL, 12);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(sizer);
  CentreOnParent();
}
