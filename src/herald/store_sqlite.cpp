// The SQLite store: one file in WAL mode; writers take turns through the write lock,
// waiting up to the busy timeout for it.
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "herald/store.h"

namespace cv::herald::backend {
namespace {

bool IsBusy(int code) {
    int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_CANTOPEN ||
           primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_PROTOCOL;
}

[[noreturn]] void Fail(sqlite3* db, const char* what, int code) {
    std::string text =
        std::string("database ") + what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    throw StoreError(text, IsBusy(code));
}

class SqliteCursor final : public Cursor {
public:
    SqliteCursor(sqlite3* db, const char* sql) : db_(db) {
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) Fail(db, "prepare", rc);
    }
    ~SqliteCursor() override { sqlite3_finalize(stmt_); }

    void BindInt(int index, int64_t value) override {
        Check(sqlite3_bind_int64(stmt_, index, value));
    }
    void BindText(int index, std::string_view text) override {
        Check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
    }
    void BindBlob(int index, std::span<const uint8_t> blob) override {
        static const uint8_t kEmpty = 0;
        Check(sqlite3_bind_blob64(stmt_, index, blob.empty() ? &kEmpty : blob.data(), blob.size(),
                                  SQLITE_TRANSIENT));
    }
    void BindNull(int index) override { Check(sqlite3_bind_null(stmt_, index)); }

    bool Step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(db_, "step", rc);
    }
    void Reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const override {
        const unsigned char* t = sqlite3_column_text(stmt_, column);
        int n = sqlite3_column_bytes(stmt_, column);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n))
                 : std::string();
    }
    std::vector<uint8_t> Blob(int column) const override {
        const void* b = sqlite3_column_blob(stmt_, column);
        int n = sqlite3_column_bytes(stmt_, column);
        if (!b || n <= 0) return {};
        const uint8_t* p = static_cast<const uint8_t*>(b);
        return std::vector<uint8_t>(p, p + n);
    }
    bool IsNull(int column) const override {
        return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) Fail(db_, "bind", rc);
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteConnection final : public Connection {
public:
    SqliteConnection(const std::string& path, int busyTimeoutMs) {
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string what = "cannot open the database " + path + ": " +
                               (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw StoreError(what, true);
        }
        sqlite3_extended_result_codes(db_, 1);
        busyTimeoutMs_ = busyTimeoutMs;
        sqlite3_busy_handler(db_, &SqliteConnection::WaitForLock, this);
        // Each delivery is a process of its own. The last one to close would check the
        // log into the file and delete it, and the next would make it again: two syncs
        // of the file and one of the folder for every mail. The log stays, and is
        // checked in as it grows (every 1000 pages); a commit is as durable either way.
        int keep = 1;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        try {
            Exec("PRAGMA journal_mode = WAL");
            // FULL: a commit is on disk before the mail it queued is sent.
            Exec("PRAGMA synchronous = FULL");
            Exec("PRAGMA foreign_keys = ON");
        } catch (...) {
            // The database is locked, say: no destructor closes what this opened.
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw;
        }
    }
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    StoreKind Kind() const override { return StoreKind::SQLite; }
    std::unique_ptr<Cursor> Prepare(const char* sql) override {
        return std::make_unique<SqliteCursor>(db_, sql);
    }
    void Exec(const char* sql) override {
        char* error = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            sqlite3_free(error);
            Fail(db_, "statement", rc);
        }
    }
    int Changes() const override { return sqlite3_changes(db_); }
    // One writer at a time holds the lock from the start, so nothing it read can change
    // under it: there are no conflicts to retry, only waits.
    void Begin(bool) override { Exec("BEGIN IMMEDIATE"); }
    void BeginRelaxed() override {
        // NORMAL leaves the log unsynced at the commit; the next FULL commit syncs it,
        // this transaction's pages with it.
        Exec("PRAGMA synchronous = NORMAL");
        relaxed_ = true;
        try {
            Exec("BEGIN IMMEDIATE");
        } catch (...) {
            // No transaction to roll back: the next one is durable again all the same.
            Rollback();
            throw;
        }
    }
    void Commit() override {
        Exec("COMMIT");
        Durable();
    }
    void Rollback() noexcept override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (relaxed_) {
            relaxed_ = false;
            sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        }
    }
    int SchemaVersion() override {
        SqliteCursor version(db_, "PRAGMA user_version");
        return version.Step() ? static_cast<int>(version.Int(0)) : 0;
    }
    int SchemaVersionSeen() override { return SchemaVersion(); }
    void SetSchemaVersion(int version) override {
        // The version is a number of ours, never outside text.
        std::string set = "PRAGMA user_version = " + std::to_string(version);
        Exec(set.c_str());
    }

private:
    void Durable() {
        if (!relaxed_) return;
        relaxed_ = false;
        Exec("PRAGMA synchronous = FULL");
    }

    // SQLite's own busy timeout sleeps ever longer between looks at the lock (up to
    // 100 ms), so a process waits long after the lock came free, and the deliveries
    // queued behind one writer leave the file idle. Looking every millisecond or two
    // costs a few system calls; the wait ends as busy at the same time.
    static int WaitForLock(void* self, int count) {
        auto* c = static_cast<SqliteConnection*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (count == 0) c->waitStarted_ = now;
        if (now - c->waitStarted_ >= std::chrono::milliseconds(c->busyTimeoutMs_)) return 0;
        const long micros = std::min(500L * (count + 1), 2000L);
        timespec pause{0, micros * 1000L};
        nanosleep(&pause, nullptr);
        return 1;
    }

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = 0;
    bool relaxed_ = false;
    std::chrono::steady_clock::time_point waitStarted_;
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& path, int busyTimeoutMs) {
    return std::make_unique<SqliteConnection>(path, busyTimeoutMs);
}

}  // namespace cv::herald::backend
