// Each test of a runner starts from an empty hive of its own: what an earlier
// test stored (a folder, a window's place, a setting) cannot carry into the
// next, and a runner started without its private folders never writes the
// user's own hive.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "TemporaryHive.h"

class FreshHivePerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { hive_ = std::make_unique<TemporaryHive>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { hive_.reset(); }

 private:
  std::unique_ptr<TemporaryHive> hive_;
};
