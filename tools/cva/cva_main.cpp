// cva: the resource archive tool of the data pipeline and of modders.
//
//   cva pack ARCHIVE FOLDER     packs every regular file of FOLDER into ARCHIVE
//   cva list ARCHIVE            lists the entries of ARCHIVE
//   cva extract ARCHIVE FOLDER  writes every entry of ARCHIVE into FOLDER
//
// Exit codes: 0 success, 1 failure (missing or damaged archive, unreadable or unwritable
// file), 2 wrong usage.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "cvutil/cvu_file.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"

namespace {

constexpr const char* kUsage =
    "Usage: cva pack ARCHIVE FOLDER\n"
    "       cva list ARCHIVE\n"
    "       cva extract ARCHIVE FOLDER\n"
    "\n"
    "Packs, lists and extracts Corvane Tiltmatch! resource archives (CVA01a).\n"
    "\n"
    "  pack     packs every regular file of FOLDER (not its sub-folders) into ARCHIVE,\n"
    "           which is created or replaced. Entry names are the file names in lower\n"
    "           case, as the game looks them up; names that an archive cannot hold\n"
    "           (with a space, or longer than 259 bytes) and names that repeat another\n"
    "           but for case are skipped with a warning.\n"
    "  list     prints one line per entry, its size and name, in the order the game\n"
    "           enumerates them, then the number of entries.\n"
    "  extract  writes each entry of ARCHIVE as a file in FOLDER, created if missing.\n"
    "           Entry names that are not plain file names are refused.\n"
    "\n"
    "A missing or damaged archive is reported and gives exit code 1; list and extract\n"
    "still handle the entries read whole before the damage.\n";

// Names and paths come from the archive or the command line: control characters are
// shown escaped, and the longest name an archive holds is shown whole.
std::string Shown(std::string_view text) {
    return cv::Printable(text, 4096);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool HasUpperCase(std::string_view s) {
    for (char c : s)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

// A name that is safe to create inside the target folder: no folders, no way out.
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// Reads an archive and reports any damage; true when it was read cleanly.
bool LoadArchive(cv::FileSet& set, const std::string& archive) {
    cv::ArchiveReport report;
    set.ReadArchive(archive, &report);
    switch (report.status) {
        case cv::ArchiveStatus::Ok:
            return true;
        case cv::ArchiveStatus::CannotOpen:
            std::fprintf(stderr, "cva: %s: cannot be opened\n", Shown(archive).c_str());
            return false;
        case cv::ArchiveStatus::NotArchive:
            std::fprintf(stderr, "cva: %s: not a resource archive (no CVA01a magic)\n",
                         Shown(archive).c_str());
            return false;
        default:
            std::fprintf(stderr, "cva: %s: damaged archive: %s at byte %llu (%d entries read)\n",
                         Shown(archive).c_str(), cv::ArchiveStatusText(report.status),
                         static_cast<unsigned long long>(report.offset), report.entries);
            return false;
    }
}

int Pack(const std::string& archive, const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "cva: %s: no such folder\n", Shown(folder).c_str());
        return 1;
    }
    // An earlier archive of the same name inside the folder is not packed into itself.
    struct stat target {};
    bool targetExists = ::stat(archive.c_str(), &target) == 0;

    cv::FileSet set;
    std::set<std::string> names;
    bool failed = false;
    for (const std::string& file : cv::ListMatchingFiles(folder, "*")) {
        std::string path = cv::WithSeparator(folder) + file;
        struct stat st {};
        if (targetExists && ::stat(path.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino)
            continue;
        std::string name = Lower(file);
        if (!cv::IsStorableEntryName(name)) {
            std::fprintf(stderr, "cva: warning: skipped \"%s\": an archive cannot hold this name\n",
                         Shown(file).c_str());
            continue;
        }
        if (!names.insert(name).second) {
            std::fprintf(stderr, "cva: warning: skipped \"%s\": it repeats \"%s\" but for case\n",
                         Shown(file).c_str(), Shown(name).c_str());
            continue;
        }
        int size = 0;
        auto data = cv::ReadWholeFile(path, &size);
        if (!data) {
            std::fprintf(stderr, "cva: %s: cannot be read\n", Shown(path).c_str());
            failed = true;
            continue;
        }
        auto entry = std::make_unique<cv::FileEntry>();
        entry->data = std::move(*data);
        entry->size = size;
        entry->name = name;
        set.Insert(std::move(entry), name);
    }
    if (failed) return 1;
    bool ok = false;
    int written = set.WriteArchive("", archive, &ok);
    if (!ok || written != set.Count()) {
        std::fprintf(stderr, "cva: %s: cannot be written\n", Shown(archive).c_str());
        std::remove(archive.c_str());
        return 1;
    }
    std::printf("packed %d files into %s\n", written, Shown(archive).c_str());
    return 0;
}

int List(const std::string& archive) {
    cv::FileSet set;
    bool clean = LoadArchive(set, archive);
    for (cv::FileEntry* e = set.First(); e; e = set.Next()) {
        std::printf("%10d %s\n", e->size, Shown(e->name).c_str());
        if (HasUpperCase(e->name))
            std::fprintf(stderr,
                         "cva: warning: \"%s\" has upper-case letters; the game, which looks "
                         "names up in lower case, never finds it\n",
                         Shown(e->name).c_str());
    }
    if (clean) std::printf("%d entries\n", set.Count());
    return clean ? 0 : 1;
}

int Extract(const std::string& archive, const std::string& folder) {
    cv::FileSet set;
    bool clean = LoadArchive(set, archive);
    if (set.Empty()) return clean ? 0 : 1;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "cva: %s: cannot create the folder\n", Shown(folder).c_str());
        return 1;
    }
    bool failed = false;
    std::set<std::string> done;
    int written = 0;
    for (cv::FileEntry* e = set.First(); e; e = set.Next()) {
        if (!IsPlainFileName(e->name)) {
            std::fprintf(stderr, "cva: refused entry \"%s\": not a plain file name\n",
                         Shown(e->name).c_str());
            failed = true;
            continue;
        }
        // The game finds the first entry of a name; later ones are not written over it.
        if (!done.insert(e->name).second) {
            std::fprintf(stderr, "cva: warning: skipped a second entry \"%s\"\n",
                         Shown(e->name).c_str());
            continue;
        }
        std::string path = cv::WithSeparator(folder) + e->name;
        if (cv::WriteWholeFile(e->Bytes(), path) != e->size ||
            (e->size == 0 && !std::filesystem::exists(path, ec))) {
            std::fprintf(stderr, "cva: %s: cannot be written\n", Shown(path).c_str());
            failed = true;
            continue;
        }
        ++written;
    }
    std::printf("extracted %d files into %s\n", written, Shown(folder).c_str());
    return clean && !failed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string command = argc >= 2 ? argv[1] : "";
    if (command == "pack" && argc == 4) return Pack(argv[2], argv[3]);
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
    std::fputs(kUsage, stderr);
    return 2;
}
