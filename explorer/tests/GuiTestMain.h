// Shared fixture for the explorer's GUI tests.
#pragma once

#include "FreshHivePerTest.h"
#include "ToolkitEnvironment.h"
#include "WxTestEnvironment.h"

// The toolkit is told what the program's start tells it before it starts: set
// later, a settings store the toolkit has already opened is kept. Each test has
// a hive of its own.
class ExplorerWxEnvironment : public WxEnvironment {
 public:
  using WxEnvironment::WxEnvironment;
  void SetUp() override {
    PrepareToolkitEnvironment();
    WxEnvironment::SetUp();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHivePerTest);
  }
};
