/*
 * Checks the comment's size, counts its length in characters and runs a comment write through the
 * host. Both refusals return before BeginOperation, so the operation bracket around the write only
 * opens when something is really written.
 */
#include "ArchiveComment.h"

#include "ArchiveCapabilities.h"
#include "NumberTexts.h"
#include "OperationOptions.h"
#include "OperationTexts.h"

bool CommentFits(std::string_view comment) { return comment.size() <= kMaxCommentBytes; }

int CheckCommentFileSize(int64_t size) {
  if (size <= 0) return -1;
  return size > static_cast<int64_t>(kMaxCommentBytes) ? static_cast<int>(TXT_COMMENT_TOO_LONG) : 0;
}

std::string CommentLengthText(std::string_view comment, std::string_view emptyText) {
  if (comment.empty()) return std::string(emptyText);
  int64_t characters = 0;
  // Counts every byte that is not a UTF-8 continuation byte (bit pattern 10xxxxxx), so "é", two
  // bytes, counts as one character.
  for (const char c : comment)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return number_text::FormatNumberWithSeparators(characters);
}

int RunCommentUpdate(OperationHost& host, int type, const std::string& comment,
                     const std::function<int(const std::string&)>& write) {
  // Each refusal shows its own status and returns -1 without showing the wait text.
  if (!ArchiveCapabilitiesOf(type).canEditComment) {
    host.ShowStatus(TXT_COMMENT_NOT_EDITABLE);
    return -1;
  }
  if (!CommentFits(comment)) {
    host.ShowStatus(TXT_COMMENT_TOO_LONG);
    return -1;
  }
  host.ShowStatus(TXT_COMMENT_WAIT);
  host.BeginOperation();
  // A missing writer is treated as a failure that gave no reason, so the plain not-saved text is
  // shown.
  const int result = write ? write(comment) : -1;
  host.EndOperation();
  if (result == 0) host.ShowStatus(TXT_COMMENT_SAVED);
  // The writer's reason where it gave one (a self-extractor, another program's lock ...).
  else if (result > 0) host.ShowStatus(TXT_COMMENT_NOT_SAVED_BECAUSE, OperationResultText(result, type));
  else host.ShowStatus(TXT_COMMENT_NOT_SAVED);
  return result;
}
