// Sine and cosine of whole degrees, 360 entries each.
#pragma once

namespace cv {

void InitTrigTables();
// Degrees are taken modulo 360 (negative ones too).
double SinDeg(int degrees);
double CosDeg(int degrees);

}  // namespace cv
