/*
 * Binds each UnLha32Dll export, looked up by its name, to the matching function pointer of
 * CUnLha32Library through SharedLibrary.
 */
#include "UnLha32Library.h"

bool CUnLha32Library::Load() {
  // The five calls without kOptional are needed for the load to succeed; the four marked kOptional
  // may be missing.
  return library_.Load({{"UnlhaOpenArchive", openArchive}, {"UnlhaCloseArchive", closeArchive},
                        {"UnlhaFindFirst", findFirst}, {"UnlhaFindNext", findNext},
                        {"UnlhaGetFileCount", getFileCount},
                        {"UnlhaGetFileName", getFileName, SharedLibrary::kOptional},
                        {"UnlhaCommandV", commandV, SharedLibrary::kOptional},
                        {"UnlhaCommandProgressV", commandProgressV, SharedLibrary::kOptional},
                        {"UnlhaExtractStreamV", extractStreamV, SharedLibrary::kOptional}});
}
