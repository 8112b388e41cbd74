/*
 * Stores each hive in an SQLite database with two tables: keys, a tree linked by parent id, and
 * vals, which holds the name, type and data of each value under a key id. Get opens each file once
 * per process and shares the Hive through a mutex-guarded cache. ReleaseIdle drops the entries no
 * one else holds, and that closes their connections. Every public method takes the hive's mutex_
 * for the whole call. Writes go through InWriteTransaction and multi-step reads through BEGIN and
 * COMMIT, so no reader sees half of a change.
 */
#include "Hive.h"

#include <chrono>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Registry.h"

namespace registry {
namespace {

// Long enough for any other program to finish a change, short enough that a
// stuck one does not freeze a window for good.
constexpr int kBusyTimeoutMs = 15000;

long FromSqlite(int rc) {
  // Open turns on extended result codes, so the primary code is in the low byte; the mask folds
  // every extended variant, such as those of SQLITE_CORRUPT, into its case.
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_BADDB;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

// Keeps the first failing result in rc_. After a failed prepare or bind, later Bind calls do
// nothing and Step returns that code, so a chain of binds needs one check, after Step. The
// destructor finalizes the statement, so ending its scope ends its read.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of FoldName
  // may be bound even though it is destroyed before Step runs.
  Statement& Bind(int index, std::string_view text) {
    if (rc_ == SQLITE_OK)
      rc_ = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const void* data, size_t size) {
    if (rc_ != SQLITE_OK) return *this;
    // A null pointer would bind SQL NULL and fail the NOT NULL on vals.data, so an empty value is
    // bound as a zero-length blob instead.
    rc_ = size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                    : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() {
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE) return rc_;
    rc_ = sqlite3_step(stmt_);
    return rc_;
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }
  // SQLite gives a null pointer for an empty blob, which becomes an empty vector here; Text does
  // the same for empty text.
  std::vector<uint8_t> Blob(int column) const {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    return data ? std::vector<uint8_t>(data, data + sqlite3_column_bytes(stmt_, column))
                : std::vector<uint8_t>();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

int Execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Starts searching at index 1, so the leading slash makes no empty mkdir. For
// "/home/u/.config/brontal/" it makes /home, /home/u, /home/u/.config and /home/u/.config/brontal,
// and folders that already exist are accepted. The trailing slash is what makes the last folder.
bool CreateFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::mutex cacheMutex;
std::map<std::string, std::shared_ptr<Hive>>& Cache() {
  static std::map<std::string, std::shared_ptr<Hive>> cache;
  return cache;
}

}  // namespace

std::shared_ptr<Hive> Hive::Get(const std::string& file, bool create, long* result) {
  std::lock_guard lock(cacheMutex);
  auto& cache = Cache();
  if (auto found = cache.find(file); found != cache.end()) {
    *result = ERROR_SUCCESS;
    return found->second;
  }
  if (access(file.c_str(), F_OK) != 0) {
    if (!create) {
      *result = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    // The hive holds the user's settings: private folder, private file.
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    // The open below lacks SQLITE_OPEN_CREATE, so a new hive starts here as an empty file with
    // mode 0600, which SQLite then takes as a new database. A path without a slash gives an empty
    // folder and no mkdir.
    const int fd = CreateFolders(folder) ? open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600) : -1;
    if (fd < 0) {
      *result = ERROR_REGISTRY_IO_FAILED;
      return nullptr;
    }
    close(fd);
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  // The Hive is built even when the open fails, since SQLite can still return a handle; dropping
  // the Hive closes that handle through the destructor.
  std::shared_ptr<Hive> hive(new Hive(db));
  *result = rc == SQLITE_OK ? hive->Open() : FromSqlite(rc);
  if (*result != ERROR_SUCCESS) return nullptr;
  cache.emplace(file, hive);
  return hive;
}

void Hive::ReleaseIdle() {
  std::lock_guard lock(cacheMutex);
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();) {
    // A count of one means only this cache holds the hive, with no handle or call in progress, so
    // erasing it closes the connection.
    it = it->second.use_count() == 1 ? cache.erase(it) : std::next(it);
  }
}

Hive::~Hive() { sqlite3_close_v2(db_); }

long Hive::Open() {
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db_, 1);
  // Switching to WAL needs a moment alone with the file; another program opening
  // the same new hive can hold it, and that wait bypasses the busy handler.
  int rc = SQLITE_BUSY;
  // Retries every 20 ms while the switch reports busy or locked, within the same 15-second budget
  // as the busy timeout; the last result then decides.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (true) {
    rc = Execute(db_, "PRAGMA journal_mode=WAL");
    if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) break;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (rc != SQLITE_OK) return FromSqlite(rc);
  // WAL with NORMAL keeps every committed change through a crash of the program.
  if ((rc = Execute(db_, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return FromSqlite(rc);
  {
    // Finished before the write below: an unfinished read would block its upgrade.
    Statement probe(db_, "SELECT count(*) FROM sqlite_master WHERE name IN ('keys','vals')");
    if ((rc = probe.Step()) != SQLITE_ROW) return FromSqlite(rc);
    // Both tables present means no write is needed; otherwise they are created, and IF NOT EXISTS
    // covers another program that made them in the meantime.
    if (probe.Int(0) == 2) return ERROR_SUCCESS;
  }
  return InWriteTransaction([&] {
    // Top-level keys have kRootKeyId as parent, and the root has no row. AUTOINCREMENT never
    // reuses an id and never gives 0, so a handle to a deleted key cannot reach a newer one.
    // UNIQUE over fold makes names that differ only in case a single entry.
    const int created = Execute(db_,
        "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
        "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL,"
        " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));");
    return FromSqlite(created);
  });
}

template <typename Body>
long Hive::InWriteTransaction(Body body) {
  // IMMEDIATE takes the write lock at the start, where the busy timeout can wait for it. A failure
  // from body or from COMMIT rolls back and returns that error.
  int rc = Execute(db_, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return FromSqlite(rc);
  long result = body();
  if (result == ERROR_SUCCESS) {
    rc = Execute(db_, "COMMIT");
    if (rc == SQLITE_OK) return ERROR_SUCCESS;
    result = FromSqlite(rc);
  }
  Execute(db_, "ROLLBACK");
  return result;
}

long Hive::KeyExists(int64_t id) {
  // Any other id is looked up, so a handle whose key was deleted gets ERROR_KEY_DELETED.
  if (id == kRootKeyId) return ERROR_SUCCESS;
  Statement find(db_, "SELECT 1 FROM keys WHERE id = ?");
  const int rc = find.Bind(1, id).Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : FromSqlite(rc);
}

// The caller holds mutex_ and a transaction. An empty parts list returns parent itself; a missing
// part gives ERROR_FILE_NOT_FOUND.
long Hive::FindKeyLocked(int64_t parent, const std::vector<std::string_view>& parts, int64_t* id) {
  if (long result = KeyExists(parent); result != ERROR_SUCCESS) return result;
  int64_t current = parent;
  for (std::string_view part : parts) {
    Statement find(db_, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    const int rc = find.Bind(1, current).Bind(2, FoldName(part)).Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    current = find.Int(0);
  }
  *id = current;
  return ERROR_SUCCESS;
}

long Hive::FindKey(int64_t parent, const std::vector<std::string_view>& parts, int64_t* id) {
  std::lock_guard lock(mutex_);
  // One read transaction, so the walk sees one state of the hive.
  if (int rc = Execute(db_, "BEGIN"); rc != SQLITE_OK) return FromSqlite(rc);
  const long result = FindKeyLocked(parent, parts, id);
  Execute(db_, "COMMIT");
  return result;
}

long Hive::CreateKey(int64_t parent, const std::vector<std::string_view>& parts, int64_t* id,
                     bool* created) {
  std::lock_guard lock(mutex_);
  // True only when the last part was inserted; with no parts, id is parent and created stays
  // false.
  bool madeLast = false;
  const long result = InWriteTransaction([&]() -> long {
    if (long exists = KeyExists(parent); exists != ERROR_SUCCESS) return exists;
    int64_t current = parent;
    for (std::string_view part : parts) {
      const std::string fold = FoldName(part);
      Statement find(db_, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
      int rc = find.Bind(1, current).Bind(2, fold).Step();
      if (rc == SQLITE_ROW) {
        current = find.Int(0);
        madeLast = false;
        continue;
      }
      if (rc != SQLITE_DONE) return FromSqlite(rc);
      // Each missing key on the path is inserted and the walk continues from it, all in one
      // transaction, so a failure rolls back every insert.
      Statement insert(db_, "INSERT INTO keys(parent, name, fold) VALUES(?, ?, ?)");
      rc = insert.Bind(1, current).Bind(2, TrimName(part)).Bind(3, fold).Step();
      if (rc != SQLITE_DONE) return FromSqlite(rc);
      current = sqlite3_last_insert_rowid(db_);
      madeLast = true;
    }
    *id = current;
    return ERROR_SUCCESS;
  });
  if (created) *created = result == ERROR_SUCCESS && madeLast;
  return result;
}

long Hive::DeleteKey(int64_t parent, const std::vector<std::string_view>& parts, bool tree) {
  std::lock_guard lock(mutex_);
  return InWriteTransaction([&]() -> long {
    int64_t id = 0;
    if (long found = FindKeyLocked(parent, parts, &id); found != ERROR_SUCCESS) return found;
    if (!tree) {
      Statement children(db_, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
      const int rc = children.Bind(1, id).Step();
      if (rc == SQLITE_ROW) return ERROR_KEY_HAS_CHILDREN;
      if (rc != SQLITE_DONE) return FromSqlite(rc);
    }
    // Deleting the tree below a key named by its own handle empties it and keeps it.
    const bool keepTop = tree && parts.empty();
    // t holds id and all descendants; for keys 5 (parent 0), 7 (parent 5) and 9 (parent 7),
    // deleting 5 gives t = {5, 7, 9}.
    Statement values(db_,
        "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN t ON keys.parent = t.id)"
        " DELETE FROM vals WHERE key IN t");
    int rc = values.Bind(1, id).Step();
    if (rc != SQLITE_DONE) return FromSqlite(rc);
    Statement keys(db_,
        "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN t ON keys.parent = t.id)"
        " DELETE FROM keys WHERE id IN t AND id <> ?2");
    // With keepTop, ?2 spares the key itself; otherwise -1 matches no id, because ids start at 1.
    rc = keys.Bind(1, id).Bind(2, keepTop ? id : -1).Step();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : FromSqlite(rc);
  });
}

long Hive::SetValue(int64_t key, std::string_view name, uint32_t type, const void* data,
                    size_t size) {
  std::lock_guard lock(mutex_);
  return InWriteTransaction([&]() -> long {
    if (long exists = KeyExists(key); exists != ERROR_SUCCESS) return exists;
    // On an existing name only type and data change; the stored spelling and rowid stay, so the
    // order EnumValue lists in survives an overwrite.
    Statement upsert(db_,
        "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
        " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    const int rc = upsert.Bind(1, key)
                       .Bind(2, TrimName(name))
                       .Bind(3, FoldName(name))
                       .Bind(4, static_cast<int64_t>(type))
                       .BindBlob(5, data, size)
                       .Step();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : FromSqlite(rc);
  });
}

long Hive::QueryValue(int64_t key, std::string_view name, uint32_t* type,
                      std::vector<uint8_t>* data) {
  std::lock_guard lock(mutex_);
  // One read transaction, so the existence check and the lookup see one state.
  if (int rc = Execute(db_, "BEGIN"); rc != SQLITE_OK) return FromSqlite(rc);
  long result = KeyExists(key);
  if (result == ERROR_SUCCESS) {
    Statement query(db_, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
    const int rc = query.Bind(1, key).Bind(2, FoldName(name)).Step();
    if (rc == SQLITE_ROW) {
      if (type) *type = static_cast<uint32_t>(query.Int(0));
      if (data) *data = query.Blob(1);
    }
    result = rc == SQLITE_ROW ? ERROR_SUCCESS : rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : FromSqlite(rc);
  }
  Execute(db_, "COMMIT");
  return result;
}

long Hive::DeleteValue(int64_t key, std::string_view name) {
  std::lock_guard lock(mutex_);
  return InWriteTransaction([&]() -> long {
    if (long exists = KeyExists(key); exists != ERROR_SUCCESS) return exists;
    Statement remove(db_, "DELETE FROM vals WHERE key = ? AND fold = ?");
    const int rc = remove.Bind(1, key).Bind(2, FoldName(name)).Step();
    if (rc != SQLITE_DONE) return FromSqlite(rc);
    // No changed row means the name was absent.
    return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

long Hive::EnumKey(int64_t key, uint32_t index, std::string* name) {
  std::lock_guard lock(mutex_);
  // Each call runs its own query with index as OFFSET, so keys added or removed between calls
  // shift later indexes. A deleted key has no children and ends at once.
  Statement list(db_, "SELECT name FROM keys WHERE parent = ? ORDER BY fold, id LIMIT 1 OFFSET ?");
  const int rc = list.Bind(1, key).Bind(2, static_cast<int64_t>(index)).Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return FromSqlite(rc);
  if (name) *name = list.Text(0);
  return ERROR_SUCCESS;
}

long Hive::EnumValue(int64_t key, uint32_t index, std::string* name, uint32_t* type,
                     std::vector<uint8_t>* data) {
  std::lock_guard lock(mutex_);
  // rowid order is creation order.
  Statement list(db_,
      "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
  const int rc = list.Bind(1, key).Bind(2, static_cast<int64_t>(index)).Step();
  if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (rc != SQLITE_ROW) return FromSqlite(rc);
  if (name) *name = list.Text(0);
  if (type) *type = static_cast<uint32_t>(list.Int(1));
  if (data) *data = list.Blob(2);
  return ERROR_SUCCESS;
}

}  // namespace registry
