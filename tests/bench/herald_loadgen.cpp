// The mail of the herald's load run, built as the game builds it: reads a plan on
// standard input, one mail a line, fields separated by tabs, and writes each mail to the
// file its line names.
//
//   challenge FILE MESSAGE-ID EMAIL ALIAS OPPONENT SALT   (OPPONENT "-": find me one)
//   response  FILE MESSAGE-ID EMAIL ALIAS REFERENCE CHALLENGER-EMAIL SALT
//   chat      FILE MESSAGE-ID EMAIL ALIAS TO-ALIAS SALT
//
// Every knight sends his profile with each file, so his first mail registers him.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "herald/herald_test_util.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

int Number(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The mail one plan line asks for; empty when the line is not understood.
std::string MailFor(const std::vector<std::string>& f) {
    using namespace heraldtest;
    if (f.size() < 6) return "";
    const Knight k = MakeKnight(f[3], f[4]);
    const std::string& kind = f[0];
    if (kind == "challenge" && f.size() == 7) {
        const std::string opponent = f[5] == "-" ? "" : f[5];
        return Mail(k.email, f[2],
                    {{"challenge.cvdft", TurnFile(k, Moves(Number(f[6])), 0, k.email, opponent)}});
    }
    if (kind == "response" && f.size() == 8)
        return Mail(k.email, f[2],
                    {{"challenge.cvdft", TurnFile(k, Moves(Number(f[7]), cv::kGameResponse),
                                                  Number(f[5]), f[6], k.email)}});
    if (kind == "chat" && f.size() == 7)
        return Mail(
            k.email, f[2],
            {{"parleygram.cvdft", ChatFile(k, f[5], "Well met, " + f[5] + "! (" + f[6] + ")")}});
    return "";
}

}  // namespace

int main() {
    std::string line;
    int lineNumber = 0, written = 0;
    while (std::getline(std::cin, line)) {
        ++lineNumber;
        if (line.empty()) continue;
        const std::vector<std::string> f = Fields(line);
        const std::string mail = MailFor(f);
        if (mail.empty()) {
            std::fprintf(stderr, "herald_loadgen: line %d is no plan line I know\n", lineNumber);
            return 64;
        }
        std::ofstream out(f[1], std::ios::binary);
        out << mail;
        if (!out.flush()) {
            std::fprintf(stderr, "herald_loadgen: cannot write %s\n", f[1].c_str());
            return 74;
        }
        ++written;
    }
    std::printf("%d mails written\n", written);
    return 0;
}
