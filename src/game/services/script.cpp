/*
 * Reads a script into lines and plays them between the game's ticks as mouse, key and window
 * input. LoadText checks the command names up front, so handlers must be registered before a
 * script is loaded. BeforeTick then runs lines until one asks for a tick, and Execute carries out
 * a single line. Compound commands such as click or type put simpler lines into expanded_, which
 * is emptied before the next script line is read. The first failure ends the run and keeps its
 * message and exit code.
 */
#include "game/services/script.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_keys.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_png.h"
#include "cvutil/cvu_text.h"
#include "game/services/program_requests.h"
#include "platform/platform_headless.h"

namespace cv {
namespace {

// Far beyond any script a test or a player writes.
constexpr size_t kMaxScriptBytes = 16u << 20;

// Built on first use, so a command can be registered however early that happens.
std::map<std::string, ScriptCommandHandler>& Extensions() {
    static std::map<std::string, ScriptCommandHandler> handlers;
    return handlers;
}

// The whole word must be a number: "12x" is refused, though out is already 12 by then. Minus signs
// pass, so callers check the range.
bool ParseInt(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return end && *end == 0;
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

int ButtonIndex(const std::string& w) {
    std::string l = ToLower(w);
    if (l == "left") return 0;
    if (l == "right") return 1;
    return -1;
}

const char* kPrimitives[] = {"wait", "move", "down",       "up",     "click", "keydown", "keyup",
                             "key",  "type", "screenshot", "answer", "quit",  "char"};

bool IsKnown(const std::string& cmd) {
    for (const char* p : kPrimitives)
        if (cmd == p) return true;
    return Extensions().count(cmd) != 0;
}

// 0 means the key is not reported as a function key.
int FunctionKeyNumber(int dik) {
    if (dik == 0x42) return 8;
    if (dik == 0x57) return 11;
    if (dik == 0x58) return 12;
    return 0;
}

}  // namespace

void RegisterScriptCommand(const std::string& name, ScriptCommandHandler handler) {
    // Lower case matches what LoadText makes of command names. A second registration replaces the
    // first, but a built-in name is never reached here, as Execute tries its own commands before
    // these.
    Extensions()[ToLower(name)] = std::move(handler);
}

bool ScriptRunner::LoadFile(const std::string& path, std::string& error) {
    std::string why;
    auto bytes = ReadFileBytes(path, kMaxScriptBytes, &why);
    if (!bytes) {
        error = "cannot open script " + why;
        return false;
    }
    return LoadText(std::string(bytes->begin(), bytes->end()), error);
}

bool ScriptRunner::LoadText(const std::string& text, std::string& error) {
    lines_.clear();
    next_ = 0;
    expanded_.clear();
    pendingTicks_ = 0;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t a = raw.find_first_not_of(" \t");
        // Skipped lines are already counted, so error messages give the line number as an editor
        // shows it.
        if (a == std::string::npos || raw[a] == '#') continue;
        size_t b = raw.find_first_of(" \t", a);
        Line line;
        line.number = number;
        // For "  Click left 10 20", a is 2 and b is 7: the command is "click" and the arguments
        // are "left 10 20".
        line.command = ToLower(raw.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b != std::string::npos) {
            size_t c = raw.find_first_not_of(" \t", b);
            if (c != std::string::npos) line.args = raw.substr(c);
        }
        if (line.command != "type") {
            // Only typed text keeps its blanks; other arguments are trimmed.
            while (!line.args.empty() && std::isspace(static_cast<unsigned char>(line.args.back())))
                line.args.pop_back();
        }
        // IsKnown accepts "char" because an expanded "type" uses it; a script may not write it
        // itself.
        if (!IsKnown(line.command) || line.command == "char") {
            error = "script line " + std::to_string(number) + ": unknown command \"" +
                    line.command + "\"";
            return false;
        }
        lines_.push_back(line);
    }
    return true;
}

void ScriptRunner::Fail(const Line& line, const std::string& message, int code) {
    failure_ = "script line " + std::to_string(line.number) + ": " + message;
    // A code other than 0 is what makes later BeforeTick calls return false at once.
    failureCode_ = code;
    Trace("%s\n", failure_.c_str());
}

// True means run one tick, false that the script has ended or failed. After "wait 3" three calls
// return true, and the line behind it runs in the fourth; "wait 0" goes straight on.
bool ScriptRunner::BeforeTick(platform::HeadlessPlatform& headless,
                              platform::WindowEvents& events) {
    for (;;) {
        if (failureCode_ != 0) return false;
        if (pendingTicks_ > 0) {
            --pendingTicks_;
            return true;
        }
        // Held by value, since pop_front destroys the queued line and Execute may insert into the
        // same queue.
        Line line;
        if (!expanded_.empty()) {
            line = std::move(expanded_.front());
            expanded_.pop_front();
        } else if (next_ < lines_.size()) {
            line = lines_[next_++];
        } else {
            return false;
        }
        if (!Execute(line, headless, events)) return false;
    }
}

bool ScriptRunner::Execute(const Line& line, platform::HeadlessPlatform& headless,
                           platform::WindowEvents& events) {
    const std::string& cmd = line.command;
    std::vector<std::string> w = Words(line.args);
    auto splice = [&](std::vector<Line> extra) {
        // At the front and in order, so nested expansions finish first: if a handler gives "click
        // left 1 2" and "wait 5", the click's four lines run before that wait.
        expanded_.insert(expanded_.begin(), extra.begin(), extra.end());
    };
    auto make = [&](const std::string& c, const std::string& a) {
        Line l;
        // Made lines carry the number of the script line they came from, for the failure message.
        l.number = line.number;
        l.command = c;
        l.args = a;
        return l;
    };

    if (cmd == "wait") {
        long n = 0;
        if (w.size() != 1 || !ParseInt(w[0], n) || n < 0) {
            Fail(line, "wait needs a tick count", 2);
            return false;
        }
        pendingTicks_ = n;
        return true;
    }
    if (cmd == "move") {
        long x = 0, y = 0;
        if (w.size() != 2 || !ParseInt(w[0], x) || !ParseInt(w[1], y)) {
            Fail(line, "move needs X Y", 2);
            return false;
        }
        headless.SetMouse(static_cast<int>(x), static_cast<int>(y));
        return true;
    }
    if (cmd == "down" || cmd == "up") {
        int b = w.size() == 1 ? ButtonIndex(w[0]) : -1;
        if (b < 0) {
            Fail(line, cmd + " needs left or right", 2);
            return false;
        }
        headless.SetButton(b, cmd == "down");
        return true;
    }
    if (cmd == "click") {
        long x = 0, y = 0;
        if (w.size() != 3 || ButtonIndex(w[0]) < 0 || !ParseInt(w[1], x) || !ParseInt(w[2], y)) {
            Fail(line, "click needs left|right X Y", 2);
            return false;
        }
        // The wait lets the game run one tick with the button held. Without it, down and up would
        // both happen before the same tick and the press would go unseen.
        splice({make("move", w[1] + " " + w[2]), make("down", w[0]), make("wait", "1"),
                make("up", w[0])});
        return true;
    }
    if (cmd == "keydown" || cmd == "keyup" || cmd == "key") {
        auto code = w.size() == 1 ? KeyCodeByName(w[0]) : std::nullopt;
        if (!code) {
            Fail(line, "unknown key name \"" + line.args + "\"", 2);
            return false;
        }
        if (cmd == "key") {
            splice({make("keydown", w[0]), make("wait", "1"), make("keyup", w[0])});
            return true;
        }
        bool down = cmd == "keydown";
        int scancode = ScancodeFromDik(*code);
        if (scancode >= 0) headless.SetKey(scancode, down);
        int f = FunctionKeyNumber(*code);
        // Reported on the press only, besides the key state set above.
        if (down && f) events.OnFunctionKey(f);
        // A key without a scancode is still accepted when it is a function key or its code is 0.
        if (scancode < 0 && !f && *code != 0) {
            Fail(line, "key \"" + w[0] + "\" has no key on this platform", 2);
            return false;
        }
        return true;
    }
    if (cmd == "type") {
        std::vector<Line> extra;
        // Goes byte by byte, unsigned so that values above 127 stay positive: "Hi" becomes char
        // 72, wait 1, char 105, wait 1, and a UTF-8 "é" becomes 195 and 169.
        for (unsigned char c : line.args) {
            extra.push_back(make("char", std::to_string(c)));
            extra.push_back(make("wait", "1"));
        }
        splice(extra);
        return true;
    }
    if (cmd == "char") {
        long c = 0;
        ParseInt(line.args, c);
        events.OnTypedChar(static_cast<uint8_t>(c));
        return true;
    }
    if (cmd == "screenshot") {
        // Blanks inside the name are allowed; a slash is not, which keeps the picture in the
        // frames folder.
        if (line.args.empty() || line.args.find('/') != std::string::npos) {
            Fail(line, "screenshot needs a plain NAME", 2);
            return false;
        }
        std::vector<uint8_t> rgb;
        // Joined without a separator, so the folder's name has to end in a slash.
        std::string path = FramesDir() + line.args + ".png";
        // A picture that cannot be written is only traced; the script goes on.
        if (!CVDX_BackBufferToRgb(rgb) || !WritePngRgb(path, ScreenWidth, ScreenHeight, rgb.data()))
            Trace("screenshot: could not write %s\n", path.c_str());
        else
            Trace("screenshot: %s\n", path.c_str());
        return true;
    }
    if (cmd == "answer") {
        std::string a = w.size() == 1 ? ToLower(w[0]) : std::string();
        platform::MsgResult r;
        if (a == "ok")
            r = platform::MsgResult::Ok;
        else if (a == "cancel")
            r = platform::MsgResult::Cancel;
        else if (a == "yes")
            r = platform::MsgResult::Yes;
        else if (a == "no")
            r = platform::MsgResult::No;
        else {
            Fail(line, "answer needs ok, cancel, yes or no", 2);
            return false;
        }
        headless.SetNextAnswer(r);
        return true;
    }
    if (cmd == "quit") {
        events.OnCloseBox();
        return true;
    }
    auto ext = Extensions().find(cmd);
    if (ext != Extensions().end()) {
        ScriptCommandResult r = ext->second(line.args);
        if (!r.error.empty()) {
            // An error that came with code 0 becomes 2, because BeforeTick takes 0 for no failure.
            Fail(line, r.error, r.exitCode ? r.exitCode : 2);
            return false;
        }
        std::vector<Line> extra;
        for (const std::string& text : r.expansion) {
            // Splits at the first space only: "click left 5 6" gives "click" and "left 5 6". These
            // lines have not been through LoadText, so their names are checked only when they run.
            size_t sp = text.find(' ');
            extra.push_back(make(ToLower(text.substr(0, sp)),
                                 sp == std::string::npos ? std::string() : text.substr(sp + 1)));
        }
        splice(extra);
        return true;
    }
    Fail(line, "unknown command \"" + cmd + "\"", 2);
    return false;
}

}  // namespace cv
