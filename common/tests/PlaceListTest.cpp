/*
 * Checks that ReadPlaces turns mount-table text and a home folder into root, home, then removable
 * and network places with '\040' read as a blank, dropping pseudo file systems, /boot/efi, snaps,
 * repeats and malformed lines.
 */
#include <gtest/gtest.h>

#include "PlaceList.h"

TEST(PlaceList, RootHomeAndTheVolumesAUserWorksWith) {
  const char* mounts =
      "/dev/sda2 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sda1 /boot/efi vfat rw 0 0\n"
      "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
      "/dev/sdc1 /run/media/ann/Photos ext4 rw 0 0\n"
      "server:/export /srv/share nfs rw 0 0\n"
      "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
      "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
      "garbage\n";
  const std::vector<Place> places = ReadPlaces(mounts, "/home/ann");
  std::vector<std::string> roots;
  for (const auto& p : places) roots.push_back(p.root);
  EXPECT_EQ(roots, (std::vector<std::string>{"/", "/home/ann/", "/media/ann/USB STICK/",
                                             "/run/media/ann/Photos/", "/srv/share/"}));
  EXPECT_EQ(places[2].label, "USB STICK");
  // The place holding a path is found by its root; /etc falls back to root, and a relative path
  // gives -1.
  EXPECT_EQ(FindPlaceOfPath(places, "/media/ann/USB STICK/docs/a.txt"), 2);
  EXPECT_EQ(FindPlaceOfPath(places, "/home/ann"), 1);
  EXPECT_EQ(FindPlaceOfPath(places, "/etc"), 0);
  EXPECT_EQ(FindPlaceOfPath(places, "relative"), -1);
}
