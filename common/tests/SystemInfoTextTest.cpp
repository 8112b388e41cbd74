/*
 * Tests how the system-information report is built from a SystemFacts record. A fully filled
 * record gives fixed text. A record built through the query helpers, with a CPUID source that
 * fails everything, shows each fallback line. Operating-system text comes from os-release contents
 * plus a kernel string. One test runs the real collection on the current machine.
 */
#include <gtest/gtest.h>

#include "CpuInfo.h"
#include "SystemInfoText.h"

namespace {

// A CPUID source on which every query fails: no support, no register reads and no SSE. It also
// gives -1 for both clock measures, which the report prints as ~-1 MHz.
class NoCpuid : public CpuidSource {
 public:
  bool Supported() const override { return false; }
  bool Query(uint32_t, CpuidRegisters*) const override { return false; }
  bool SseRuns() const override { return false; }
  int MeasureClockMhz() const override { return -1; }
  int ClockWithoutCpuid() const override { return -1; }
};

TEST(SystemInfoText, AFixedRecordGivesTheWholeText) {
  SystemFacts facts;
  facts.userName = "ann";
  facts.computerName = "desk";
  facts.processorCount = 4;
  facts.osVersionText = "Running on Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64";
  facts.toolkitVersion = "3.2.2";
  facts.gtkVersion = "3.24.38";
  facts.processorText =
      "\n\n--- Processor(s) ---\nManufacturer: Intel Corporation\nBrand ID: Pentium® IV (0.13 µm), "
      "Type: 0, Family: 15, Stepping Code: 9, Model ID: 2";
  facts.processorClockText = "\nCPU Clock Frequency: ~3000 MHz";
  facts.screenWidth = 1024;
  facts.screenHeight = 768;
  // ScreenMode holds depth, width, height and refresh rate, in the order the colour section prints
  // them.
  facts.screenMode = ScreenMode{24, 1024, 768, 60};
  EXPECT_EQ(BuildSystemInfoText(facts),
            "--- Computer ---\n"
            "UserName: ann\n"
            "ComputerName: desk\n"
            "Number of CPU(s) Present: 4\n"
            "\n--- Operating System Version ---\n"
            "Running on Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64\n"
            "\n--- Toolkit Version ---\n"
            "wxWidgets Ver. 3.2.2, GTK Ver. 3.24.38\n"
            "\n--- Processor(s) ---\n"
            "Manufacturer: Intel Corporation\n"
            "Brand ID: Pentium® IV (0.13 µm), Type: 0, Family: 15, Stepping Code: 9, Model ID: 2\n"
            "CPU Clock Frequency: ~3000 MHz\n"
            "\n--- Screen Resolution ---\n"
            "Screen resolution: 1024x768\n"
            "Width: 1024 pixels\n"
            "Height: 768 pixels\n"
            "\n--- Screen Colors ---\n"
            "Color depth: 24 Bits per pixel.\n"
            "Pixel Width: 1024\n"
            "Pixel Height: 768\n"
            "Refresh frequency: 60 Hz");
}

TEST(SystemInfoText, EveryQueryFailingShowsEachFallback) {
  const NoCpuid source;
  const CCpuInfo cpu(source);
  SystemFacts facts;
  // An empty os-release text with an empty kernel gives the unknown-version line.
  facts.osVersionText = GetOsVersionText("", "");
  facts.processorText = GetProcessorText(cpu);
  facts.processorClockText = GetProcessorClockText(cpu);
  // Unset names print N/A and the processor count prints 0. processorText carries no leading
  // newline here, so it runs on from the toolkit line. An unset screen mode replaces the colour
  // section with an error line.
  EXPECT_EQ(BuildSystemInfoText(facts),
            "--- Computer ---\n"
            "UserName: N/A\n"
            "ComputerName: N/A\n"
            "Number of CPU(s) Present: 0\n"
            "\n--- Operating System Version ---\n"
            "Running on <Unknown OS Version>\n"
            "\n--- Toolkit Version ---\n"
            "Toolkit Version N/A CPUID Not Supported!\n"
            "CPU Clock Frequency: ~-1 MHz\n"
            "\n--- Screen Resolution ---\n"
            "Screen resolution: 0x0\n"
            "Width: 0 pixels\n"
            "Height: 0 pixels\n"
            "Error: can not enumerate display settings.");
}

TEST(SystemInfoText, OperatingSystemFromOsRelease) {
  const struct {
    const char* osRelease;
    const char* kernel;
    const char* text;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "6.1.0-18-amd64", "Running on Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64"},
      {"NAME=Fedora\nPRETTY_NAME='Fedora Linux 39 (Workstation Edition)'\n", "6.5.6",
       "Running on Fedora Linux 39 (Workstation Edition), kernel 6.5.6"},
      {"NAME=\"Alpine Linux\"\nID=alpine\n", "", "Running on Alpine Linux"},
      {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "5.10", "Running on Say \"hi\", kernel 5.10"},
      {"", "6.6.1", "Running on Linux, kernel 6.6.1"},
      {"garbage without keys", "", "Running on <Unknown OS Version>"},
  };
  // PRETTY_NAME wins over NAME, either quote style is stripped, and backslash escapes inside
  // double quotes are undone. The kernel is appended only when it is non-empty. With no usable
  // name, a kernel alone still gives Linux, while neither gives the unknown line.
  for (const auto& c : cases) EXPECT_EQ(GetOsVersionText(c.osRelease, c.kernel), c.text) << c.osRelease;
}

TEST(SystemInfoText, ThisMachineHasItsFacts) {
  const NoCpuid source;
  // The CPUID source is the failing stub, so only host facts that do not depend on it are checked.
  const SystemFacts facts = CollectSystemFacts(CCpuInfo(source));
  EXPECT_TRUE(facts.userName.has_value());
  // Only shapes that hold on any host are checked: a user name is present, there is at least one
  // processor, and the OS text starts with the fixed prefix.
  EXPECT_GE(facts.processorCount, 1);
  EXPECT_EQ(facts.osVersionText.rfind("Running on ", 0), 0u);
}

}  // namespace
