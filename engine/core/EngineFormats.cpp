// The rows of the engine's format table; CMake defines ENGINE_HAS_<FORMAT> for
// every format folder the tree holds.
#include "FormatTable.h"

#ifdef ENGINE_HAS_ARJ
#include "arj/ArjHandler.h"
#endif
#ifdef ENGINE_HAS_CHM
#include "chm/ChmHandler.h"
#endif
#ifdef ENGINE_HAS_GZIPTAR
#include "gziptar/GzipTarHandler.h"
#endif
#ifdef ENGINE_HAS_CAB
#include "cab/CabHandler.h"
#endif
#ifdef ENGINE_HAS_RAR
#include "rar/RarHandler.h"
#endif
#ifdef ENGINE_HAS_LHA
#include "lha/LhaHandler.h"
#endif

// Formats whose ENGINE_HAS_ macro is undefined add no row, and their type codes then find no
// handler; with none defined, the table is empty but valid.
std::unique_ptr<FormatTable> MakeEngineFormatTable() {
  auto table = std::make_unique<FormatTable>();
#ifdef ENGINE_HAS_GZIPTAR
  // The GZIP, TAR and compressed-TAR codes each get their own handler from the one gziptar folder.
  table->Add({ARCHIVE_GZ}, MakeGzipHandler());
  table->Add({ARCHIVE_TAR}, MakeTarHandler());
  table->Add({ARCHIVE_TGZ}, MakeCompressedTarHandler());
#endif
#ifdef ENGINE_HAS_ARJ
  table->Add({ARCHIVE_ARJ}, MakeArjHandler());
#endif
#ifdef ENGINE_HAS_CAB
  table->Add({ARCHIVE_CAB}, MakeCabHandler());
#endif
#ifdef ENGINE_HAS_RAR
  table->Add({ARCHIVE_RAR}, MakeRarHandler());
#endif
#ifdef ENGINE_HAS_LHA
  // One LHA handler serves both ARCHIVE_LHA and ARCHIVE_LZH, so Find returns the same object for
  // either code.
  table->Add({ARCHIVE_LHA, ARCHIVE_LZH}, MakeLhaHandler());
#endif
#ifdef ENGINE_HAS_CHM
  table->Add({ARCHIVE_CHM}, MakeChmHandler());
#endif
  return table;
}
