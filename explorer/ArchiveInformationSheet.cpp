/*
 * Builds the two-page archive information sheet over the given totals, runs it modally and reports
 * back whether it was confirmed and what the comment page holds; the pages keep a pointer to
 * `totals`, which stays valid because the sheet lives only inside this call.
 */
#include "ArchiveInformationSheet.h"

#include "GetArcInfoCommentPanel.h"
#include "GetArchiveInfoPanel.h"
#include "MyResizePropSheet.h"

ArchiveInformationResult ShowArchiveInformation(wxWindow* parent, const ArchiveTotals& totals,
                                                int startPage, const std::string& helpFile) {
  CMyResizePropSheet sheet("Archive Information Panel", "DialogSheets\\ArchiveInfoPnl", startPage,
                           CMyResizePropSheet::kNoApplyNow, parent, helpFile);
  // Both flags are set here, so the help button comes on alongside the no-Apply style already
  // given to the constructor.
  sheet.SetSheetFlags(CMyResizePropSheet::kNoApplyNow | CMyResizePropSheet::kHasHelp);
  // The book owns the pages once they are added.
  auto* facts = new CGetArchiveInfoPanel(&totals);
  facts->SetHelpTopic("explorer zip file_info_page.html");
  auto* comment = new CGetArcInfoCommentPanel(&totals, -1);
  comment->SetHelpTopic("explorer zip file_cmnt_page.html");
  comment->SetCommentText(totals.comment);
  sheet.AddPage(facts, "General");
  sheet.AddPage(comment, "Comment");
  ArchiveInformationResult result;
  result.confirmed = sheet.DoModal() == wxID_OK;
  // An edit followed by Cancel is reported as unchanged, because `commentChanged` also requires
  // OK.
  result.commentChanged = result.confirmed && comment->IsCommentModified();
  // The text is returned even after Cancel or with no edit, so callers go by `commentChanged`
  // rather than by this field.
  result.comment = comment->GetCommentText();
  return result;
}
