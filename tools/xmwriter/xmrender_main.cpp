// xmrender IN.xm OUT.wav: plays a module once through libxmp at the game's rate
// (22050 Hz, mono) and writes what it heard, for listening and for checks.
#include <xmp.h>

#include <cstdio>
#include <vector>

#include "sfxgen/wav.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xmrender IN.xm OUT.wav\n");
        return 2;
    }
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module(ctx, argv[1]) != 0) {
        std::fprintf(stderr, "xmrender: libxmp cannot load %s\n", argv[1]);
        xmp_free_context(ctx);
        return 1;
    }
    std::vector<int16_t> pcm;
    if (xmp_start_player(ctx, cv::synth::kRate, XMP_FORMAT_MONO) == 0) {
        xmp_frame_info fi;
        while (xmp_play_frame(ctx) == 0) {
            xmp_get_frame_info(ctx, &fi);
            if (fi.loop_count > 0) break;
            const int16_t* s = static_cast<const int16_t*>(fi.buffer);
            pcm.insert(pcm.end(), s, s + fi.buffer_size / 2);
        }
        xmp_end_player(ctx);
    }
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, s < 0 ? -static_cast<int>(s) : static_cast<int>(s));
    std::printf("%s: %.2f s, peak %d\n", argv[1], pcm.size() / double(cv::synth::kRate), peak);
    return cv::synth::WriteFile(argv[2], cv::synth::EncodeWav(pcm)) ? 0 : 1;
}
