// Rectangles and paper sizes: the rectangle text of a /MediaBox, its width and height, and
// points to whole millimetres.
#pragma once

#include <cstdint>
#include <string_view>

namespace folioscope {

// A PDF rectangle in array order (lower-left x, lower-left y, upper-right x, upper-right y).
// All zero means that no rectangle was read.
struct TPDFRect {
  int32_t X1 = 0;
  int32_t Y1 = 0;
  int32_t X2 = 0;
  int32_t Y2 = 0;
  friend bool operator==(const TPDFRect&, const TPDFRect&) = default;
};

// The first four numbers of a media-box text, each rounded to the nearest integer (ties to
// even); all zero when a number does not convert. Never fails.
void ParseRect(std::string_view text, TPDFRect& rect);
// |X2 - X1| and |Y2 - Y1|.
int32_t RectWidth(const TPDFRect& rect);
int32_t RectHeight(const TPDFRect& rect);
// Points x 127 / 360 rounded to the nearest integer, ties to even (exact rational rounding).
int32_t PointsToMillimetres(int32_t points);

}  // namespace folioscope
