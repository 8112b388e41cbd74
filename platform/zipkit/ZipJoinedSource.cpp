#include <zip.h>

#include "ZipArchiveData.h"
#include "ZipCentralDirectory.h"
#include "ZipVolumeSet.h"

zip_source_t* CreateJoinedSource(const ZipVolumeSet& volumes, const ZipDirectory& directory,
                                 zip_error_t* error) {
  (void)directory;
  if (volumes.diskCount() == 1) return zip_source_file_create(volumes.path().c_str(), 0, -1, error);
  zip_error_set(error, ZIP_ER_MULTIDISK, 0);
  return nullptr;
}
