#include "UnRarLibrary.h"

#include "AppUtilities.h"

bool CUnRarLibrary::Load() {
  if (library_.IsOpen()) return true;
  if (!library_.Open()) return false;
  library_.Bind("RAROpenArchiveEx", openArchive);
  library_.Bind("RARCloseArchive", closeArchive);
  library_.Bind("RARReadHeaderEx", readHeader);
  library_.Bind("RARProcessFile", processFile);
  library_.Bind("RARSetCallback", setCallback);
  if (openArchive && closeArchive && readHeader && processFile) return true;
  library_.Close();
  static_cast<UnRarEntryPoints&>(*this) = {};
  return false;
}

std::string UnRarLibraryBesideEngine() {
  const CAppUtilities utilities;
  return utilities.GetFileBesideModule("libUnRar32Dll.so",
                                       reinterpret_cast<const void*>(&UnRarLibraryBesideEngine));
}
