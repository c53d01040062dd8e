// The PostgreSQL store, through libpq: parameters go apart from the SQL text (values as
// text, blobs as binary bytea), results come back as text. A message's transaction is
// SERIALIZABLE: the server itself detects when two herald processes read and wrote the
// same rows (or the same absent rows) and fails one of them with a serialization
// failure, which the store reports as a conflict for the caller to run again.
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

#include "herald/store.h"

namespace cv::herald::backend {
namespace {

constexpr Oid kInt8Oid = 20;
constexpr Oid kByteaOid = 17;
// The key of the advisory lock that lets one process at a time bring the schema up.
constexpr long long kSchemaLockKey = 0x7469'6c74'6d61'7463LL;

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// SQLSTATE classes worth another try: serialization failures and deadlocks at once;
// a server that is gone, starting, shutting down, short of resources or locked out
// later.
void ThrowFor(PGconn* conn, const PGresult* r, const char* what) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string code = state ? state : "";
    std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    std::string text = std::string("database ") + what + ": " + message;
    if (!code.empty()) text += " (SQLSTATE " + code + ")";
    // A unique key another process inserted since this one looked is the same race.
    bool conflict = code == "40001" || code == "40P01" || code == "23505";
    bool busy = code.empty() || PQstatus(conn) != CONNECTION_OK || code.rfind("08", 0) == 0 ||
                code.rfind("53", 0) == 0 || code.rfind("57P", 0) == 0 || code == "55P03" ||
                code == "57014";
    throw StoreError(text, busy, conflict);
}

// "?" parameters become "$1", "$2", ... outside quoted text.
std::string Numbered(const char* sql, int& count) {
    std::string out;
    count = 0;
    char quote = 0;
    for (const char* p = sql; *p; ++p) {
        char c = *p;
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += '$' + std::to_string(++count);
            continue;
        }
        out += c;
    }
    return out;
}

class PgCursor final : public Cursor {
public:
    PgCursor(PGconn* conn, int& changes, const char* sql) : conn_(conn), changes_(changes) {
        int count = 0;
        sql_ = Numbered(sql, count);
        params_.resize(static_cast<size_t>(count));
    }

    void BindInt(int index, int64_t value) override {
        Param& p = At(index);
        p = Param{std::to_string(value), false, false, kInt8Oid};
    }
    void BindText(int index, std::string_view text) override {
        At(index) = Param{std::string(text), false, false, 0};
    }
    void BindBlob(int index, std::span<const uint8_t> blob) override {
        At(index) = Param{std::string(blob.begin(), blob.end()), false, true, kByteaOid};
    }
    void BindNull(int index) override { At(index) = Param{std::string(), true, false, 0}; }

    bool Step() override {
        if (!result_) Execute();
        return ++row_ < PQntuples(result_.get());
    }
    void Reset() override {
        result_.reset();
        row_ = -1;
        for (Param& p : params_) p = Param();
    }
    int64_t Int(int column) const override {
        const char* v = Value(column);
        return v ? std::strtoll(v, nullptr, 10) : 0;
    }
    std::string Text(int column) const override {
        const char* v = Value(column);
        return v ? std::string(v, static_cast<size_t>(PQgetlength(result_.get(), row_, column)))
                 : std::string();
    }
    std::vector<uint8_t> Blob(int column) const override {
        const char* v = Value(column);
        if (!v) return {};
        size_t n = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        if (!bytes) throw StoreError("database: a stored blob cannot be read", false);
        std::vector<uint8_t> out(bytes, bytes + n);
        PQfreemem(bytes);
        return out;
    }
    bool IsNull(int column) const override { return Value(column) == nullptr; }

private:
    struct Param {
        std::string value;
        bool null = true;
        bool binary = false;
        Oid type = 0;
    };

    Param& At(int index) {
        if (index < 1 || static_cast<size_t>(index) > params_.size())
            throw StoreError("database bind: no parameter " + std::to_string(index), false);
        result_.reset();
        row_ = -1;
        return params_[static_cast<size_t>(index - 1)];
    }

    void Execute() {
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        std::vector<Oid> types;
        for (const Param& p : params_) {
            values.push_back(p.null ? nullptr : p.value.data());
            lengths.push_back(static_cast<int>(p.value.size()));
            formats.push_back(p.binary ? 1 : 0);
            types.push_back(p.type);
        }
        int n = static_cast<int>(params_.size());
        result_.reset(PQexecParams(conn_, sql_.c_str(), n, types.data(), values.data(),
                                   lengths.data(), formats.data(), 0));
        ExecStatusType status = result_ ? PQresultStatus(result_.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            Result failed = std::move(result_);
            ThrowFor(conn_, failed.get(), "statement");
        }
        changes_ = std::atoi(PQcmdTuples(result_.get()));
        row_ = -1;
    }

    const char* Value(int column) const {
        if (!result_ || row_ < 0 || row_ >= PQntuples(result_.get()) || column < 0 ||
            column >= PQnfields(result_.get()))
            throw StoreError("database: no column " + std::to_string(column) + " here", false);
        if (PQgetisnull(result_.get(), row_, column)) return nullptr;
        return PQgetvalue(result_.get(), row_, column);
    }

    PGconn* conn_;
    int& changes_;
    std::string sql_;
    std::vector<Param> params_;
    Result result_;
    int row_ = -1;
};

class PgConnection final : public Connection {
public:
    PgConnection(const std::string& url, int busyTimeoutMs) {
        // The busy timeout of SQLite: waiting for a lock longer than this fails as busy.
        // Given with the connection rather than SET after it, a round trip less for
        // every process; settings in the URL come after it and win.
        const std::string options = "-c lock_timeout=" + std::to_string(busyTimeoutMs);
        const char* keys[] = {"options", "dbname", "connect_timeout", "application_name", nullptr};
        const char* values[] = {options.c_str(), url.c_str(), "10", "tiltmatch-herald", nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            PQfinish(conn_);
            conn_ = nullptr;
            throw StoreError("cannot reach the database " + Database::Printable(url) + ": " + why,
                             true);
        }
        Setup();
    }
    ~PgConnection() override { PQfinish(conn_); }

    StoreKind Kind() const override { return StoreKind::PostgreSQL; }
    std::unique_ptr<Cursor> Prepare(const char* sql) override {
        Reconnect();
        return std::make_unique<PgCursor>(conn_, changes_, sql);
    }
    void Exec(const char* sql) override {
        Reconnect();
        Result r(PQexec(conn_, sql));
        ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            ThrowFor(conn_, r.get(), "statement");
        changes_ = std::atoi(PQcmdTuples(r.get()));
    }
    int Changes() const override { return changes_; }
    void Begin(bool migration) override {
        if (migration) {
            // Read committed, so that after waiting for the lock it sees what the
            // process before it did.
            Exec("BEGIN");
            inTransaction_ = true;
            std::string lock =
                "SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLockKey) + ")";
            Exec(lock.c_str());
        } else {
            Exec("BEGIN ISOLATION LEVEL SERIALIZABLE");
        }
        inTransaction_ = true;
    }
    void BeginRelaxed() override {
        // The server answers the commit before its log reaches the disk; a crash of
        // the server loses at most the last moments of such commits, never a part of one.
        Exec("BEGIN ISOLATION LEVEL SERIALIZABLE; SET LOCAL synchronous_commit = off");
        inTransaction_ = true;
    }
    void Commit() override {
        inTransaction_ = false;
        Result r(PQexec(conn_, "COMMIT"));
        ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK) ThrowFor(conn_, r.get(), "commit");
        // A transaction that failed earlier answers COMMIT with ROLLBACK: nothing was kept.
        if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
            throw StoreError("database commit: the transaction had failed and was rolled back",
                             false);
    }
    void Rollback() noexcept override {
        inTransaction_ = false;
        if (conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE)
            PQclear(PQexec(conn_, "ROLLBACK"));
    }
    int SchemaVersionSeen() override {
        try {
            PgCursor c(conn_, changes_, "SELECT MAX(version) FROM herald_schema");
            return c.Step() && !c.IsNull(0) ? static_cast<int>(c.Int(0)) : 0;
        } catch (const StoreError&) {
            // No table yet (or no server: the locked read that follows says so).
            return -1;
        }
    }
    int SchemaVersion() override {
        Exec("CREATE TABLE IF NOT EXISTS herald_schema (version INTEGER NOT NULL)");
        PgCursor c(conn_, changes_, "SELECT MAX(version) FROM herald_schema");
        return c.Step() && !c.IsNull(0) ? static_cast<int>(c.Int(0)) : 0;
    }
    void SetSchemaVersion(int version) override {
        Exec("DELETE FROM herald_schema");
        PgCursor c(conn_, changes_, "INSERT INTO herald_schema (version) VALUES (?)");
        c.BindInt(1, version);
        c.Step();
    }

private:
    void Setup() {
        // Notices ("already exists, skipping") are no news to the herald's caller.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }

    // A server that went away (restarted, failed over) is reached again between
    // transactions; inside one, what it did is lost, and the caller hears "busy".
    void Reconnect() {
        if (PQstatus(conn_) == CONNECTION_OK) return;
        if (inTransaction_)
            throw StoreError("database connection: lost in the middle of a transaction", true);
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) ThrowFor(conn_, nullptr, "connection");
        Setup();
    }

    PGconn* conn_ = nullptr;
    int changes_ = 0;
    bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& url, int busyTimeoutMs) {
    return std::make_unique<PgConnection>(url, busyTimeoutMs);
}

}  // namespace cv::herald::backend
