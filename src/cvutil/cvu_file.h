// Resource archives ("CVA01a" files), the file set that archives and loose files are
// loaded into, and the whole-file helpers.
//
// Archive layout: "CVA01a", a space, then entries "NAME SIZE DATA " (SIZE in decimal
// ASCII, DATA exactly SIZE bytes of anything), then the byte 0xFF. No directory, no
// offsets: an archive is read strictly front to back.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// Limits of the archive format.
constexpr size_t kArchiveNameMax = 259;
constexpr size_t kArchiveSizeDigitsMax = 31;

// One loaded file. data holds size + 1 bytes, the last always 0, so text parsers can
// rely on a terminator.
struct FileEntry {
    std::vector<uint8_t> data;
    std::string name;
    int size = 0;
    uint32_t key = 0;

    std::span<const uint8_t> Bytes() const { return {data.data(), static_cast<size_t>(size)}; }
};

// Why an archive load ended where it did. Every outcome but Ok after CannotOpen and
// NotArchive still keeps the entries read whole before the fault.
enum class ArchiveStatus {
    Ok,            // ended at the 0xFF end marker
    CannotOpen,    // missing, unreadable, not a regular file, or 2 GB or more
    NotArchive,    // the magic is missing
    NoEndMarker,   // the file ends where the next name should be
    EmptyName,     // a space where a name should be
    NameTooLong,   // a name over kArchiveNameMax bytes
    NoSize,        // the size token is missing
    SizeTooLong,   // a size token over kArchiveSizeDigitsMax characters
    BadSize,       // a size token that is not all digits (read as its leading digits)
    SizeTooLarge,  // a size beyond what is left of the file
};

struct ArchiveReport {
    ArchiveStatus status = ArchiveStatus::Ok;
    uint64_t offset = 0;  // byte offset at which the fault was found
    int entries = 0;      // entries added
};

const char* ArchiveStatusText(ArchiveStatus status);

// True when name can be written into an archive and read back as itself: 1 to 259
// bytes, no space, no 0xFF.
bool IsStorableEntryName(std::string_view name);

// A hash table of loaded files with a fixed insertion and enumeration order: 256
// buckets chosen by the low byte of the ELF string hash of the name; a chain holds its
// first entry, then the later ones newest first; enumeration walks buckets 0 to 255.
// The set owns its entries.
class FileSet {
public:
    using BucketFunction = uint32_t (*)(std::string_view name);

    FileSet();
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // The ELF (PJW) hash of the name's bytes.
    static uint32_t ElfHash(std::string_view name);

    // Adds every regular file in directory whose name matches pattern ('*' and '?',
    // without regard to case; the pattern may be a plain name, and may carry a leading
    // folder). Matches are visited in case-insensitive byte order. A match that is an
    // archive with entries adds those entries; any other match adds itself under its
    // lower-cased name. Returns the number of entries added.
    int AddFiles(const std::string& directory, const std::string& pattern);

    // Adds the entries of one archive; returns their number (0 when the file cannot
    // be opened or is no archive). report, when given, says how the load ended.
    int ReadArchive(const std::string& path, ArchiveReport* report = nullptr);

    // Writes every entry, in enumeration order, into a new archive directory + fileName
    // (a separator is added to a non-empty directory that lacks one). Entries whose names
    // could not be read back are skipped and logged. Returns the number written, 0 when
    // the file cannot be created. ok, when given, is set true only when the whole file
    // was written and closed without error.
    int WriteArchive(const std::string& directory, const std::string& fileName, bool* ok = nullptr);

    // Puts an entry into the bucket of name; its key becomes NameKey(name).
    void Insert(std::unique_ptr<FileEntry> entry, std::string_view name);

    // Enumeration over all entries; none at the end. Inserting while enumerating
    // restarts nothing but may skip or repeat the new entry.
    FileEntry* First();
    FileEntry* Next();

    // The first entry, in enumeration order, with this key; none when there is none.
    FileEntry* Find(uint32_t key);

    // Deletes every entry and node.
    void Clear();

    int Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

private:
    struct Node {
        uint32_t key = 0;
        std::unique_ptr<FileEntry> entry;
    };

    BucketFunction bucketFunction_;
    std::vector<Node> buckets_[256];
    int cursorBucket_ = 0;
    size_t cursorNode_ = 0;
    int count_ = 0;
};

// True when name matches the wildcard pattern ('*' any run, '?' any one byte), ASCII
// letters compared without regard to case. "*.*" matches every name, as it did on the
// system these patterns come from.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Names of the regular files in directory that match pattern, in case-insensitive byte
// order (ties in raw byte order), so every machine visits them alike. Empty when the
// directory cannot be read.
std::vector<std::string> ListMatchingFiles(const std::string& directory, std::string_view pattern);

// Why ReadFileBytes gave nothing, for callers that answer each cause in their own words.
enum class FileReadFailure { None, Missing, Folder, NotRegular, TooLarge, Unreadable };

// The exact bytes of a regular file of at most maxBytes, read to its real end without
// blocking on a FIFO. None when the file is missing, not a regular file, cannot be read
// or is larger than maxBytes; error, when given, then names the file and the cause, and
// failure says which it was.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, size_t maxBytes,
                                                  std::string* error = nullptr,
                                                  FileReadFailure* failure = nullptr);

// The first `keep` bytes a descriptor gives, with the count of all it gave in total: the
// rest is read and dropped, so a writer on a pipe is never left blocked or cut off.
std::vector<uint8_t> ReadPrefixOf(int fd, size_t keep, size_t& total);
// The same for a file; none when it cannot be opened.
std::optional<std::vector<uint8_t>> ReadFilePrefix(const std::string& path, size_t keep,
                                                   size_t& total);

// The whole of a regular file, in a buffer one byte larger than the file whose spare
// byte is 0; size, when given, receives the file's size. None when ReadFileBytes gives
// none for a limit of just under 2 GB.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, int* size = nullptr);

// Creates or truncates path and writes data; returns the number of bytes written (less
// than data.size() when writing failed), 0 when the file cannot be created.
int WriteWholeFile(std::span<const uint8_t> data, const std::string& path);

}  // namespace cv
