#include "cvutil/cvu_trig.h"

#include <array>
#include <cmath>

namespace cv {
namespace {

struct Tables {
    std::array<double, 360> sine{};
    std::array<double, 360> cosine{};
    Tables() {
        for (int i = 0; i < 360; ++i) {
            double r = i * M_PI / 180.0;
            sine[i] = std::sin(r);
            cosine[i] = std::cos(r);
        }
    }
};

const Tables& Get() {
    static const Tables tables;
    return tables;
}

int Wrap(int degrees) {
    int d = degrees % 360;
    return d < 0 ? d + 360 : d;
}

}  // namespace

void InitTrigTables() {
    (void)Get();
}
double SinDeg(int degrees) {
    return Get().sine[Wrap(degrees)];
}
double CosDeg(int degrees) {
    return Get().cosine[Wrap(degrees)];
}

}  // namespace cv
