/*
 * Builds the plain-text system report from a SystemFacts record. CollectSystemFacts fills the
 * user, host, processor count, operating system and processor parts from POSIX calls, os-release
 * files and CCpuInfo. The caller supplies the toolkit and screen fields before BuildSystemInfoText
 * joins every section. Each Get*Text piece carries its own leading newlines, so the pieces are
 * simply appended.
 */
#include "SystemInfoText.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "CpuInfo.h"

namespace {

// The value of KEY=VALUE in an os-release text, its quotes and escapes undone.
std::string OsReleaseValue(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The rfind at 0 is a prefix test: only lines that start with KEY= match, and the first one
    // wins.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      const char quote = value.front();
      std::string plain;
      for (size_t i = 1; i + 1 < value.size(); ++i) {
        // Only double quotes take escapes, so NAME="x\"y" gives x"y; a backslash just before the
        // closing quote is kept.
        if (quote == '"' && value[i] == '\\' && i + 2 < value.size()) ++i;
        plain.push_back(value[i]);
      }
      value = plain;
    }
    return value;
  }
  return {};
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::string> UserName() {
  // getpwuid_r stores the entry's strings in this buffer; an entry too big for it fails with an
  // error and gives no name.
  std::vector<char> buffer(16384);
  passwd record{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr)
    return std::nullopt;
  return std::string(found->pw_name);
}

std::optional<std::string> HostName() {
  char name[256] = {};
  // One byte less than the buffer is passed, so the zeroed last byte still ends a name that was
  // cut short.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
  return std::string(name);
}

}  // namespace

std::string GetOsVersionText(const std::string& osReleaseText, const std::string& kernelRelease) {
  std::string name = OsReleaseValue(osReleaseText, "PRETTY_NAME");
  if (name.empty()) name = OsReleaseValue(osReleaseText, "NAME");
  // With an empty os-release text but kernel release R, the result is "Running on Linux, kernel
  // R".
  if (name.empty() && !kernelRelease.empty()) name = "Linux";
  if (name.empty()) return "Running on <Unknown OS Version>";
  std::string text = "Running on " + name;
  if (!kernelRelease.empty()) text += ", kernel " + kernelRelease;
  return text;
}

std::string GetOsVersionText() {
  std::string osRelease = ReadFile("/etc/os-release");
  if (osRelease.empty()) osRelease = ReadFile("/usr/lib/os-release");
  utsname system{};
  // A failed uname leaves the kernel empty, which drops the kernel part of the text.
  const std::string kernel = uname(&system) == 0 ? system.release : "";
  return GetOsVersionText(osRelease, kernel);
}

std::string GetProcessorCountText(int count) {
  return "\nNumber of CPU(s) Present: " + std::to_string(count);
}

std::string GetToolkitVersionText(const std::string& toolkitVersion, const std::string& gtkVersion) {
  if (toolkitVersion.empty()) return "Toolkit Version N/A";
  std::string text = "wxWidgets Ver. " + toolkitVersion;
  if (!gtkVersion.empty()) text += ", GTK Ver. " + gtkVersion;
  return text;
}

std::string GetProcessorText(const CCpuInfo& cpu) {
  // Without CPUID this single line replaces the whole processor block; because it starts with a
  // space, it stays on the toolkit line.
  if (!cpu.IsCpuidSupported()) return " CPUID Not Supported!";
  return "\n\n--- Processor(s) ---\nManufacturer: " + cpu.GetVendorName() +
         "\nBrand ID: " + cpu.GetBrandText() + ", Type: " + cpu.GetTypeText() +
         ", Family: " + cpu.GetFamilyText() + ", Stepping Code: " + cpu.GetSteppingText() +
         ", Model ID: " + cpu.GetModelText();
}

std::string GetProcessorClockText(const CCpuInfo& cpu) {
  return "\nCPU Clock Frequency: ~" + std::to_string(cpu.GetClockMhz()) + " MHz";
}

std::string GetScreenResolutionText(int width, int height) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  return "\n\n--- Screen Resolution ---\nScreen resolution: " + w + "x" + h + "\nWidth: " + w +
         " pixels\nHeight: " + h + " pixels";
}

std::string GetScreenColorsText(const std::optional<ScreenMode>& mode) {
  // On its own line: glued to the resolution block it would read "pixelsError".
  if (!mode) return "\nError: can not enumerate display settings.";
  // A refresh rate of zero or less is reported as not told, instead of as a number.
  return "\n\n--- Screen Colors ---\nColor depth: " + std::to_string(mode->bitsPerPixel) +
         " Bits per pixel.\nPixel Width: " + std::to_string(mode->width) +
         "\nPixel Height: " + std::to_string(mode->height) +
         "\nRefresh frequency: " + (mode->refreshHz > 0 ? std::to_string(mode->refreshHz) + " Hz" : "not told by the display");
}

SystemFacts CollectSystemFacts(const CCpuInfo& cpu) {
  SystemFacts facts;
  facts.userName = UserName();
  facts.computerName = HostName();
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on error, so at least one processor is always reported.
  facts.processorCount = online > 0 ? static_cast<int>(online) : 1;
  facts.osVersionText = GetOsVersionText();
  facts.processorText = GetProcessorText(cpu);
  facts.processorClockText = GetProcessorClockText(cpu);
  return facts;
}

std::string BuildSystemInfoText(const SystemFacts& facts) {
  std::string text = "--- Computer ---";
  // A user or computer name that could not be read shows as N/A.
  text += "\nUserName: " + facts.userName.value_or("N/A");
  text += "\nComputerName: " + facts.computerName.value_or("N/A");
  text += GetProcessorCountText(facts.processorCount);
  text += "\n\n--- Operating System Version ---\n" + facts.osVersionText;
  // CollectSystemFacts leaves these fields and the screen fields at their defaults, so a record
  // built only by it reads "Toolkit Version N/A", a 0x0 resolution and the enumeration error.
  text += "\n\n--- Toolkit Version ---\n" + GetToolkitVersionText(facts.toolkitVersion, facts.gtkVersion);
  text += facts.processorText;
  text += facts.processorClockText;
  text += GetScreenResolutionText(facts.screenWidth, facts.screenHeight);
  text += GetScreenColorsText(facts.screenMode);
  return text;
}
