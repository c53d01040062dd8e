// Replacing a file so that a crash or a failed write never leaves it missing or cut short.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace cv {

// The stages of a save, in order; a hook may stop the save at any of them.
enum class SaveStage {
    TempCreated,  // the temporary file exists, empty
    HalfWritten,  // half of the new contents are in it
    Synced,       // all of them, flushed to disk; the old file is still in place
    Renamed,      // the new file has replaced the old one
};
// Tests only: returning false makes the save fail at that stage.
using SaveHook = std::function<bool(SaveStage)>;

// Writes bytes to a temporary file in path's folder, flushes it to disk, renames it over
// path and flushes the folder, so the rename itself survives a crash. A replaced file
// keeps its permissions; a new one gets newFileMode less the umask. On failure the old
// file is kept, the temporary file removed, the reason put in error and false returned.
bool SaveFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                        const SaveHook& hook, std::string& error, unsigned newFileMode = 0666);

}  // namespace cv
