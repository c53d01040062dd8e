// The outcome of an operation that can fail for a reason the player or the log should
// see: a code (0 for success) and a text that names the file and the cause.
#pragma once

#include <string>
#include <utility>

namespace cv {

constexpr int kResultOk = 0;
// The code of every failure that has no code of its own (the composer's and the
// received-file reader's failure code).
constexpr int kResultFailed = 14;

struct Result {
    int code = kResultOk;
    std::string text;

    bool Ok() const { return code == kResultOk; }

    static Result Success(std::string text = {}) { return {kResultOk, std::move(text)}; }
    static Result Failure(std::string text, int code = kResultFailed) {
        return {code, std::move(text)};
    }
};

}  // namespace cv
