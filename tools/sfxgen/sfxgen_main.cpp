// sfxgen OUTDIR SET      writes every sample of the set as OUTDIR/<name>.wav
// sfxgen --list          prints "set name" for every sample
#include <cstdio>
#include <string>

#include "sfxgen/sounds.h"
#include "sfxgen/wav.h"

int main(int argc, char** argv) {
    using namespace cv::synth;
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const SampleSet& s : SampleSets())
            for (const SoundRecipe& r : s.sounds) std::printf("%s %s\n", s.name, r.name);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: sfxgen OUTDIR SET | sfxgen --list\n");
        return 2;
    }
    const SampleSet* set = FindSampleSet(argv[2]);
    if (!set) {
        std::fprintf(stderr, "sfxgen: no sample set '%s'\n", argv[2]);
        return 2;
    }
    for (const SoundRecipe& r : set->sounds) {
        std::string path = std::string(argv[1]) + "/" + r.name + ".wav";
        if (!WriteFile(path, EncodeWav(ToPcm16(r.make())))) {
            std::fprintf(stderr, "sfxgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
