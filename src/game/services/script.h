// Headless scripts: plain text, one command a line, '#' starting a comment.
//   wait N | move X Y | down left|right | up left|right | click left|right X Y
//   keydown NAME | keyup NAME | key NAME | type TEXT | screenshot NAME
//   answer ok|cancel|yes|no | quit
// Modules may add commands (RegisterScriptCommand).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace cv {

namespace platform {
class HeadlessPlatform;
}

// An added command gets the rest of its line. It either acts at once and returns no
// lines, or returns primitive lines to run in its place (for example a move and a click).
// A failure sets error; the run then ends with exitCode.
struct ScriptCommandResult {
    std::vector<std::string> expansion;
    std::string error;
    int exitCode = 0;
};
using ScriptCommandHandler = std::function<ScriptCommandResult(const std::string& args)>;
void RegisterScriptCommand(const std::string& name, ScriptCommandHandler handler);

class ScriptRunner {
public:
    // Loads and checks a script; false with a message naming the line on a bad command.
    bool LoadFile(const std::string& path, std::string& error);
    bool LoadText(const std::string& text, std::string& error);

    // Runs commands up to the next tick. False once the script has ended (or failed).
    bool BeforeTick(platform::HeadlessPlatform& headless, platform::WindowEvents& events);

    // Non-zero when a command failed; the run ends with this code.
    int FailureCode() const { return failureCode_; }
    const std::string& FailureMessage() const { return failure_; }
    // Lines held: all the script's own, and those commands expanded into that have not
    // run yet.
    size_t HeldLines() const { return lines_.size() + expanded_.size(); }

private:
    struct Line {
        int number = 0;
        std::string command;
        std::string args;
    };
    bool Execute(const Line& line, platform::HeadlessPlatform& headless,
                 platform::WindowEvents& events);
    void Fail(const Line& line, const std::string& message, int code);

    std::vector<Line> lines_;
    size_t next_ = 0;
    // What commands expanded into runs before lines_[next_]; kept apart so that a long
    // script neither grows nor shifts its lines with every click.
    std::deque<Line> expanded_;
    long pendingTicks_ = 0;
    int failureCode_ = 0;
    std::string failure_;
};

}  // namespace cv
