// The herald's state in one database, SQLite (a file, the default) or PostgreSQL (a
// server, for several herald processes on many machines): a thin layer over prepared
// statements, the transaction of one message, and the versioned schema.
//
// Every statement is prepared and every value bound; no text from a message is ever
// part of SQL. The SQL is written once, with ? parameters, in the subset both speak.
// A failure of the database surfaces as a StoreError, caught where a message or
// command is handled as a whole; "busy" tells the caller to try again later, "conflict"
// that another process changed what this transaction read, so it is run again at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "herald/store_backend.h"

namespace cv::herald {

class StoreError : public std::runtime_error {
public:
    StoreError(const std::string& what, bool busy, bool conflict = false)
        : std::runtime_error(what), busy_(busy || conflict), conflict_(conflict) {}
    // The database was locked or could not be reached: worth another try later.
    bool Busy() const { return busy_; }
    // Another transaction won a race for the same rows: run this one again now.
    bool Conflict() const { return conflict_; }

private:
    bool busy_;
    bool conflict_;
};

class Database;

class Statement {
public:
    Statement(Database& db, const char* sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, in the order of the ?s.
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, std::span<const uint8_t> blob);
    Statement& BindNull(int index);
    // Text, or NULL when it is empty.
    Statement& BindOrNull(int index, std::string_view text);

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
    std::unique_ptr<backend::Cursor> cursor_;
};

class Database {
public:
    // Opens the store the location names: "postgresql://..." (or "postgres://...") is a
    // PostgreSQL server, anything else an SQLite file (created). Brings the schema to
    // the newest version. Throws StoreError.
    void Open(const std::string& location, int busyTimeoutMs = 10000);
    void Close();
    bool IsOpen() const { return connection_ != nullptr; }
    StoreKind Kind() const;

    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;
    // A statement of fixed text without parameters.
    void Exec(const char* sql);

    backend::Connection& Connection();

    // The schema version this build writes.
    static int SchemaVersion();
    static bool IsServerLocation(const std::string& location);
    // The location as it may be shown and logged: a password in it is left out.
    static std::string Printable(const std::string& location);

private:
    void Migrate();
    std::unique_ptr<backend::Connection> connection_;
};

// A transaction: rolled back unless committed. On SQLite it takes the write lock at
// once (BEGIN IMMEDIATE), so two processes never both read a state the other is about
// to change; on PostgreSQL it is SERIALIZABLE, and the loser of a race gets a conflict.
class Transaction {
public:
    enum class Durability {
        OnDisk,   // committed means on disk (the default)
        Relaxed,  // on disk with the next commit that is (see BeginRelaxed)
    };
    explicit Transaction(Database& db, Durability durability = Durability::OnDisk);
    ~Transaction();
    void Commit();

private:
    Database& db_;
    bool done_ = false;
};

// Runs work (which makes its own Transaction) again while it loses races to other
// processes, a few times with a short random pause; then the conflict is thrown on.
template <class Work>
auto RetryConflicts(Work&& work) -> decltype(work());
void PauseAfterConflict(int attempt);
constexpr int kConflictRetries = 12;

template <class Work>
auto RetryConflicts(Work&& work) -> decltype(work()) {
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const StoreError& e) {
            if (!e.Conflict() || attempt >= kConflictRetries) throw;
        }
        PauseAfterConflict(attempt);
    }
}

}  // namespace cv::herald
