// Which handler serves which type code. The engine asks the table instead of
// testing type codes, so a format is one folder and one row.
#pragma once

#include <memory>
#include <vector>

#include "FormatHandler.h"

class FormatTable {
 public:
  void Add(std::vector<int> types, std::unique_ptr<IFormatHandler> handler);
  IFormatHandler* Find(int type) const;

 private:
  struct Row {
    std::vector<int> types;
    std::unique_ptr<IFormatHandler> handler;
  };
  std::vector<Row> rows_;
};

// The table of every format this build of the engine carries.
std::unique_ptr<FormatTable> MakeEngineFormatTable();
