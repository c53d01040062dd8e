/*
 * Shows the kept matches in pages of six rows and lets the player filter, choose, replay or remove
 * them. Enter loads the history; after that HandleInput turns clicks into changes of filter_,
 * first_ and selected_, and Refresh redraws rows, labels and buttons from them. Two kinds of index
 * are in use: first_ counts places in shown_, while selected_ and the values in shown_ are places
 * in history_.Entries(). Watching reads the chosen file into the shared match context and moves on
 * to the playback state.
 */
#include "game/screens/history.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/match/match_context.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"
#include "game/screens/titles.h"
#include "game/services/history_glue.h"
#include "game/services/incoming.h"
#include "game/services/program_requests.h"

namespace cv {
namespace {

constexpr const char* kScreen = "history";
constexpr const char* kRows[] = {"row1", "row2", "row3", "row4", "row5", "row6"};
constexpr int kRowCount = static_cast<int>(std::size(kRows));

const char* OutcomeText(uint8_t outcome) {
    switch (outcome) {
        case kHistoryWon:
            return "Won";
        case kHistoryLost:
            return "Lost";
        default:
            return "Drawn";
    }
}

class HistoryScreen : public Screen {
public:
    bool Enter() override;
    void HandleInput() override;
    void Update() override { ShowBackdrop(); }

private:
    void Refresh();
    void Scroll(int by);
    void Watch();
    void Remove();
    std::string Filter() const { return filter_ < 0 ? std::string() : opponents_[filter_]; }

    MatchHistory history_{HistoryFolder()};
    std::vector<std::string> opponents_;
    std::vector<size_t> shown_;  // entry indexes, newest first
    int filter_ = -1;            // index into opponents_, -1: everyone
    int first_ = 0;              // the first row's place in shown_
    int selected_ = -1;          // the chosen entry, -1: none
    // Set by the first press on Remove and cleared by the second, by choosing another match or by
    // a new filter, so that a confirmation does not carry over to a different match.
    bool confirmRemove_ = false;
    TextItem* recordText_ = nullptr;
    TextItem* pageText_ = nullptr;
};

bool HistoryScreen::Enter() {
    PaintMenuBackdrop();
    std::string notice;
    history_.Load(LocalPlayerOfFile, notice);
    if (!notice.empty()) ShowMessageBox(notice, "Match History");
    auto text = [](int x, int y, uint32_t flags) -> TextItem* {
        auto t = TextItem::CreateEmpty(x, y, flags, 64, &GetFont(FontId::Small));
        return t ? Texts().Add(std::move(t)) : nullptr;
    };
    recordText_ = text(276, 98, 0);
    pageText_ = text(636, 206, kTextCentred);
    LogMessage("history: %zu matches kept\n", history_.Entries().size());
    Refresh();
    return true;
}

void HistoryScreen::Refresh() {
    opponents_ = history_.Opponents();
    // opponents_ was just rebuilt and may be shorter; an index past its end falls back to everyone
    // before Filter() uses it on the vector.
    if (filter_ >= static_cast<int>(opponents_.size())) filter_ = -1;
    shown_ = history_.NewestFirst(Filter());
    // After a removal first_ can lie past the end. With 13 matches and first_ 12, removing one
    // leaves 12: the clamp gives 11 and the next line takes off 11 % 6 = 5, so the page starts at
    // 6. An empty list gives 0.
    first_ = std::clamp(first_, 0, std::max(0, static_cast<int>(shown_.size()) - 1));
    first_ -= first_ % kRowCount;
    const auto& entries = history_.Entries();
    if (selected_ >= static_cast<int>(entries.size())) selected_ = -1;

    SetButtonLabel(kScreen, "filterButton",
                   filter_ < 0 ? "All Opponents" : Printable(opponents_[filter_], 30));
    std::string record;
    if (filter_ >= 0) {
        const HistoryRecord r = history_.RecordAgainst(opponents_[filter_]);
        char text[96];
        std::snprintf(text, sizeof text, "Won %d  Lost %d  Drawn %d", r.won, r.lost, r.drawn);
        record = text;
    } else {
        record =
            shown_.empty() ? "No matches kept yet" : std::to_string(shown_.size()) + " matches";
    }
    if (recordText_) recordText_->SetText(record);
    if (pageText_) {
        // Rounds up: 13 matches give (13 + 5) / 6 = 3 pages. An empty list gives 0, which max
        // raises to 1, so the text reads Page 1 of 1.
        const int pages =
            std::max(1, (static_cast<int>(shown_.size()) + kRowCount - 1) / kRowCount);
        pageText_->SetText("Page " + std::to_string(first_ / kRowCount + 1) + " of " +
                           std::to_string(pages));
    }
    for (int i = 0; i < kRowCount; ++i) {
        const size_t at = static_cast<size_t>(first_ + i);
        if (at >= shown_.size()) {
            SetElementActive(kScreen, kRows[i], false);
            continue;
        }
        const HistoryEntry& e = entries[shown_[at]];
        char label[192];
        std::snprintf(label, sizeof label, "%s%s   %s   %s   %d points",
                      static_cast<int>(shown_[at]) == selected_ ? "> " : "",
                      HistoryDateText(e.received).c_str(), Printable(e.opponent, 40).c_str(),
                      OutcomeText(e.outcome), e.points);
        SetElementActive(kScreen, kRows[i], true);
        SetButtonLabel(kScreen, kRows[i], label);
    }
    SetElementActive(kScreen, "historyUp", first_ > 0);
    SetElementActive(kScreen, "historyDown", first_ + kRowCount < static_cast<int>(shown_.size()));
    SetElementActive(kScreen, "watchButton", selected_ >= 0);
    SetElementActive(kScreen, "removeButton", selected_ >= 0);
    SetButtonLabel(kScreen, "removeButton", confirmRemove_ ? "Sure?" : "Remove");
}

// Moves by whole pages, so first_ stays a multiple of kRowCount; a move before the first match or
// past the last is ignored. The redraw is left to the Refresh at the end of HandleInput.
void HistoryScreen::Scroll(int by) {
    const int next = first_ + by * kRowCount;
    if (next < 0 || next >= static_cast<int>(shown_.size())) return;
    first_ = next;
}

void HistoryScreen::Watch() {
    if (selected_ < 0) return;
    const HistoryEntry e = history_.Entries()[static_cast<size_t>(selected_)];
    const std::string path = history_.PathOf(e);
    LogMessage("history: watching %s again\n", path.c_str());
    if (!ReadIncomingFile(path, IncomingMode::FromHistory).Ok() ||
        Match().GameDataType != kGameResult) {
        // A file that fails to read and a file that holds no result end the same way: the match
        // context is reset and the state is not changed.
        Match().ResetAsNoFile();
        return;
    }
    // Who is who, as the titles decide it for a file just received.
    DecideTitlesOffer();
    SetGameState(kStatePlayback);
}

// The first press only sets confirmRemove_, which makes Refresh label the button "Sure?"; the
// second removes. A failed removal keeps the selection but asks for two presses again.
void HistoryScreen::Remove() {
    if (selected_ < 0) return;
    if (!confirmRemove_) {
        confirmRemove_ = true;
        return;
    }
    confirmRemove_ = false;
    const std::string file = history_.Entries()[static_cast<size_t>(selected_)].file;
    std::string error;
    if (!history_.Remove(static_cast<size_t>(selected_), error)) {
        ShowMessageBox("The match " + file + " could not be removed: " + error, "Match History");
        return;
    }
    LogMessage("history: removed %s\n", file.c_str());
    // selected_ is a place in the entry list, so after a removal the old number could name another
    // match.
    selected_ = -1;
}

void HistoryScreen::HandleInput() {
    if (!StandardScreenInput()) return;
    bool changed = false;
    for (int i = 0; i < kRowCount; ++i)
        if (ElementClicked(kRows[i]) && first_ + i < static_cast<int>(shown_.size())) {
            // Row i shows place first_ + i of shown_, which in turn holds the entry's index: with
            // first_ 6, a click on row3 chooses shown_[8].
            const int chosen = static_cast<int>(shown_[static_cast<size_t>(first_ + i)]);
            // A second press on the chosen match watches it.
            if (chosen == selected_) {
                Watch();
                return;
            }
            selected_ = chosen;
            confirmRemove_ = false;
            changed = true;
        }
    // With two opponents filter_ runs -1, 0, 1, -1. The new list starts at its first page with
    // nothing chosen, so selected_ cannot point to a match the filter hides.
    if (ElementClicked("filterButton")) {
        // Everyone, then each opponent in turn.
        filter_ = filter_ + 1 >= static_cast<int>(opponents_.size()) ? -1 : filter_ + 1;
        first_ = 0;
        selected_ = -1;
        confirmRemove_ = false;
        changed = true;
    }
    if (ElementClicked("historyUp")) Scroll(-1), changed = true;
    if (ElementClicked("historyDown")) Scroll(1), changed = true;
    if (ElementClicked("watchButton")) {
        Watch();
        return;
    }
    if (ElementClicked("removeButton")) Remove(), changed = true;
    if (changed) Refresh();
}

}  // namespace

const ScreenDescriptor& HistoryScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateHistory,
        .name = "history",
        .guiFiles = {"brc\\history.brc"},
        .elements = {"row1", "row2", "row3", "row4", "row5", "row6", "filterButton", "historyUp",
                     "historyDown", "watchButton", "removeButton", "backButton"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new HistoryScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
