// Decoding of the data of structure streams (cross-reference streams, object streams): the
// Flate filter through zlib, and the PNG (10 to 15) and TIFF (2) predictors that writers put in
// front of it. The caller reads the raw bytes (/Length of them) and the dictionary's /Filter and
// /DecodeParms values; everything here works on bytes in memory and touches no file.
//
// Failures raise Exception with one of these messages (base/Messages.h):
//   TMessage::BadStream          corrupt or truncated Flate data, a predictor row longer than
//                                the data left, a row tag or parameter that makes no sense, a
//                                /Filter or /DecodeParms value of the wrong type;
//   TMessage::UnsupportedFilter  a filter other than /FlateDecode (or its short name /Fl);
//   TMessage::StreamTooLarge     decoded data beyond the caller's limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PDFDirectValue.h"

namespace folioscope {

// The /DecodeParms entries a predictor reads, with their defaults.
struct TDecodeParms {
  int32_t Predictor = 1;         // 1: none; 2: TIFF; 10 to 15: PNG (each row names its own)
  int32_t Colors = 1;            // components per sample
  int32_t BitsPerComponent = 8;  // 1, 2, 4, 8 or 16
  int32_t Columns = 1;           // samples per row
};

// One filter of a stream, in the order the filters apply when decoding.
struct TStreamFilter {
  std::string Name;  // "/FlateDecode"
  TDecodeParms Parms;
};

// A stream dictionary's /Filter value (a name, an array of names, or null) and /DecodeParms
// value (a dictionary, an array of dictionaries or nulls, or null) as a filter list; pass null
// pointers for absent keys. References must be resolved by the caller: any value of another
// type raises TMessage::BadStream, as does a parameter that is not an integer in range.
std::vector<TStreamFilter> ReadStreamFilters(const TDirectValue* filter,
                                             const TDirectValue* decodeParms);

// Inflates zlib data. The result holds at most `maxSize` bytes; more raises
// TMessage::StreamTooLarge before anything beyond that is allocated. Corrupt data, or data that ends before zlib's end
// marker, raises TMessage::BadStream. Bytes after the end marker are ignored.
// `expectedSize`, when not 0, is the size the caller expects the data to inflate to: room for it
// is taken at once (no limit follows from it; data of another size decodes all the same).
std::string FlateDecode(std::string_view data, size_t maxSize, size_t expectedSize = 0);

// The predictor of `parms` undone on `data` in place (nothing for predictor 1). Raises
// TMessage::BadStream for an unknown predictor, parameters out of range, a row tag other
// than 0 to 4, or a last row shorter than a whole row.
void UndoPredictor(std::string& data, const TDecodeParms& parms);

// The decoded size of the data before predictor `parms` is undone, for at most `maxSize`
// decoded bytes (PNG rows carry one tag byte more). Never less than `maxSize`.
size_t EncodedSizeLimit(size_t maxSize, const TDecodeParms& parms);

// Applies `filters` in order to `raw`: each /FlateDecode (or /Fl) inflates and undoes its
// predictor; no filter leaves the bytes as they are. At most `maxSize` bytes result (more raises
// TMessage::StreamTooLarge); any other filter raises
// TMessage::UnsupportedFilter before anything is decoded. `expectedSize`, when not 0,
// is the decoded size the caller expects, as for FlateDecode.
std::string DecodeStreamData(std::string_view raw, const std::vector<TStreamFilter>& filters,
                             size_t maxSize, size_t expectedSize = 0);

// DecodeStreamData for the data of a stream that the file's end may have cut short (the file
// ends before its "endstream"): Flate data that ends before zlib's end marker gives what it
// inflates to up to there, in whole predictor rows, and `cut` is set; whole data decodes as
// DecodeStreamData decodes it, `cut` cleared. Corrupt data and the limit raise all the same.
std::string DecodeStreamDataUpToCut(std::string_view raw, const std::vector<TStreamFilter>& filters,
                                    size_t maxSize, bool& cut);

}  // namespace folioscope
