// Detection of installed versions over small hives: which values and keys mark
// a version installed, what it reads, and that runs add to earlier ones.
#include "ProductDetection.h"

#include <gtest/gtest.h>

#include "Registry.h"
#include "TemporaryHive.h"

namespace {

// One key to create under HKEY_CURRENT_USER, with an optional string value in it.
struct HiveValue {
  const char* key;
  const char* name;  // nullptr: the key only
  const char* text;
};

// A failed ASSERT_EQ returns only from this helper, so the calling case goes on with the values
// written up to that point.
void WriteHiveValues(const std::vector<HiveValue>& values) {
  for (const HiveValue& v : values) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, v.key, &key), ERROR_SUCCESS);
    if (v.name) RegSetString(key, v.name, v.text);
    RegCloseKey(key);
  }
}

// kProduct and kEarlier are the keys of the two versions; the cases expect record 0 to be v2.5 and
// record 1 to be v2.0.
constexpr char kProduct[] = "Software\\Brontal\\Brontal Explorer v2.5";
constexpr char kEarlier[] = "Software\\Brontal Software\\Brontal Explorer v2.0";

// result is checked against both DetectInstalledProducts and earlierVersionFound; version25 and
// folder25 are what the v2.5 record must hold.
struct DetectionCase {
  const char* what;
  std::vector<HiveValue> hive;
  int result;
  bool found25, found20;
  const char* version25;
  const char* folder25;
};

TEST(ProductDetectionTest, ReadsWhatTheHiveHolds) {
  // "both versions" still expects 1, so the result is not a count of versions found. A folder
  // without a trailing slash gets one: "/opt/brontal" is read as "/opt/brontal/". A product key
  // whose only content is a Settings sub-key does not mark the version installed.
  const DetectionCase cases[] = {
      {"nothing", {}, 0, false, false, "", ""},
      {"only an unrelated key", {{"Software\\Brontal\\Other", "x", "y"}}, 0, false, false, "", ""},
      {"version only", {{kProduct, "CurrentVersion", "2.5.8727"}}, 1, true, false, "2.5.8727", ""},
      {"folder only, a separator added",
       {{kProduct, "InstallationFolder", "/opt/brontal"}}, 1, true, false, "", "/opt/brontal/"},
      {"folder ending in a slash kept",
       {{kProduct, "InstallationFolder", "/opt/brontal/"}}, 1, true, false, "", "/opt/brontal/"},
      {"a sibling key whose name begins with the product",
       {{"Software\\Brontal\\Brontal Explorer v2.5 Beta", nullptr, nullptr}}, 1, true, false, "", ""},
      {"a sibling key with a sub-key below the product key names the version",
       {{"Software\\Brontal\\Brontal Explorer v2.5 Beta", nullptr, nullptr},
        {"Software\\Brontal\\Brontal Explorer v2.5\\Brontal Explorer v2.5 Beta\\2.5.1", nullptr, nullptr}},
       1, true, false, "2.5.1", ""},
      {"the product key holding only settings",
       {{"Software\\Brontal\\Brontal Explorer v2.5\\Settings", "StartUpMode", "20"}},
       0, false, false, "", ""},
      {"the prefix compares without case",
       {{"Software\\Brontal\\BRONTAL EXPLORER V2.5 old", nullptr, nullptr}}, 1, true, false, "", ""},
      {"both versions",
       {{kProduct, "CurrentVersion", "2.5.8727"}, {kEarlier, "CurrentVersion", "2.0.1"}},
       1, true, true, "2.5.8727", ""},
  };
  for (const DetectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new hive and a new CInstalledProducts per case, so no case sees keys or records left by
    // another.
    TemporaryHive hive;
    WriteHiveValues(c.hive);
    CInstalledProducts products;
    EXPECT_EQ(products.DetectInstalledProducts(), c.result);
    EXPECT_EQ(products.earlierVersionFound(), c.result);
    // Both records are present in every case, even "nothing"; found tells whether each version was
    // detected.
    ASSERT_EQ(products.records().size(), 2u);
    const ProductRecord& v25 = products.records()[0];
    EXPECT_EQ(v25.productKey, "Brontal Explorer v2.5");
    EXPECT_EQ(v25.found, c.found25);
    EXPECT_EQ(products.records()[1].found, c.found20);
    EXPECT_EQ(v25.version, c.version25);
    EXPECT_EQ(v25.folder, c.folder25);
  }
}

// One object run twice over a changed hive: the second run keeps the version read by the first and
// adds the folder it reads now.
TEST(ProductDetectionTest, RunsAddToWhatEarlierRunsFound) {
  TemporaryHive hive;
  WriteHiveValues({{kProduct, "CurrentVersion", "2.5.8727"}});
  CInstalledProducts products;
  EXPECT_EQ(products.DetectInstalledProducts(), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, kProduct, &key), ERROR_SUCCESS);
  // The version value is removed and a folder added between the runs, so the second result can
  // only hold both if a run merges into the existing records.
  RegDeleteValue(key, "CurrentVersion");
  RegSetString(key, "InstallationFolder", "/opt/brontal");
  RegCloseKey(key);
  EXPECT_EQ(products.DetectInstalledProducts(), 1) << "the version of the first run still counts";
  EXPECT_EQ(products.records()[0].version, "2.5.8727");
  EXPECT_EQ(products.records()[0].folder, "/opt/brontal/");
}

}  // namespace
