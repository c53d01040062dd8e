// The score format of the game's music: a plain-text description of a tracker
// module that a musician can read and edit.
//
//   # a comment runs to the end of the line (a "#" inside a word is a sharp)
//   title Tempus adest floridum    module name (20 characters kept)
//   speed 6                        ticks per row
//   bpm 125                        tracker tempo (row = speed * 2.5 / bpm seconds)
//   channels 8
//   restart 0                      order position the song continues at after its end
//   bar 8                          rows per bar: every "|" in a channel line is checked
//   instrument pipe recorder 48    alias, synthesizer recipe, sample volume 0..64
//   pattern A 64                   name, rows; lines up to "end" fill it
//     1 pipe: g4:2 g4 g4 a4 | ...  channel (1-based), instrument, then events
//     1: b4:4@40 ...               a line without instrument continues the channel
//   end
//   order A A B A                  the song, by pattern names (several lines add up)
//   define beat c4:2 r:2           a phrase; "$beat" or "$beat*4" in a channel line
//                                  stands for it (once, or four times)
//
// Events: NOTE[:ROWS][@VOLUME] with NOTE as c4, f#3, bb5 (c4 is middle C); "r[:ROWS]"
// holds (no new event); "^[:ROWS]" releases the note; "!Fxx" puts effect F with hex
// parameter xx on the next event's row. Every channel line of a pattern must add up
// to the pattern's rows. A sustained instrument's note sounds until the channel's next
// note or "^", also into the next pattern; the writer refuses a score whose note runs
// on into a pattern that does not carry it on (xm::CheckHeldNotes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cv::xm {

struct Cell {
    uint8_t note = 0;  // 1..96 (1 = C-0), 97 key off, 0 none
    uint8_t instrument = 0;
    uint8_t volume = 0;  // volume column byte (0x10..0x50 set volume), 0 none
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct Pattern {
    std::string name;
    int rows = 64;
    std::vector<Cell> cells;          // rows * channels, row-major
    std::vector<int> lineInstrument;  // per channel: the instrument its line names, 0 none
};

struct ScoreInstrument {
    std::string alias;
    std::string recipe;
    int volume = 64;
};

struct Score {
    std::string title;
    int speed = 6;
    int bpm = 125;
    int channels = 8;
    int restart = 0;
    std::vector<ScoreInstrument> instruments;  // XM instrument i + 1
    std::vector<Pattern> patterns;
    std::vector<int> order;  // indices into patterns
};

// Parses a score; false with "line N: why" in error.
bool ParseScore(const std::string& text, Score& score, std::string& error);

}  // namespace cv::xm
