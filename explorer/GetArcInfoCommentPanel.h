// The "Comment" page of the archive information sheet: the archive comment
// with its length; for ZIP and JAR the user may edit it, load it from a text
// file or cut it. The page writes nothing; the list view asks it afterwards.
#pragma once

#include <string>

#include "ArchiveRecords.h"
#include "BalloonToolTip.h"
#include "MyResizePropPage.h"

class wxButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

class CGetArcInfoCommentPanel : public CMyResizePropPage {
 public:
  enum ControlId {
    kEdit = 1010, kIcon = 1205, kLabel = 1310, kLoadButton = 1127, kCutButton = 1129,
    kTitle = 1105, kLength = 1411,
  };
  // `type` -1 takes the type from the totals record.
  CGetArcInfoCommentPanel(const ArchiveTotals* totals, int type = -1);
  ~CGetArcInfoCommentPanel() override;

  void SetCommentText(const std::string& text) { comment_ = text; }
  const std::string& GetCommentText() const { return comment_; }
  bool IsCommentModified() const { return modified_; }
  bool IsEditable() const;
  // The comment passes the archive's limit of 65,535 bytes.
  bool IsTooLong() const;

  bool OnInitDialog() override;
  // Loads the comment from a text file (the file dialog's choice); false when refused.
  bool LoadCommentFromFile(const std::string& path);
  // Empties the comment after the user agreed.
  void CutComment();

 private:
  void CommentChanged(unsigned labelId);
  void ShowLength(const char* emptyText);

  const ArchiveTotals* totals_;
  int type_;
  bool modified_ = false;
  bool filling_ = false;
  std::string comment_;
  std::string initialFolder_;
  wxTextCtrl* edit_ = nullptr;
  wxStaticText* label_ = nullptr;
  wxStaticText* length_ = nullptr;
  wxStaticBitmap* icon_ = nullptr;
  wxButton* cut_ = nullptr;
  CBalloonToolTip toolTip_;
};
