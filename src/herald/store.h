// The herald's state in one SQLite file: a thin layer over prepared statements, the
// transaction of one message, and the versioned schema.
//
// Every statement is prepared and every value bound; no text from a message is ever
// part of SQL. A failure of SQLite itself surfaces as a StoreError, caught where a
// message or command is handled as a whole; "busy" tells the caller to try again later.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cv::herald {

class StoreError : public std::runtime_error {
public:
    StoreError(const std::string& what, bool busy) : std::runtime_error(what), busy_(busy) {}
    // The database was locked or could not be reached: worth another try later.
    bool Busy() const { return busy_; }

private:
    bool busy_;
};

class Database;

class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, in the order of the ?s.
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, std::span<const uint8_t> blob);
    Statement& BindNull(int index);

    // True while a row is there; false once the statement is done.
    bool Step();
    // Runs a statement that returns no rows (or whose rows do not matter).
    void Run();
    void Reset();

    int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;
    bool IsNull(int column) const;

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    ~Database();
    // Opens (creating) the file, turns on WAL and the busy timeout, and brings the
    // schema to the newest version. Throws StoreError.
    void Open(const std::string& path, int busyTimeoutMs = 10000);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    sqlite3* Handle() { return db_; }
    [[noreturn]] void Fail(const char* what, int code);
    int64_t LastInsertId() const;
    int Changes() const;
    // A statement of fixed text without parameters (pragmas, schema).
    void Exec(const char* sql);

    // The schema version this build writes (PRAGMA user_version).
    static int SchemaVersion();

private:
    void Migrate();
    sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE: the write lock is taken at once, so two deliveries never both read
// a state the other is about to change. Rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void Commit();

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace cv::herald
