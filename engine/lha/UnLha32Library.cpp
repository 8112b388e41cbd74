#include "UnLha32Library.h"

bool CUnLha32Library::Load() {
  if (library_.IsOpen()) return true;
  if (!library_.Open()) return false;
  library_.Bind("UnlhaOpenArchive", openArchive);
  library_.Bind("UnlhaCloseArchive", closeArchive);
  library_.Bind("UnlhaFindFirst", findFirst);
  library_.Bind("UnlhaFindNext", findNext);
  library_.Bind("UnlhaGetFileCount", getFileCount);
  library_.Bind("UnlhaCommandV", commandV);
  library_.Bind("UnlhaExtractStreamV", extractStreamV);
  if (openArchive && closeArchive && findFirst && findNext && getFileCount) return true;
  library_.Close();
  static_cast<UnLha32EntryPoints&>(*this) = {};
  return false;
}
