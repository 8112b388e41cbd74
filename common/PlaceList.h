// The places a file picker starts from: the file system's root, the home folder
// and the mounted volumes a user works with (removable media, network shares,
// other disks), read from the mount table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Place {
  enum Kind { Root, Home, Volume };
  Kind kind;
  std::string root;   // with a trailing "/"
  std::string label;  // what the picker shows
};

// `mounts` is the text of /proc/self/mounts. Pseudo file systems and the
// system's own mounts (/proc, /sys, /dev, /run except /run/media, /boot,
// snap images) are left out; octal escapes in mount points are decoded.
std::vector<Place> ReadPlaces(std::string_view mounts, const std::string& home);
// The places of this machine now.
std::vector<Place> CurrentPlaces();
// A field of the mount table with its octal escapes ("\040" for a blank) decoded.
std::string DecodeMountField(std::string_view field);
// The index of the place whose root is the longest prefix of `path`, or -1.
int FindPlaceOfPath(const std::vector<Place>& places, std::string_view path);
