/*
 * Binds the RAR library's entry points by name and finds that library's file in the folder of the
 * module that holds this code.
 */
#include "UnRarLibrary.h"

#include "PathTexts.h"

bool CUnRarLibrary::Load() {
  // RARSetCallback is marked optional, so a library without it still loads; the other four names
  // must all bind.
  return library_.Load({{"RAROpenArchiveEx", openArchive}, {"RARCloseArchive", closeArchive},
                        {"RARReadHeaderEx", readHeader}, {"RARProcessFile", processFile},
                        {"RARSetCallback", setCallback, SharedLibrary::kOptional}});
}

std::string UnRarLibraryBesideEngine() {
  // This function's own address picks the module whose folder is searched.
  return path_text::GetFileBesideModule("libUnRar32Dll.so",
                                        reinterpret_cast<const void*>(&UnRarLibraryBesideEngine));
}
