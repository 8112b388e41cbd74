// The favourite archives as the explorer keeps them: the values "Favorite0" to
// "Favorite39" of its "Favorites" key, in row order. Reading drops paths that no
// longer name a file and lists a path once; writing stops at the first value
// that cannot be written and then deletes nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where the numbered values live (the user's hive, or a stand-in in tests).
class FavoriteValues {
 public:
  virtual ~FavoriteValues() = default;
  virtual std::optional<std::string> Read(int number) const = 0;
  virtual bool Write(int number, const std::string& path) = 0;
  virtual bool Delete(int number) = 0;
};

// The explorer's key in the user's hive.
class RegistryFavoriteValues : public FavoriteValues {
 public:
  std::optional<std::string> Read(int number) const override;
  bool Write(int number, const std::string& path) override;
  bool Delete(int number) override;
};

class FavoritesStore {
 public:
  static constexpr int kCapacity = 40;

  struct Loaded {
    std::vector<std::string> rows;
    bool found = false;  // the initial path was among them
  };
  // -1 when everything was written; else the number of the value that failed.
  using SaveResult = int;

  explicit FavoritesStore(FavoriteValues& values,
                          std::function<bool(const std::string&)> fileExists = nullptr);

  // Paths compare exactly: names on Linux keep their case.
  Loaded Load(const std::string& initialPath) const;
  // Rows are written from Favorite0 on and the numbers after them deleted. More
  // rows than the capacity are refused whole (kCapacity is returned).
  SaveResult Save(const std::vector<std::string>& rows);

  // The value name of a row number.
  static std::string ValueName(int number);
  // A browsed path with the chosen filter's extension added when the path does
  // not hold it in any case (the filter's kinds: ArchiveFilterKinds()).
  static std::string WithFilterExtension(const std::string& path, int filterIndex);

 private:
  FavoriteValues& values_;
  std::function<bool(const std::string&)> fileExists_;
};
