/*
 * Builds the default installation folder and turns the folder a user typed into a normalised
 * absolute path that ends in one slash, or an error text.
 */
#include "InstallFolder.h"

#include <filesystem>

#include "XdgFolders.h"

std::string DefaultInstallFolder() { return shell::HomeFolder() + "/.local/lib/brontal/"; }

std::string NormalizeInstallFolder(const std::string& typed, std::string* error) {
  const auto refuse = [error](const char* why) {
    *error = why;
    return std::string();
  };
  for (const char c : typed)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return refuse("The folder name holds control characters.");
  std::string path = typed;
  // Only a bare "~" or a leading "~/" is expanded.
  if (path == "~" || path.rfind("~/", 0) == 0) path = shell::HomeFolder() + path.substr(1);
  if (path.empty() || path.front() != '/') return refuse("The folder must be an absolute path.");
  // Lexical only: "/opt//x/../y/" becomes "/opt/y/", and links are not resolved.
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  // Home is normalised the same way so "/home/u/" and "/home/u" compare equal.
  std::string home = std::filesystem::path(shell::HomeFolder()).lexically_normal().string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (normal == "/") return refuse("The root folder cannot be the installation folder.");
  if (normal == home) return refuse("The home folder cannot be the installation folder.");
  return normal + "/";
}
