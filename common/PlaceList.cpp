/*
 * Turns the text of the mount table into the list a file picker offers: the root first, then the
 * home folder when it is known, then each mounted volume that passes the user-volume filter, with
 * each root listed once. DecodeMountField undoes the table's octal escapes before filtering.
 * CurrentPlaces feeds ReadPlaces the live table and HOME, and FindPlaceOfPath maps a path back to
 * the entry with the longest matching root.
 */
#include "PlaceList.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

std::string DecodeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits is decoded ("\040" gives a blank); anything
    // else is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits(field.substr(i + 1, 3));
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsUserVolume(const std::string& point, const std::string& type, const std::string& device) {
  static const std::set<std::string> kPseudo = {
      "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "securityfs", "cgroup", "cgroup2", "pstore",
      "bpf", "autofs", "mqueue", "hugetlbfs", "debugfs", "tracefs", "fusectl", "configfs",
      "binfmt_misc", "overlay", "squashfs", "nsfs", "ramfs", "efivarfs", "rpc_pipefs", "selinuxfs"};
  // The root is left out here because ReadPlaces always lists it first.
  if (point == "/" || kPseudo.count(type) != 0) return false;
  // Media folders are accepted before the system prefixes are checked, so /run/media/... survives
  // the /run exclusion.
  if (StartsWith(point, "/run/media/") || StartsWith(point, "/media/") || StartsWith(point, "/mnt/"))
    return true;
  for (const char* system : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var/lib", "/tmp"})
    if (point == system || StartsWith(point, std::string(system) + "/")) return false;
  // Remaining mounts count only when backed by a device node, a host:path export or a //server
  // share.
  return StartsWith(device, "/dev/") || device.find(':') != std::string::npos ||
         StartsWith(device, "//");
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::vector<Place> ReadPlaces(std::string_view mounts, const std::string& home) {
  std::vector<Place> places = {{Place::Root, "/", "File System"}};
  if (!home.empty()) places.push_back({Place::Home, WithSlash(home), "Home"});
  std::set<std::string> seen = {"/"};
  std::istringstream lines{std::string(mounts)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = DecodeMountField(point);
    if (!IsUserVolume(point, type, device)) continue;
    const std::string root = WithSlash(point);
    // A point mounted more than once is listed once; the label is its last component, so
    // "/media/u/My Disk" gives "My Disk".
    if (!seen.insert(root).second) continue;
    const size_t slash = point.find_last_of('/');
    places.push_back({Place::Volume, root, point.substr(slash + 1)});
  }
  return places;
}

std::vector<Place> CurrentPlaces() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  const char* home = std::getenv("HOME");
  // Without HOME no Home entry is added; an unreadable table leaves only the root and home.
  return ReadPlaces(text.str(), home ? home : "");
}

int FindPlaceOfPath(const std::vector<Place>& places, std::string_view path) {
  const std::string target = WithSlash(std::string(path));
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    const std::string& root = places[i].root;
    // Roots end in "/" and so does the target, so "/media/USB2" does not fall under "/media/USB/";
    // with `>=` a later entry of equal length wins, such as a volume listed after home with the
    // same root.
    if (StartsWith(target, root) && root.size() >= bestLength) {
      best = static_cast<int>(i);
      bestLength = root.size();
    }
  }
  return best;
}
