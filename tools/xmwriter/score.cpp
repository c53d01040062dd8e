#include "xmwriter/score.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace cv::xm {
namespace {

// Cuts a comment: "#" at the start of a word (inside a word it is a sharp, "f#4").
std::string Uncomment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(Uncomment(line));
    std::string s;
    while (in >> s) w.push_back(s);
    return w;
}

bool ToInt(const std::string& s, int& v) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = std::stoi(s);
    return true;
}

// "c4" -> 49 (XM C-4), "f#3", "bb5"; 0 when not a note.
int ParseNote(const std::string& s) {
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (s.size() < 2) return 0;
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    if (l < 'a' || l > 'g') return 0;
    int semi = semis[l - 'a'];
    size_t i = 1;
    if (s[i] == '#') {
        ++semi;
        ++i;
    } else if (s[i] == 'b' && i + 1 < s.size()) {
        --semi;
        ++i;
    }
    if (i + 1 != s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
    int octave = s[i] - '0';
    int n = octave * 12 + semi + 1;
    return n >= 1 && n <= 96 ? n : 0;
}

class Parser {
public:
    Parser(Score& s, std::string& e) : score_(s), error_(e) {}

    bool Line(const std::string& raw) {
        ++lineNo_;
        std::vector<std::string> w = Words(raw);
        if (w.empty()) return true;
        if (current_) return PatternLine(w);
        const std::string& k = w[0];
        int v = 0;
        if (k == "title") {
            std::string rest = raw.substr(raw.find("title") + 5);
            rest = Uncomment(rest);
            size_t a = rest.find_first_not_of(" \t"), b = rest.find_last_not_of(" \t\r");
            score_.title = a == std::string::npos ? "" : rest.substr(a, b - a + 1);
            return true;
        }
        if ((k == "speed" || k == "bpm" || k == "channels" || k == "restart" || k == "bar") &&
            w.size() == 2 && ToInt(w[1], v)) {
            if (k == "speed" && v >= 1 && v <= 31)
                score_.speed = v;
            else if (k == "bpm" && v >= 32 && v <= 255)
                score_.bpm = v;
            else if (k == "channels" && v >= 1 && v <= 32 && score_.patterns.empty())
                score_.channels = v;
            else if (k == "restart")
                score_.restart = v;
            else if (k == "bar" && v >= 1)
                bar_ = v;
            else
                return Fail(k + " out of range");
            return true;
        }
        if (k == "instrument" && w.size() == 4 && ToInt(w[3], v) && v <= 64) {
            if (aliases_.count(w[1])) return Fail("instrument " + w[1] + " given twice");
            score_.instruments.push_back({w[1], w[2], v});
            aliases_[w[1]] = static_cast<int>(score_.instruments.size());
            return true;
        }
        if (k == "pattern" && w.size() == 3 && ToInt(w[2], v) && v >= 1 && v <= 256) {
            if (patternIndex_.count(w[1])) return Fail("pattern " + w[1] + " given twice");
            Pattern p;
            p.name = w[1];
            p.rows = v;
            p.cells.assign(static_cast<size_t>(v) * score_.channels, Cell{});
            p.lineInstrument.assign(score_.channels, 0);
            score_.patterns.push_back(p);
            patternIndex_[w[1]] = static_cast<int>(score_.patterns.size()) - 1;
            current_ = &score_.patterns.back();
            filled_.assign(score_.channels, 0);
            return true;
        }
        if (k == "define" && w.size() >= 3) {
            macros_[w[1]] = std::vector<std::string>(w.begin() + 2, w.end());
            return true;
        }
        if (k == "order") {
            for (size_t i = 1; i < w.size(); ++i) {
                auto it = patternIndex_.find(w[i]);
                if (it == patternIndex_.end()) return Fail("order names unknown pattern " + w[i]);
                score_.order.push_back(it->second);
            }
            return true;
        }
        return Fail("cannot read '" + k + "'");
    }

    bool Finish() {
        if (current_) return Fail("pattern " + current_->name + " has no end");
        if (score_.order.empty()) return Fail("no order");
        if (score_.order.size() > 256) return Fail("more than 256 orders");
        if (score_.restart < 0 || score_.restart >= static_cast<int>(score_.order.size()))
            return Fail("restart outside the order");
        return true;
    }

private:
    bool Fail(const std::string& why) {
        error_ = "line " + std::to_string(lineNo_) + ": " + why;
        return false;
    }

    bool PatternLine(const std::vector<std::string>& w) {
        if (w[0] == "end") {
            for (int c = 0; c < score_.channels; ++c)
                if (filled_[c] != 0 && filled_[c] != current_->rows)
                    return Fail("pattern " + current_->name + " channel " + std::to_string(c + 1) +
                                " has " + std::to_string(filled_[c]) + " rows of " +
                                std::to_string(current_->rows));
            current_ = nullptr;
            return true;
        }
        // "3 lute:" or "3:" or "3" "lute:".
        std::string head = w[0];
        size_t first = 1;
        std::string alias;
        size_t colon = head.find(':');
        if (colon == std::string::npos) {
            if (w.size() < 2 || w[1].back() != ':') return Fail("expected 'CHANNEL [INSTRUMENT]:'");
            alias = w[1].substr(0, w[1].size() - 1);
            first = 2;
        } else {
            if (colon + 1 != head.size()) return Fail("expected 'CHANNEL [INSTRUMENT]:'");
            head = head.substr(0, colon);
        }
        int ch = 0;
        if (!ToInt(head, ch) || ch < 1 || ch > score_.channels) return Fail("bad channel " + head);
        --ch;
        if (!alias.empty()) {
            auto it = aliases_.find(alias);
            if (it == aliases_.end()) return Fail("unknown instrument " + alias);
            channelInstrument_[ch] = it->second;
        }
        if (current_->lineInstrument[ch] == 0)
            current_->lineInstrument[ch] =
                channelInstrument_.count(ch) ? channelInstrument_[ch] : -1;
        std::vector<std::string> events;
        if (!Expand(std::vector<std::string>(w.begin() + first, w.end()), events, 0)) return false;
        int& row = filled_[ch];
        int pendingEffect = -1, pendingParam = 0;
        for (const std::string& t : events) {
            if (t == "|") {
                if (bar_ > 0 && row % bar_ != 0)
                    return Fail("channel " + std::to_string(ch + 1) + ": bar line at row " +
                                std::to_string(row) + ", not on a bar");
                continue;
            }
            if (t[0] == '!') {
                if (t.size() != 4) return Fail("effect must be !Fxx");
                pendingEffect = EffectNumber(t[1]);
                pendingParam = static_cast<int>(std::strtol(t.substr(2).c_str(), nullptr, 16));
                if (pendingEffect < 0) return Fail("unknown effect " + t);
                continue;
            }
            std::string body = t;
            int len = 1, vol = -1;
            size_t at = body.find('@');
            if (at != std::string::npos) {
                if (!ToInt(body.substr(at + 1), vol) || vol > 64) return Fail("bad volume in " + t);
                body = body.substr(0, at);
            }
            size_t c = body.find(':');
            if (c != std::string::npos) {
                if (!ToInt(body.substr(c + 1), len) || len < 1) return Fail("bad length in " + t);
                body = body.substr(0, c);
            }
            if (row + len > current_->rows)
                return Fail("channel " + std::to_string(ch + 1) + " runs past the pattern's end");
            Cell& cell = current_->cells[static_cast<size_t>(row) * score_.channels + ch];
            if (body == "r") {
            } else if (body == "^") {
                cell.note = 97;
            } else {
                int n = ParseNote(body);
                if (n == 0) return Fail("cannot read note " + t);
                int ins = channelInstrument_.count(ch) ? channelInstrument_[ch] : 0;
                if (ins == 0)
                    return Fail("channel " + std::to_string(ch + 1) + " has no instrument");
                cell.note = static_cast<uint8_t>(n);
                cell.instrument = static_cast<uint8_t>(ins);
            }
            if (vol >= 0) cell.volume = static_cast<uint8_t>(0x10 + vol);
            if (pendingEffect >= 0) {
                cell.effect = static_cast<uint8_t>(pendingEffect);
                cell.param = static_cast<uint8_t>(pendingParam);
                pendingEffect = -1;
            }
            row += len;
        }
        if (pendingEffect >= 0) return Fail("effect with no event after it");
        return true;
    }

    // Replaces $name and $name*count by the phrase's events; phrases may use phrases.
    bool Expand(const std::vector<std::string>& in, std::vector<std::string>& out, int depth) {
        if (depth > 8) return Fail("phrases nested too deep");
        for (const std::string& t : in) {
            if (t[0] != '$') {
                out.push_back(t);
                continue;
            }
            std::string name = t.substr(1);
            int times = 1;
            size_t star = name.find('*');
            if (star != std::string::npos) {
                if (!ToInt(name.substr(star + 1), times) || times < 1 || times > 64)
                    return Fail("bad repeat in " + t);
                name = name.substr(0, star);
            }
            auto it = macros_.find(name);
            if (it == macros_.end()) return Fail("unknown phrase " + name);
            for (int r = 0; r < times; ++r)
                if (!Expand(it->second, out, depth + 1)) return false;
        }
        return true;
    }

    static int EffectNumber(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
        return -1;
    }

    Score& score_;
    std::string& error_;
    int lineNo_ = 0;
    int bar_ = 0;
    Pattern* current_ = nullptr;
    std::vector<int> filled_;
    std::map<std::string, int> aliases_;
    std::map<std::string, int> patternIndex_;
    std::map<int, int> channelInstrument_;
    std::map<std::string, std::vector<std::string>> macros_;
};

}  // namespace

bool ParseScore(const std::string& text, Score& score, std::string& error) {
    score = Score{};
    Parser p(score, error);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!p.Line(line)) return false;
    return p.Finish();
}

}  // namespace cv::xm
