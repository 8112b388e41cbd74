#include "UnLha32Library.h"

bool CUnLha32Library::Load() {
  return library_.Load({{"UnlhaOpenArchive", openArchive}, {"UnlhaCloseArchive", closeArchive},
                        {"UnlhaFindFirst", findFirst}, {"UnlhaFindNext", findNext},
                        {"UnlhaGetFileCount", getFileCount},
                        {"UnlhaCommandV", commandV, SharedLibrary::kOptional},
                        {"UnlhaExtractStreamV", extractStreamV, SharedLibrary::kOptional}});
}
