// Adds to and deletes from an archive by writing a new archive beside it and
// renaming it over the old one. Kept members are copied raw; a failure at any
// step leaves the old archive untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LhaCommand.h"

class LhaArchiveUpdater {
 public:
  // The "a" and "d" commands; UNLHA_OK or an UNLHA_ERROR_* code. What "a" left
  // out as no member can hold it, then the files it stored as read because
  // they changed while they were read, go to `named`, "PATH: why" each.
  // `progress`, when given, is told the bytes written of about `total` as the
  // new archive is written; false stops it (UNLHA_ERROR_STOPPED), the old
  // archive untouched.
  using Progress = std::function<bool(uint64_t written, uint64_t total)>;
  static int Add(const LhaCommand& command, std::vector<std::string>* named = nullptr,
                 const Progress& progress = {});
  // The names that selected nothing, when others did, go to `unmatched`.
  static int Delete(const LhaCommand& command, std::vector<std::string>* unmatched = nullptr,
                    const Progress& progress = {});
};
