// Shared by the analyzer's tests: loading bytes built in code, and the analyzer's messages as
// code page 932 bytes.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/CodePage932.h"
#include "base/Errors.h"
#include "pdf/PDFAnalyst.h"
#include "PdfBuilder.h"

namespace folioscope::test {

inline std::string Cp932(std::string_view utf8) { return Utf8ToCp932(utf8); }

// The analyzer's messages that more than one test file compares with.
inline const std::string kBroken = Cp932("このファイルは壊れています");
inline const std::string kUnsupported = Cp932("このファイルは未対応の形式です。");
inline const std::string kBadObjectID = Cp932("オブジェクトIDが不正です。");
inline const std::string kBadTrailer = Cp932("trailerが正しくありません。");

// Writes each file into a fresh temporary folder and loads it.
class AnalystFiles {
 public:
  // Writes `bytes` and returns its path.
  std::string Write(std::string_view bytes) {
    return dir_.Write("f" + std::to_string(count_++) + ".pdf", bytes).string();
  }
  // Loads `bytes` into `analyst`; the load must succeed.
  void Load(TPDFAnalyst& analyst, std::string_view bytes) { analyst.LoadFromFile(Write(bytes)); }
  // Loads `bytes`, which must fail with a folioscope::Exception; returns its message.
  std::string LoadError(TPDFAnalyst& analyst, std::string_view bytes) {
    try {
      analyst.LoadFromFile(Write(bytes));
    } catch (const Exception& e) {
      return e.Message();
    }
    ADD_FAILURE() << "the file loaded";
    return std::string();
  }
  std::string LoadError(std::string_view bytes) {
    TPDFAnalyst analyst;
    return LoadError(analyst, bytes);
  }

 private:
  TempDir dir_;
  int count_ = 0;
};

// The usual one-page document (catalog 1, page-tree root 2, page 3 with [0 0 612 792]) up to
// and including its cross-reference section and trailer; the caller writes the file's end.
struct OpenEndedPdf {
  std::string bytes;
  int64_t xref;
  // The usual end: "startxref", the section's offset and the end marker.
  std::string Ended() const { return bytes + "startxref\n" + std::to_string(xref) + "\n%%EOF\n"; }
};

inline OpenEndedPdf OnePage(std::string_view version = "1.4") {
  PdfBuilder pdf(version);
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  const int64_t xref = pdf.Xref("/Size 4 /Root 1 0 R");
  return {pdf.Bytes(), xref};
}

// Runs `work` on a thread with a small stack (512 KiB) and passes on what it raised. A walk
// that went one call deeper per level of a chain of 20,000 would overflow it, whatever the
// frame sizes of the build, while a loop needs only a few frames.
inline void RunOnSmallStack(const std::function<void()>& work) {
  struct Call {
    const std::function<void()>* work;
    std::exception_ptr error;
  } call{&work, nullptr};
  auto entry = [](void* argument) -> void* {
    auto* c = static_cast<Call*>(argument);
    try {
      (*c->work)();
    } catch (...) {
      c->error = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 512 * 1024);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, entry, &call);
  pthread_attr_destroy(&attributes);
  if (created != 0) throw std::runtime_error("cannot start a thread");
  pthread_join(thread, nullptr);
  if (call.error) std::rethrow_exception(call.error);
}

}  // namespace folioscope::test
