// The text a user reports when asking for support: user, computer, processors,
// operating system, toolkit, processor, clock and screen. The facts are gathered
// apart (CollectSystemFacts here, the toolkit and screen at the GUI edge), so the
// text can be built from a fixed record.
#pragma once

#include <optional>
#include <string>

class CCpuInfo;

struct ScreenMode {
  int bitsPerPixel = 0;
  int width = 0;
  int height = 0;
  int refreshHz = 0;
};

struct SystemFacts {
  std::optional<std::string> userName;
  std::optional<std::string> computerName;
  int processorCount = 0;
  std::string osVersionText;      // GetOsVersionText
  std::string toolkitVersion;     // "3.2.2", empty when unknown
  std::string gtkVersion;         // "3.24.38", empty when unknown
  std::string processorText;      // GetProcessorText
  std::string processorClockText; // GetProcessorClockText
  int screenWidth = 0;
  int screenHeight = 0;
  std::optional<ScreenMode> screenMode;  // the current display mode, if it could be read
};

// "Running on <name>, kernel <release>" from the text of an os-release file and the
// kernel release; "Running on <Unknown OS Version>" when neither is known.
std::string GetOsVersionText(const std::string& osReleaseText, const std::string& kernelRelease);
// The same for this machine (/etc/os-release, else /usr/lib/os-release; uname).
std::string GetOsVersionText();

std::string GetProcessorCountText(int count);
std::string GetToolkitVersionText(const std::string& toolkitVersion, const std::string& gtkVersion);
std::string GetProcessorText(const CCpuInfo& cpu);
std::string GetProcessorClockText(const CCpuInfo& cpu);
std::string GetScreenResolutionText(int width, int height);
std::string GetScreenColorsText(const std::optional<ScreenMode>& mode);

// Everything but the toolkit and the screen, for this machine and processor.
SystemFacts CollectSystemFacts(const CCpuInfo& cpu);

std::string BuildSystemInfoText(const SystemFacts& facts);
