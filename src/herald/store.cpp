/*
 * Wraps the SQLite C API: a failed prepare, bind, step or Exec becomes a StoreError, and
 * destructors release what was acquired. Statement and Transaction keep a reference to their
 * Database, which must outlive them. A statement is prepared, bound, then stepped, and its columns
 * are read while Step returns true. Open configures the connection and migrates the schema before
 * it returns.
 */
#include "herald/store.h"

#include <iterator>

namespace cv::herald {
namespace {

// Each step brings the schema from version i to i + 1; a step is never changed once
// released, a new one is added instead.
const char* const kMigrations[] = {
    // 1: players, matches, the messages already taken, the outgoing queue, the
    // invitations sent (for the limits) and the addresses that asked for no mail.
    R"sql(
CREATE TABLE players (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    alias TEXT NOT NULL UNIQUE COLLATE NOCASE,
    country INTEGER NOT NULL,
    age_group INTEGER NOT NULL,
    gender INTEGER NOT NULL,
    character INTEGER NOT NULL,
    level INTEGER NOT NULL DEFAULT 0,
    points INTEGER NOT NULL DEFAULT 0,
    tokens INTEGER NOT NULL DEFAULT 0,
    played INTEGER NOT NULL DEFAULT 0,
    won INTEGER NOT NULL DEFAULT 0,
    attributes BLOB NOT NULL,
    equipment BLOB NOT NULL,
    registered_at INTEGER NOT NULL
);
CREATE TABLE matches (
    reference INTEGER PRIMARY KEY,
    state TEXT NOT NULL CHECK (state IN ('queued', 'open', 'decided', 'withdrawn')),
    game_id INTEGER NOT NULL,
    challenger INTEGER NOT NULL REFERENCES players(id),
    opponent_email TEXT COLLATE NOCASE,
    challenge_turn BLOB NOT NULL,
    response_turn BLOB,
    result BLOB,
    winner INTEGER,
    created_at INTEGER NOT NULL,
    decided_at INTEGER
);
CREATE INDEX matches_by_state ON matches(state, created_at);
CREATE TABLE messages (
    id INTEGER PRIMARY KEY,
    message_id TEXT UNIQUE,
    digest TEXT,
    sender TEXT COLLATE NOCASE,
    received_at INTEGER NOT NULL,
    outcome TEXT NOT NULL,
    UNIQUE (digest, sender)
);
CREATE TABLE outgoing (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    reference INTEGER NOT NULL DEFAULT 0,
    recipient TEXT NOT NULL COLLATE NOCASE,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    attachment BLOB,
    attachment_name TEXT NOT NULL DEFAULT '',
    message_id TEXT NOT NULL UNIQUE,
    created_at INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    next_attempt_at INTEGER NOT NULL,
    sent_at INTEGER,
    last_error TEXT,
    claimed_by INTEGER,
    claimed_at INTEGER
);
CREATE INDEX outgoing_due ON outgoing(sent_at, next_attempt_at);
CREATE INDEX outgoing_by_recipient ON outgoing(recipient, kind, created_at);
CREATE TABLE invitations (
    id INTEGER PRIMARY KEY,
    sender TEXT NOT NULL COLLATE NOCASE,
    recipient TEXT NOT NULL COLLATE NOCASE,
    sent_at INTEGER NOT NULL
);
CREATE INDEX invitations_by_sender ON invitations(sender, sent_at);
CREATE INDEX invitations_by_recipient ON invitations(recipient, sent_at);
CREATE TABLE no_mail (
    email TEXT PRIMARY KEY COLLATE NOCASE,
    since INTEGER NOT NULL
);
)sql",
};

// Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xFF is 5, SQLITE_BUSY. Conditions that may pass, such as a full disk, count as busy; a
// constraint or syntax error does not.
bool IsBusy(int code) {
    int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_CANTOPEN ||
           primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_PROTOCOL;
}

}  // namespace

// Statement

Statement::Statement(Database& db, const char* sql) : db_(db) {
    int rc = sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr);
    // The destructor does not run when a constructor throws, but nothing leaks: a failed prepare
    // leaves stmt_ null.
    if (rc != SQLITE_OK) db.Fail("prepare", rc);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// Binding is possible before the first Step or after Reset; SQLite refuses it on a statement that
// is partway through its rows.
Statement& Statement::Bind(int index, int64_t value) {
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) db_.Fail("bind", rc);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go
    // away before Step.
    int rc =
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) db_.Fail("bind", rc);
    return *this;
}

Statement& Statement::Bind(int index, std::span<const uint8_t> blob) {
    // SQLite binds NULL for a null pointer, which an empty span may hold. Pointing at a dummy byte
    // with length 0 stores an empty blob instead, as NOT NULL columns need.
    static const uint8_t kEmpty = 0;
    int rc = sqlite3_bind_blob64(stmt_, index, blob.empty() ? &kEmpty : blob.data(), blob.size(),
                                 SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) db_.Fail("bind", rc);
    return *this;
}

Statement& Statement::BindNull(int index) {
    int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) db_.Fail("bind", rc);
    return *this;
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Fail throws on every path, so no return value is needed after it.
    db_.Fail("step", rc);
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() {
    // The reset keeps bound values, hence the second call: a parameter not bound again reads as
    // NULL, not as its value from the last round.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::Text(int column) const {
    // The text is fetched before its length because the fetch may convert the value, and the
    // length must be that of the converted form.
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n))
             : std::string();
}

std::vector<uint8_t> Statement::Blob(int column) const {
    const void* b = sqlite3_column_blob(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    // NULL and a zero-length blob both come back empty; IsNull tells them apart.
    if (!b || n <= 0) return {};
    const uint8_t* p = static_cast<const uint8_t*>(b);
    return std::vector<uint8_t>(p, p + n);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// Database

Database::~Database() {
    Close();
}

void Database::Open(const std::string& path, int busyTimeoutMs) {
    Close();
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
    // Database at the same time.
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed, so the text is built before Close.
        std::string what = "cannot open the database " + path + ": " +
                           (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        Close();
        throw StoreError(what, true);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    Exec("PRAGMA journal_mode = WAL");
    // FULL: a commit is on disk before the mail it queued is sent.
    Exec("PRAGMA synchronous = FULL");
    Exec("PRAGMA foreign_keys = ON");
    Migrate();
}

void Database::Close() {
    if (db_) sqlite3_close_v2(db_);
    // The null makes a second Close do nothing, which Open and the destructor rely on.
    db_ = nullptr;
}

void Database::Fail(const char* what, int code) {
    // The connection holds the message of its latest failed call, so Fail has to come before any
    // other SQLite call on it.
    std::string text =
        std::string("database ") + what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    throw StoreError(text, IsBusy(code));
}

int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::Changes() const {
    return sqlite3_changes(db_);
}

void Database::Exec(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // Fail reads the same message from the connection, so this copy is released first; the
        // throw would leak it.
        sqlite3_free(error);
        Fail("statement", rc);
    }
}

int Database::SchemaVersion() {
    return static_cast<int>(std::size(kMigrations));
}

void Database::Migrate() {
    // The write lock is taken before the version is read. A second process starting at the same
    // moment waits here, then sees the finished schema and runs no step.
    Transaction t(*this);
    int current = 0;
    {
        // A new database file reports version 0, so every step runs on it.
        Statement version(*this, "PRAGMA user_version");
        if (version.Step()) current = static_cast<int>(version.Int(0));
    }
    if (current > SchemaVersion())
        throw StoreError("the database was written by a newer herald (schema version " +
                             std::to_string(current) + ")",
                         false);
    // Entry v leads to version v + 1: from 0, entry 0 runs and 1 is stored. The number rolls back
    // with the transaction, so a failed step leaves both schema and version as they were.
    for (int v = current; v < SchemaVersion(); ++v) {
        Exec(kMigrations[v]);
        // The version is a number of ours, never outside text.
        std::string set = "PRAGMA user_version = " + std::to_string(v + 1);
        Exec(set.c_str());
    }
    t.Commit();
}

// Transaction

Transaction::Transaction(Database& db) : db_(db) {
    // SQLite does not nest transactions: a second one on the same connection throws here, and the
    // first stays open.
    db_.Exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // Calls SQLite directly and ignores the result, because Exec could throw while another
    // exception is unwinding.
    if (!done_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    db_.Exec("COMMIT");
    // Reached only when COMMIT succeeded; if it threw, the destructor still rolls back.
    done_ = true;
}

}  // namespace cv::herald
