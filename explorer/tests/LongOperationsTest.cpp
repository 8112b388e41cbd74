// Long operations as a user meets them in the explorer: the progress window's
// "Total Progress" moves through one big entry, and the box of a failed test
// names the entry that failed, whatever entry the progress had reached.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <wx/gauge.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "Accelerators.h"
#include "BrontalExplorerListView.h"
#include "EngineLoader.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "ListColumns.h"
#include "MessageBox.h"
#include "SparseArchives.h"
#include "StopPress.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "ZipFormatHandler.h"
#include "ZipProgressDlg.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFastExtractHere = 639;
constexpr int kTest = 1699;
constexpr int kDelete = 1700;
constexpr int kTotalBarId = 1394;

void Put16(std::string& out, unsigned v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); }
void Put32(std::string& out, uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// A ZIP holding one deflated entry of `size` zero bytes, written in pieces.
void WriteZerosZip(const std::string& path, uint64_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string name = "zeros.bin";
  std::string header;
  Put32(header, 0x04034b50), Put16(header, 20), Put16(header, 0), Put16(header, 8);
  Put16(header, 0), Put16(header, 0x5821);  // time, date
  const long fieldsAt = 14;
  Put32(header, 0), Put32(header, 0), Put32(header, 0);  // crc, sizes: filled below
  Put16(header, static_cast<unsigned>(name.size())), Put16(header, 0);
  header += name;
  std::fwrite(header.data(), 1, header.size(), out);

  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<unsigned char> zeros(1 << 20), packed(1 << 20);
  uint32_t crc = crc32(0, nullptr, 0);
  uint64_t packedSize = 0;
  for (uint64_t left = size; left > 0 || z.avail_in > 0;) {
    const uInt n = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
    crc = crc32(crc, zeros.data(), n);
    left -= n;
    z.next_in = zeros.data();
    z.avail_in = n;
    int rc;
    do {
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      rc = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      const size_t got = packed.size() - z.avail_out;
      std::fwrite(packed.data(), 1, got, out);
      packedSize += got;
    } while (z.avail_out == 0 || (left == 0 && rc != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&z);

  const long directoryAt = std::ftell(out);
  std::string directory;
  Put32(directory, 0x02014b50), Put16(directory, 20), Put16(directory, 20), Put16(directory, 0);
  Put16(directory, 8), Put16(directory, 0), Put16(directory, 0x5821);
  Put32(directory, crc), Put32(directory, static_cast<uint32_t>(packedSize)), Put32(directory, static_cast<uint32_t>(size));
  Put16(directory, static_cast<unsigned>(name.size())), Put16(directory, 0), Put16(directory, 0);
  Put16(directory, 0), Put16(directory, 0), Put32(directory, 0), Put32(directory, 0);
  directory += name;
  const auto recordSize = static_cast<uint32_t>(directory.size());
  Put32(directory, 0x06054b50), Put16(directory, 0), Put16(directory, 0), Put16(directory, 1), Put16(directory, 1);
  Put32(directory, recordSize), Put32(directory, static_cast<uint32_t>(directoryAt)), Put16(directory, 0);
  std::fwrite(directory.data(), 1, directory.size(), out);
  std::string fields;
  Put32(fields, crc), Put32(fields, static_cast<uint32_t>(packedSize)), Put32(fields, static_cast<uint32_t>(size));
  std::fseek(out, fieldsAt, SEEK_SET);
  std::fwrite(fields.data(), 1, fields.size(), out);
  ASSERT_EQ(std::fclose(out), 0);
}

// Reads the progress window's total bar while it is on screen: the window
// pumps events as the operation runs, so this timer fires in between.
class TotalBarWatch : public wxTimer {
 public:
  void Notify() override {
    if (auto* bar = dynamic_cast<wxGauge*>(wxWindow::FindWindowById(kTotalBarId))) seen.push_back(bar->GetValue());
  }
  std::vector<int> seen;
};

class LongOperations : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "long-operations-XXXXXX").string();
    work_ = std::string(::mkdtemp(pattern.data())) + "/";
    oldFolder_ = fs::current_path();
    fs::current_path(work_);  // where a fast extraction "to the current folder" goes
    // The desktop's opener does nothing here.
    fs::create_directories(work_ + "bin");
    std::ofstream(work_ + "bin/xdg-open") << "#!/bin/sh\nexit 0\n";
    fs::permissions(work_ + "bin/xdg-open", fs::perms::owner_all);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (work_ + "bin:" + oldPath_).c_str(), 1);
    AnswerMessageBoxesUnseen();
    CreateFrame();
    static EngineLoader engine;
    if (engine.engine() == nullptr) {
      ASSERT_TRUE(engine.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine.error();
    }
    frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
        MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine.engine()));
    ShowFrame();
  }
  void TearDown() override {
    CloseFrame();
    fs::current_path(oldFolder_);
    setenv("PATH", oldPath_.c_str(), 1);
    fs::remove_all(work_);
  }
  std::string Status() const { return frame_->GetStatusBar()->GetStatusText(1).utf8_string(); }

  std::string work_, oldPath_;
  fs::path oldFolder_;
};

}  // namespace

TEST_F(LongOperations, TotalProgressPassesHalfWayThroughOneBigEntry) {
  constexpr uint64_t kSize = 1ull << 30;
  WriteZerosZip(work_ + "big.zip", kSize);
  ASSERT_EQ(frame_->OpenArchive(work_ + "big.zip", ""), 0);
  UserScript user;
  user.Always<CWarnMessageBoxOnOff>([](CWarnMessageBoxOnOff& box) { user::Click(&box, wxID_YES); });
  TotalBarWatch watch;
  watch.Start(20);
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(kFastExtractHere)));
  user::Settle();
  watch.Stop();
  EXPECT_EQ(fs::file_size(work_ + "big/zeros.bin"), kSize);
  fs::remove(work_ + "big/zeros.bin");
  EXPECT_TRUE(std::any_of(watch.seen.begin(), watch.seen.end(), [](int v) { return v >= 50 && v < 100; }))
      << "the total bar never stood between 50 and 99 % (" << watch.seen.size() << " looks)";
  EXPECT_NE(Status().find("has completed with no errors"), std::string::npos) << Status();
}

TEST_F(LongOperations, AFailedTestNamesTheDamagedEntry) {
  const struct {
    const char* fixture;
    const char* damaged;
  } cases[] = {
      {"damaged_crc.zip", "'docs/quote\"bad.txt'"}, {"damaged_crc.arj", "'docs/bad.txt'"},
      {"damaged_crc.lzh", "'docs/bad.txt'"},        {"damaged_crc.rar", "'bad.txt'"},
      {"damaged_crc.cab", "'docs/bad.txt'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/explorer/tests/fixtures/damaged/" + c.fixture,
                  work_ + c.fixture);
    ASSERT_EQ(frame_->OpenArchive(work_ + c.fixture, ""), 0);
    UserScript user;
    std::string message;
    user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
      message = box.GetMessageText().utf8_string();
      user::Click(&box, wxID_YES);
    });
    ASSERT_TRUE(user::Command(frame_, WindowCommandId(kTest)));
    user::Settle();
    EXPECT_NE(message.find(c.damaged), std::string::npos) << message;
    EXPECT_EQ(message.find("zz.txt'"), std::string::npos) << "named as the failed one: " << message;
  }
}

// A good test says so in a box, not only in the status bar; its progress window
// is titled by what it does and shows the bytes done of the archive's size.
TEST_F(LongOperations, ASuccessfulTestSaysSoInABoxAndItsProgressNamesItself) {
  // Big enough that the test runs past several looks at the window.
  constexpr uint64_t kSize = 1ull << 30;
  WriteZerosZip(work_ + "good.zip", kSize);
  ASSERT_EQ(frame_->OpenArchive(work_ + "good.zip", ""), 0);
  std::vector<std::string> boxes;
  SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned type) {
    boxes.push_back(text);
    EXPECT_EQ(type & MB_ICONINFORMATION, unsigned{MB_ICONINFORMATION});
    return int(IDOK);
  });
  struct Look : wxTimer {
    void Notify() override {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* progress = dynamic_cast<CZipProgressDlg*>(window); progress != nullptr && progress->IsShown()) {
          titles.push_back(progress->GetTitle().utf8_string());
          facts.push_back(window->FindWindow(1362)->GetLabel().utf8_string());
        }
    }
    std::vector<std::string> titles, facts;
  } look;
  look.Start(20);
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(kTest)));
  user::Settle();
  look.Stop();
  SetMessageBoxHandler(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("No errors reported during testing 'good.zip'"), std::string::npos) << boxes[0];
  ASSERT_FALSE(look.titles.empty()) << "the progress window was never seen";
  EXPECT_EQ(look.titles.front(), "Testing good.zip");
  EXPECT_TRUE(std::any_of(look.facts.begin(), look.facts.end(), [](const std::string& f) {
    return f.find(" of 1,073,741,824 bytes") != std::string::npos;
  })) << (look.facts.empty() ? std::string() : look.facts.back());
}

// Deleting an entry writes the archive anew, copying every other entry: its
// progress window's Stop ends that copy at once, with the archive as it was and
// nothing left beside it (a ZIP, which libzip writes, and a TAR, which the
// engine writes).
TEST_F(LongOperations, StopEndsTheCopyOfABigArchiveThatADeleteWrites) {
  constexpr uint32_t kSize = 2600u << 20;  // a hole: the test costs no disk
  for (const char* name : {"big.zip", "big.tar"}) {
    SCOPED_TRACE(name);
    const std::string big = work_ + name;
    ASSERT_TRUE(std::string(name) == "big.zip" ? sparse_archive::WriteZip(big, kSize)
                                               : sparse_archive::WriteTar(big, kSize));
    const auto bigSize = fs::file_size(big);
    ASSERT_EQ(frame_->OpenArchive(big, ""), 0);
    auto* list = frame_->GetListView();
    auto* model = static_cast<wxDataViewVirtualListModel*>(list->GetModel());
    list->UnselectAll();
    for (size_t row = 0; row < list->listing().RowCount(); ++row)
      if (list->listing().ColumnTextOf(row, COL_NAME) == "note.txt")
        list->Select(model->GetItem(static_cast<unsigned>(row)));
    ASSERT_EQ(list->SelectedRows().size(), 1u);
    SetMessageBoxHandler([](wxWindow*, const std::string&, const std::string&, unsigned) { return int(IDYES); });
    UserScript user;
    user.Always<CWarnMessageBoxOnOff>([](CWarnMessageBoxOnOff& box) { user::Click(&box, wxID_YES); });
    StopPress stop([](wxTopLevelWindow* window) { return dynamic_cast<CZipProgressDlg*>(window) != nullptr; }, 300);
    ASSERT_TRUE(user::Command(frame_, WindowCommandId(kDelete)));
    const auto ended = StopPress::Clock::now();
    SetMessageBoxHandler(nullptr);
    ASSERT_TRUE(stop.pressed()) << "no progress window with Stop was seen";
    ASSERT_TRUE(stop.reached()) << "the press missed Stop: it tells nothing of the program";
    const double stopSeconds = std::chrono::duration<double>(ended - stop.pressedAt()).count();
    std::printf("Stop acted after %.3f s\n", stopSeconds);
    EXPECT_LT(stopSeconds, StopBound(work_)) << "from the press on Stop to the end of the delete";
    EXPECT_EQ(Status(), "User Has Canceled Current Operation!");
    EXPECT_EQ(fs::file_size(big), bigSize);
    struct stat info {};
    ASSERT_EQ(::stat(big.c_str(), &info), 0);
    EXPECT_LT(info.st_blocks * 512, 1 << 20) << "the archive is the one written before, untouched";
    size_t beside = 0;
    for (const auto& entry : fs::directory_iterator(work_)) beside += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(beside, 0u) << "no part of the new archive is left";
    fs::remove(big);
  }
}

// Extracting one big file of a TAR: the window stays live while the file is
// written, and its Stop ends the write at once, leaving no part of the file.
TEST_F(LongOperations, StopEndsTheExtractionOfABigFileFromATar) {
  const std::string big = work_ + "big.tar";
  ASSERT_TRUE(sparse_archive::WriteTar(big, 2600ull << 20));  // a hole: the test costs no disk
  ASSERT_EQ(frame_->OpenArchive(big, ""), 0);
  UserScript user;
  user.Always<CWarnMessageBoxOnOff>([](CWarnMessageBoxOnOff& box) { user::Click(&box, wxID_YES); });
  StopPress stop([](wxTopLevelWindow* window) { return dynamic_cast<CZipProgressDlg*>(window) != nullptr; }, 300);
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(kFastExtractHere)));
  const auto ended = StopPress::Clock::now();
  ASSERT_TRUE(stop.pressed()) << "no progress window with Stop was seen";
  ASSERT_TRUE(stop.reached()) << "the press missed Stop: it tells nothing of the program";
  const double stopSeconds = std::chrono::duration<double>(ended - stop.pressedAt()).count();
  std::printf("Stop acted after %.3f s\n", stopSeconds);
  EXPECT_LT(stopSeconds, StopBound(work_)) << "from the press on Stop to the end of the extraction";
  EXPECT_EQ(Status(), "User Has Canceled Current Operation!");
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(work_))
    if (entry.is_regular_file() && entry.path().parent_path() != fs::path(work_ + "bin") &&
        entry.path().filename() != "big.tar")
      left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

namespace {

// The CRC-16 an LHA header carries of itself.
uint16_t LhaCrc16(const std::string& bytes) {
  uint16_t crc = 0;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// A stored (-lh0-) level-2 member of `size` zero bytes, its data a hole.
std::string LhaZerosHeader(const std::string& name, uint32_t size) {
  std::string h;
  const auto total = static_cast<unsigned>(26 + 5 + 3 + name.size());
  Put16(h, total);
  h += "-lh0-";
  Put32(h, size), Put32(h, size), Put32(h, 1700000000u);
  h += char(0x20), h += char(2);
  Put16(h, 0);  // the data's CRC-16: zeros give 0
  h += 'U';
  Put16(h, 5);
  h += char(0x00), Put16(h, 0), Put16(h, static_cast<unsigned>(3 + name.size()));  // header CRC: below
  h += char(0x01), h += name, Put16(h, 0);
  const uint16_t crc = LhaCrc16(h);
  h[27] = char(crc & 0xFF), h[28] = char(crc >> 8);
  return h;
}

// Whether this run has the slow disk preloaded (its own ctest entry).
bool SlowDiskPreloaded() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "slow-disk-shim") != nullptr;
}

}  // namespace

// On a slow disk whose cache is full (5 MB/s here), deleting from an LHA writes
// the archive anew at the disk's pace: Stop ends that rewrite at once, with the
// archive as it was and nothing left beside it.
TEST_F(LongOperations, StopEndsAnLhaRewriteOnASlowDisk) {
  if (!SlowDiskPreloaded()) GTEST_SKIP() << "runs as its own test, with the slow-disk shim preloaded";
  constexpr uint32_t kSize = 600u << 20;
  const std::string big = work_ + "big.lzh";
  {
    const std::string first = LhaZerosHeader("big.bin", kSize), second = LhaZerosHeader("note.txt", 4);
    std::FILE* out = std::fopen(big.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(first.data(), 1, first.size(), out);
    ASSERT_EQ(::fseeko(out, static_cast<off_t>(kSize), SEEK_CUR), 0);
    std::fwrite(second.data(), 1, second.size(), out);
    std::fwrite("\0\0\0\0\0", 1, 5, out);  // its data, then the end marker
    ASSERT_EQ(std::fclose(out), 0);
  }
  const auto bigSize = fs::file_size(big);
  // The machine's own pace, timed before its disk is made slow.
  const double bound = StopBound(work_);
  ASSERT_EQ(frame_->OpenArchive(big, ""), 0);
  auto* list = frame_->GetListView();
  auto* model = static_cast<wxDataViewVirtualListModel*>(list->GetModel());
  list->UnselectAll();
  for (size_t row = 0; row < list->listing().RowCount(); ++row)
    if (list->listing().ColumnTextOf(row, COL_NAME) == "note.txt")
      list->Select(model->GetItem(static_cast<unsigned>(row)));
  ASSERT_EQ(list->SelectedRows().size(), 1u);
  SetMessageBoxHandler([](wxWindow*, const std::string&, const std::string&, unsigned) { return int(IDYES); });
  UserScript user;
  user.Always<CWarnMessageBoxOnOff>([](CWarnMessageBoxOnOff& box) { user::Click(&box, wxID_YES); });
  setenv("BRONTAL_SLOW_DISK", work_.substr(0, work_.size() - 1).c_str(), 1);
  setenv("BRONTAL_SLOW_DISK_MBPS", "5", 1);
  // Pressed once the disk's cache is full and each write waits for the disk.
  StopPress stop([](wxTopLevelWindow* window) { return dynamic_cast<CZipProgressDlg*>(window) != nullptr; }, 1500);
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(kDelete)));
  const auto ended = StopPress::Clock::now();
  unsetenv("BRONTAL_SLOW_DISK");
  SetMessageBoxHandler(nullptr);
  ASSERT_TRUE(stop.pressed()) << "no progress window with Stop was seen";
  ASSERT_TRUE(stop.reached()) << "the press missed Stop: it tells nothing of the program";
  const double stopSeconds = std::chrono::duration<double>(ended - stop.pressedAt()).count();
  std::printf("Stop acted after %.3f s\n", stopSeconds);
  EXPECT_LT(stopSeconds, bound) << "from the press on Stop to the end of the delete";
  EXPECT_EQ(Status(), "User Has Canceled Current Operation!");
  EXPECT_EQ(fs::file_size(big), bigSize);
  struct stat info {};
  ASSERT_EQ(::stat(big.c_str(), &info), 0);
  EXPECT_LT(info.st_blocks * 512, 1 << 20) << "the archive is the one written before, untouched";
  size_t beside = 0;
  for (const auto& entry : fs::directory_iterator(work_)) beside += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(beside, 0u) << "no part of the new archive is left";
}
