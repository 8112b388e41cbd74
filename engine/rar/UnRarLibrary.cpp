#include "UnRarLibrary.h"

#include "AppUtilities.h"

bool CUnRarLibrary::Load() {
  return library_.Load({{"RAROpenArchiveEx", openArchive}, {"RARCloseArchive", closeArchive},
                        {"RARReadHeaderEx", readHeader}, {"RARProcessFile", processFile},
                        {"RARSetCallback", setCallback, CSharedLibrary::kOptional}});
}

std::string UnRarLibraryBesideEngine() {
  const CAppUtilities utilities;
  return utilities.GetFileBesideModule("libUnRar32Dll.so",
                                       reinterpret_cast<const void*>(&UnRarLibraryBesideEngine));
}
