#include "cvutil/cvu_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_text.h"

namespace cv {
namespace {

constexpr char kMagic[] = "CVA01a";
constexpr size_t kMagicLength = 6;
// Neither whole files nor archives may reach 2 GB: sizes are ints throughout.
constexpr uint64_t kMaxFileSize = 0x7FFFFFFFu;

std::string JoinPath(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

// A buffered byte reader over an archive that knows how much of the file is left.
class ArchiveReader {
public:
    ~ArchiveReader() {
        if (file_) std::fclose(file_);
    }

    bool Open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "rb");
        if (!file_) return false;
        struct stat st {};
        if (::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<uint64_t>(st.st_size) > kMaxFileSize)
            return false;
        size_ = static_cast<uint64_t>(st.st_size);
        std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
        return true;
    }

    // The next byte, or -1 at the end of the file.
    int Get() {
        int c = std::getc(file_);
        if (c != EOF) ++pos_;
        return c == EOF ? -1 : c;
    }

    // Reads exactly count bytes; false when the file ends first.
    bool Read(uint8_t* out, size_t count) {
        size_t got = count ? std::fread(out, 1, count, file_) : 0;
        pos_ += got;
        return got == count;
    }

    uint64_t Position() const { return pos_; }
    uint64_t Left() const { return pos_ < size_ ? size_ - pos_ : 0; }

private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
};

enum class TokenEnd { Space, Marker, EndOfFile, TooLong };

// Bytes up to the first space or 0xFF (the end of the file counts as 0xFF). A token
// over limit stops the read at the limit rather than being cut and read on.
TokenEnd ReadArchiveToken(ArchiveReader& in, std::string& out, size_t limit) {
    out.clear();
    for (;;) {
        int c = in.Get();
        if (c < 0) return TokenEnd::EndOfFile;
        if (c == ' ') return TokenEnd::Space;
        if (c == 0xFF) return TokenEnd::Marker;
        if (out.size() == limit) return TokenEnd::TooLong;
        out.push_back(static_cast<char>(c));
    }
}

// The decimal value of the token's leading digits (none give 0), capped just above
// the largest size a file may have so that it can never overflow.
uint64_t ParseSize(const std::string& token, bool& allDigits) {
    uint64_t value = 0;
    allDigits = true;
    for (char c : token) {
        if (c < '0' || c > '9') {
            allDigits = false;
            break;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > kMaxFileSize) value = kMaxFileSize + 1;
    }
    return value;
}

}  // namespace

const char* ArchiveStatusText(ArchiveStatus status) {
    switch (status) {
        case ArchiveStatus::Ok:
            return "ok";
        case ArchiveStatus::CannotOpen:
            return "cannot be opened";
        case ArchiveStatus::NotArchive:
            return "not an archive (no CVA01a magic)";
        case ArchiveStatus::NoEndMarker:
            return "ends without its end marker";
        case ArchiveStatus::EmptyName:
            return "empty entry name";
        case ArchiveStatus::NameTooLong:
            return "entry name too long";
        case ArchiveStatus::NoSize:
            return "entry size missing";
        case ArchiveStatus::SizeTooLong:
            return "entry size too long";
        case ArchiveStatus::BadSize:
            return "entry size is not a number";
        case ArchiveStatus::SizeTooLarge:
            return "entry larger than the rest of the file";
    }
    return "unknown";
}

bool IsStorableEntryName(std::string_view name) {
    if (name.empty() || name.size() > kArchiveNameMax) return false;
    for (unsigned char c : name)
        if (c == ' ' || c == 0xFF) return false;
    return true;
}

// ---------------------------------------------------------------------------- FileSet

FileSet::FileSet() : bucketFunction_(&FileSet::ElfHash) {}

FileSet::~FileSet() {
    Clear();
}

uint32_t FileSet::ElfHash(std::string_view name) {
    uint32_t h = 0;
    for (unsigned char c : name) {
        h = (h << 4) + c;
        uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

void FileSet::Insert(std::unique_ptr<FileEntry> entry, std::string_view name) {
    if (!entry) return;
    uint32_t key = NameKey(name);
    entry->key = key;
    auto& chain = buckets_[bucketFunction_(name) & 0xFF];
    Node node{key, std::move(entry)};
    // The head stays the first entry inserted; later ones go right after it.
    if (chain.empty())
        chain.push_back(std::move(node));
    else
        chain.insert(chain.begin() + 1, std::move(node));
    ++count_;
}

FileEntry* FileSet::First() {
    cursorBucket_ = 0;
    cursorNode_ = 0;
    return Next();
}

FileEntry* FileSet::Next() {
    while (cursorBucket_ < 256) {
        auto& chain = buckets_[cursorBucket_];
        if (cursorNode_ < chain.size()) return chain[cursorNode_++].entry.get();
        ++cursorBucket_;
        cursorNode_ = 0;
    }
    return nullptr;
}

FileEntry* FileSet::Find(uint32_t key) {
    for (auto& chain : buckets_)
        for (auto& node : chain)
            if (node.key == key) return node.entry.get();
    return nullptr;
}

void FileSet::Clear() {
    for (auto& chain : buckets_) chain.clear();
    cursorBucket_ = 0;
    cursorNode_ = 0;
    count_ = 0;
}

int FileSet::ReadArchive(const std::string& path, ArchiveReport* report) {
    ArchiveReport local;
    ArchiveReport& r = report ? *report : local;
    r = ArchiveReport{};

    ArchiveReader in;
    if (!in.Open(path)) {
        r.status = ArchiveStatus::CannotOpen;
        return 0;
    }
    char magic[kMagicLength];
    size_t got = 0;
    while (got < kMagicLength) {
        int c = in.Get();
        if (c < 0) break;
        magic[got++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    bool isArchive = got == kMagicLength;
    for (size_t i = 0; isArchive && i < kMagicLength; ++i)
        isArchive = LowerAscii(magic[i]) == LowerAscii(kMagic[i]);
    if (!isArchive) {
        r.status = ArchiveStatus::NotArchive;
        return 0;
    }
    in.Get();  // the separator; its value does not matter

    std::string name;
    std::string sizeToken;
    for (;;) {
        r.offset = in.Position();
        TokenEnd end = ReadArchiveToken(in, name, kArchiveNameMax);
        if (end == TokenEnd::TooLong) {
            r.status = ArchiveStatus::NameTooLong;
            break;
        }
        if (name.empty()) {
            if (end != TokenEnd::Marker)
                r.status = end == TokenEnd::EndOfFile ? ArchiveStatus::NoEndMarker
                                                      : ArchiveStatus::EmptyName;
            break;
        }
        r.offset = in.Position();
        end = ReadArchiveToken(in, sizeToken, kArchiveSizeDigitsMax);
        if (end == TokenEnd::TooLong) {
            r.status = ArchiveStatus::SizeTooLong;
            break;
        }
        if (sizeToken.empty()) {
            r.status = ArchiveStatus::NoSize;
            break;
        }
        bool allDigits = true;
        uint64_t size = ParseSize(sizeToken, allDigits);
        if (!allDigits) r.status = ArchiveStatus::BadSize;  // still read, as its digits say
        // Never allocate more than the file can still hold; the entry is dropped.
        if (size > in.Left()) {
            r.status = ArchiveStatus::SizeTooLarge;
            break;
        }
        auto entry = std::make_unique<FileEntry>();
        entry->data.assign(static_cast<size_t>(size) + 1, 0);
        if (!in.Read(entry->data.data(), static_cast<size_t>(size))) {
            r.status = ArchiveStatus::SizeTooLarge;  // the file shrank under us
            break;
        }
        entry->size = static_cast<int>(size);
        entry->name = name;
        Insert(std::move(entry), name);
        ++r.entries;
        if (in.Get() < 0) {  // the separator after the data
            r.status = ArchiveStatus::NoEndMarker;
            break;
        }
    }
    return r.entries;
}

int FileSet::WriteArchive(const std::string& directory, const std::string& fileName, bool* ok) {
    if (ok) *ok = false;
    std::string path = JoinPath(directory, fileName);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    bool good = std::fwrite(kMagic, 1, kMagicLength, f) == kMagicLength;
    good = good && std::fputc(' ', f) != EOF;
    int written = 0;
    for (FileEntry* e = First(); e && good; e = Next()) {
        if (!IsStorableEntryName(e->name)) {
            LogMessage("WriteArchive: skipped an entry whose name cannot be stored (\"%s\")\n",
                       Printable(e->name).c_str());
            continue;
        }
        if (e->size < 0 || static_cast<size_t>(e->size) > e->data.size()) {
            LogMessage("WriteArchive: skipped entry \"%s\": its size does not match its data\n",
                       Printable(e->name).c_str());
            continue;
        }
        std::string head = e->name + ' ' + std::to_string(e->size) + ' ';
        good = std::fwrite(head.data(), 1, head.size(), f) == head.size();
        size_t n = static_cast<size_t>(e->size);
        good = good && (n == 0 || std::fwrite(e->data.data(), 1, n, f) == n);
        good = good && std::fputc(' ', f) != EOF;
        if (good) ++written;
    }
    good = good && std::fputc(0xFF, f) != EOF;
    if (std::fclose(f) != 0) good = false;
    if (ok) *ok = good;
    return written;
}

int FileSet::AddFiles(const std::string& directory, const std::string& pattern) {
    // A pattern may name a folder first ("title\*.bmp"); the last part is the wildcard.
    std::string dir = directory;
    std::string_view wildcard = pattern;
    size_t cut = pattern.find_last_of("/\\");
    if (cut != std::string::npos) {
        std::string folder = pattern.substr(0, cut);
        for (char& c : folder)
            if (c == '\\') c = '/';
        dir = JoinPath(directory, folder);
        wildcard = std::string_view(pattern).substr(cut + 1);
    }
    int count = 0;
    for (const std::string& file : ListMatchingFiles(dir, wildcard)) {
        std::string path = JoinPath(dir.empty() ? std::string(".") : dir, file);
        ArchiveReport report;
        int n = ReadArchive(path, &report);
        // A damaged archive is named with the reader's own reason; what it held whole
        // before the damage is kept, and the archive itself is never taken for a file.
        const bool damaged = report.status != ArchiveStatus::Ok &&
                             report.status != ArchiveStatus::NotArchive &&
                             report.status != ArchiveStatus::CannotOpen;
        if (damaged)
            LogMessage("Archive %s is damaged: %s at byte %llu (%d entries kept)\n",
                       Printable(path).c_str(), ArchiveStatusText(report.status),
                       static_cast<unsigned long long>(report.offset), report.entries);
        if (n > 0 || damaged) {
            count += n;
            continue;
        }
        int size = 0;
        auto data = ReadWholeFile(path, &size);
        if (!data) continue;
        auto entry = std::make_unique<FileEntry>();
        entry->data = std::move(*data);
        entry->size = size;
        entry->name = ToLower(file);
        std::string key = entry->name;
        Insert(std::move(entry), key);
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------- file helpers

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") return true;
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> ListMatchingFiles(const std::string& directory, std::string_view pattern) {
    std::vector<std::string> names;
    std::string dir = directory.empty() ? std::string(".") : directory;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* ent = ::readdir(d)) {
        std::string_view name = ent->d_name;
        if (name == "." || name == "..") continue;
        if (!WildcardMatch(pattern, name)) continue;
        struct stat st {};
        if (::stat(JoinPath(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return LessIgnoreCase(a, b); });
    return names;
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, size_t maxBytes,
                                                  std::string* error, FileReadFailure* failure) {
    if (failure) *failure = FileReadFailure::None;
    auto fail = [&](FileReadFailure why,
                    const std::string& text) -> std::optional<std::vector<uint8_t>> {
        if (error) *error = path + ": " + text;
        if (failure) *failure = why;
        return std::nullopt;
    };
    // Non-blocking open: a FIFO in place of the file must not stall the program.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return fail(
            e == ENOENT || e == ENOTDIR ? FileReadFailure::Missing : FileReadFailure::Unreadable,
            std::strerror(e));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return fail(FileReadFailure::Folder, "a folder, not a file");
        return fail(FileReadFailure::NotRegular, S_ISFIFO(st.st_mode)
                                                     ? "a named pipe (FIFO), not a file"
                                                     : "not a regular file");
    }
    auto tooLarge = [&] {
        ::close(fd);
        return fail(FileReadFailure::TooLarge,
                    "larger than " + std::to_string(maxBytes) + " bytes");
    };
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge();
    // Read to the real end, whatever the size said; one byte past the limit tells a
    // file that grew too large.
    const size_t cap = maxBytes + 1;
    std::vector<uint8_t> out(static_cast<size_t>(st.st_size));
    size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            if (out.size() >= cap) return tooLarge();
            out.resize(std::min(cap, out.size() + 4096));
        }
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return fail(FileReadFailure::Unreadable, std::strerror(e));
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    if (have > maxBytes) return tooLarge();
    ::close(fd);
    out.resize(have);
    return out;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, int* size) {
    auto data = ReadFileBytes(path, kMaxFileSize);
    if (!data) return std::nullopt;
    if (size) *size = static_cast<int>(data->size());
    data->push_back(0);
    return data;
}

int WriteWholeFile(std::span<const uint8_t> data, const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    size_t total = std::min<size_t>(data.size(), kMaxFileSize);
    size_t done = 0;
    while (done < total) {
        ssize_t w = ::write(fd, data.data() + done, total - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    // A failed close can mean the data never reached the disk.
    if (::close(fd) != 0) return 0;
    return static_cast<int>(done);
}

std::vector<uint8_t> ReadPrefixOf(int fd, size_t keep, size_t& total) {
    std::vector<uint8_t> data;
    total = 0;
    uint8_t buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        total += static_cast<size_t>(r);
        const size_t room = keep > data.size() ? keep - data.size() : 0;
        data.insert(data.end(), buf, buf + std::min(room, static_cast<size_t>(r)));
    }
    return data;
}

std::optional<std::vector<uint8_t>> ReadFilePrefix(const std::string& path, size_t keep,
                                                   size_t& total) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> data = ReadPrefixOf(fd, keep, total);
    ::close(fd);
    return data;
}

}  // namespace cv
