// A second program for the registry tests: writes into the hive that
// BRONTAL_HIVE_DIR names.
//   registry_test_writer values PREFIX COUNT   one DWORD per change
//   registry_test_writer saves SIZE            saves ten blobs, generation after generation
//                                              until killed; prints each generation done
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Registry.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  HKEY key = nullptr;
  if (long created = RegCreateKey(HKEY_CURRENT_USER, "Software\\Brontal\\Test", &key); created != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot create the key: %ld\n", created);
    return 3;
  }
  if (mode == "values" && argc == 4) {
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      if (RegSetDword(key, std::string(argv[2]) + std::to_string(i), static_cast<uint32_t>(i)) !=
          ERROR_SUCCESS)
        return 4;
    }
    return RegCloseKey(key) == ERROR_SUCCESS ? 0 : 5;
  }
  if (mode == "saves") {
    const size_t size = std::strtoul(argv[2], nullptr, 10);
    for (unsigned generation = 1;; ++generation) {
      const std::vector<uint8_t> blob(size, static_cast<uint8_t>(generation));
      for (int i = 0; i < 10; ++i) {
        if (RegSetValue(key, "Blob" + std::to_string(i), REG_BINARY, blob.data(), blob.size()) !=
            ERROR_SUCCESS)
          return 4;
      }
      std::printf("%u\n", generation);
      std::fflush(stdout);
    }
  }
  return 2;
}
