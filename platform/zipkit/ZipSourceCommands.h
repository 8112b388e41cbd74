// The answer a source gives to ZIP_SOURCE_SUPPORTS. libzip's own maker takes a
// variable argument list, which the kit's forwarder to the loaded library
// could not hand on; this one is computed where it is used.
#pragma once

#include <zip.h>

#include <initializer_list>

constexpr zip_int64_t SourceCommands(std::initializer_list<zip_source_cmd_t> commands) {
  zip_int64_t bitmap = 0;
  for (const zip_source_cmd_t command : commands) bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
  return bitmap;
}
