/*
 * Each call to KeepReceivedResult builds a fresh MatchHistory over HistoryFolder, loads it, and
 * hands it the file's bytes together with the local player's index and the time from HistoryClock.
 * No state is held here between calls; the profiles decide which side is local.
 */
#include "game/services/history_glue.h"

#include <ctime>
#include <vector>

#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_savefile.h"
#include "cvutil/cvu_text.h"
#include "game/match/profiles.h"
#include "platform/platform.h"

namespace cv {

std::string HistoryFolder() {
    return WithSeparator(UserDir()) + kHistoryFolder + "/";
}

int LocalPlayerOfFile(const std::string& player0, const std::string&) {
    // Empty slots are skipped and case is ignored. Player 1's address is never looked up, so a
    // file that matches no profile also gives 1.
    for (int i = 0; i < kProfileSlots; ++i)
        if (const auto& p = Profiles().Slots[i]; p && EqualsIgnoreCase(p->Email.View(), player0))
            return 0;
    return 1;
}

int64_t HistoryClock() {
    if (!platform::Installed()) return static_cast<int64_t>(std::time(nullptr));
    const platform::CalendarTime c = platform::Get().UtcTime();
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    // timegm then reads the fields as UTC, where mktime would apply the local time zone.
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    return static_cast<int64_t>(timegm(&t));
}

void KeepReceivedResult(const std::string& path) {
    auto read = ReadFileBytes(path, kHistoryMaxFileBytes);
    if (!read) {
        LogMessage("History: cannot read %s to keep it\n", Printable(path).c_str());
        return;
    }
    const std::vector<uint8_t>& bytes = *read;
    MatchHistory history(HistoryFolder());
    std::string notice, error;
    history.Load(LocalPlayerOfFile, notice);
    const size_t before = history.Entries().size();
    // The local player is told apart as the titles will: by the profiles of this folder.
    std::string why;
    std::optional<ResultFile> file = ReadResultFile(bytes, why);
    const int local = file ? LocalPlayerOfFile(file->players[0], file->players[1]) : 1;
    if (!history.Keep(bytes, local, HistoryClock(), error)) {
        LogMessage("History: %s was not kept (%s)\n", Printable(path).c_str(), error.c_str());
        return;
    }
    // Keep can succeed without adding an entry; only a grown list means that back() is the one
    // just kept.
    if (history.Entries().size() > before)
        LogMessage("History: kept %s as %s\n", Printable(path).c_str(),
                   history.Entries().back().file.c_str());
}

}  // namespace cv
