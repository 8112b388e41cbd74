// Shared fixture for the explorer's GUI tests.
#pragma once

#include "ToolkitEnvironment.h"
#include "WxTestEnvironment.h"

// The toolkit is told what the program's start tells it before it starts: set
// later, a settings store the toolkit has already opened is kept.
class ExplorerWxEnvironment : public WxEnvironment {
 public:
  using WxEnvironment::WxEnvironment;
  void SetUp() override {
    PrepareToolkitEnvironment();
    WxEnvironment::SetUp();
  }
};
