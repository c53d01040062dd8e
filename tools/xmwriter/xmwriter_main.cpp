// xmwriter SCORE OUT.xm: builds a FastTracker 2 module from a score, with every
// instrument synthesized by the game's own sound generator.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sfxgen/instruments.h"
#include "sfxgen/wav.h"
#include "xmwriter/score.h"
#include "xmwriter/xm.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xmwriter SCORE OUT.xm\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "xmwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    cv::xm::Score score;
    std::string error;
    if (!cv::xm::ParseScore(text.str(), score, error)) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error.substr(4).c_str());
        return 1;
    }
    std::vector<cv::synth::Instrument> instruments;
    for (const auto& si : score.instruments) {
        auto ins = cv::synth::MakeInstrument(si.recipe);
        if (!ins) {
            std::fprintf(stderr, "%s: no instrument recipe '%s'\n", argv[1], si.recipe.c_str());
            return 1;
        }
        instruments.push_back(std::move(*ins));
    }
    if (!cv::xm::CheckHeldNotes(score, instruments, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!cv::synth::WriteFile(argv[2], cv::xm::EncodeXm(score, instruments))) {
        std::fprintf(stderr, "xmwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
