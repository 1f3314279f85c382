// What the document report, the batch CSV line, the JSON output and the window say alike.
#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/PDFRect.h"

namespace folioscope {

// A value the encryption hides, and the two answers of a flag (UTF-8 in the source; shown
// through Utf8ToCp932).
inline constexpr std::string_view kEncryptedText = "暗号化";
inline constexpr std::string_view kYesText = "はい";
inline constexpr std::string_view kNoText = "いいえ";

// The paper size of a media box in whole millimetres: the horizontal extent (between X1 and
// X2), then the vertical one; the page's rotation is not taken into account.
struct TPaperSize {
  int32_t widthMm = 0;
  int32_t heightMm = 0;
};

inline TPaperSize PaperSizeOf(const TPDFRect& box) {
  return {PointsToMillimetres(RectWidth(box)), PointsToMillimetres(RectHeight(box))};
}

}  // namespace folioscope
