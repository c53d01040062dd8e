// What each kind of database gives the store: prepared statements with numbered
// parameters, transactions, and a place for the schema version. The store above it
// speaks one SQL (with ? parameters) to both; only the schema's text differs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cv::herald {

enum class StoreKind { SQLite, PostgreSQL };

namespace backend {

class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void BindInt(int index, int64_t value) = 0;
    virtual void BindText(int index, std::string_view text) = 0;
    virtual void BindBlob(int index, std::span<const uint8_t> blob) = 0;
    virtual void BindNull(int index) = 0;
    virtual bool Step() = 0;
    // Forgets the rows and the bound values.
    virtual void Reset() = 0;
    virtual int64_t Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual std::vector<uint8_t> Blob(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual StoreKind Kind() const = 0;
    virtual std::unique_ptr<Cursor> Prepare(const char* sql) = 0;
    virtual void Exec(const char* sql) = 0;
    virtual int Changes() const = 0;
    // migration: the schema's own transaction, which waits for any other process
    // bringing the schema up to date and then sees what it did.
    virtual void Begin(bool migration) = 0;
    // A transaction whose commit need not be on disk when it returns; it is with the
    // next ordinary commit of any process. For records a power cut may lose without
    // harm: the outgoing queue's "sent" marks (the mail then goes again, with its
    // Message-ID).
    virtual void BeginRelaxed() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;
    virtual int SchemaVersion() = 0;
    // The version read without a transaction, -1 when there is no schema yet: what a
    // process that opens the store most of the time needs to know, in one read.
    virtual int SchemaVersionSeen() = 0;
    virtual void SetSchemaVersion(int version) = 0;
};

std::unique_ptr<Connection> OpenSqlite(const std::string& path, int busyTimeoutMs);
std::unique_ptr<Connection> OpenPostgres(const std::string& url, int busyTimeoutMs);

}  // namespace backend
}  // namespace cv::herald
