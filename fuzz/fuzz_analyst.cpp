// Arbitrary bytes as a PDF file: the analyzer loads it by name, in both reading modes; when it
// loads, every object access operation runs over the first objects, then the information
// record and the outline listing in every mode, with and without pages. Failures are the program's exceptions;
// anything else is a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Errors.h"
#include "pdf/DocumentInformation.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFBookMark.h"
#include "pdf/PDFScanner.h"

using folioscope::Exception;
using folioscope::TPDFAnalyst;

namespace {

constexpr int32_t kObjectsVisited = 48;
constexpr int64_t kBytesRead = 4096;

// One scratch file per process, rewritten for every input: the analyzer opens files by name.
class ScratchPath {
 public:
  ScratchPath() {
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) std::abort();
    ::close(fd);
  }
  ~ScratchPath() { ::unlink(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_ = "/tmp/folioscope-fuzz-XXXXXX";
};

const std::string& ScratchFile() {
  static const ScratchPath scratch;
  return scratch.Path();
}

void WriteScratch(const uint8_t* data, size_t size) {
  const int fd = ::open(ScratchFile().c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

template <typename Operation>
void Try(Operation operation) {
  try {
    operation();
  } catch (const Exception&) {
    // The program's own failure: a message for the user, nothing more.
  }
}

void VisitObject(TPDFAnalyst& analyst, int32_t n) {
  analyst.IsValidID(n);
  analyst.IsObjectInUse(n);
  Try([&] { analyst.CheckIndex(n); });
  Try([&] { analyst.ReadObjectBytes(n, kBytesRead); });
  Try([&] { analyst.ObjectSize(n); });
  Try([&] { analyst.GetObjectStream(n); });
  Try([&] { analyst.ReadIntegerObject(n); });
  Try([&] {
    folioscope::TStringList list;
    analyst.ReadArrayObject(n, list);
  });
  Try([&] { analyst.FindMediaBox(n); });
  // An object held in an object stream that cannot be read raises from OpenObject itself.
  Try([&] {
    if (folioscope::TObjectReader reader = analyst.OpenObject(n)) {
      folioscope::SkipObjectHeader(reader.Stream());
      analyst.ReadIntegerValue(reader.Stream());
      folioscope::TStringList list;
      analyst.ReadReferenceArray(reader.Stream(), list);
    }
  });
  // The copy of an encrypted file's object with its strings decrypted reads to its end.
  Try([&] {
    if (folioscope::TObjectReader reader = analyst.OpenTextObject(n)) {
      std::string token;
      do {
        folioscope::ReadToken(reader.Stream(), token);
      } while (token != "endobj");
    }
  });
}

void ExploreLoaded(TPDFAnalyst& analyst) {
  const int32_t count = analyst.ObjectCount();
  for (int32_t n = -1; n <= count && n < kObjectsVisited; ++n) VisitObject(analyst, n);
  VisitObject(analyst, count);
  VisitObject(analyst, INT32_MAX);
  for (const char* text : {"0", "-1", "1", "2147483647", "x", ""}) analyst.IsValidIDText(text);
  for (const bool keepNonAscii : {true, false}) {
    Try([&] {
      folioscope::TFolioscope record;
      record.LoadFromAnalyst(&analyst, keepNonAscii);
    });
    for (const bool csvMode : {false, true}) {
      // With and without the page of each bookmark: destinations, name trees, the page map
      // and the page labels.
      for (const bool withPages : {false, true}) {
        Try([&] {
          folioscope::TStringList lines;
          folioscope::ReadBookmarks(&analyst, keepNonAscii, lines, csvMode, withPages);
        });
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteScratch(data, size);
  // Both reading modes: the modern one also takes the repair path whenever the file's own
  // cross-reference information fails.
  for (const bool modern : {false, true}) {
    TPDFAnalyst analyst;
    analyst.SetModern(modern);
    try {
      analyst.LoadFromFile(ScratchFile());
    } catch (const Exception&) {
      // A refused file may still leave the analyzer loaded (object-number failures keep the
      // state), so the object access below runs in every case.
    }
    ExploreLoaded(analyst);
  }
  return 0;
}
