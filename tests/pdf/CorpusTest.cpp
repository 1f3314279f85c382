// Every file of the shared corpus of public PDF files (many damaged on purpose) must either
// load or be refused with one of the program's own exceptions, and every object access must
// keep its promises on what loaded. A hang shows up as a file that takes far too long.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/Errors.h"
#include "pdf/PDFAnalyst.h"

namespace folioscope {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kObjectsChecked = 2000;
constexpr auto kHangLimit = std::chrono::seconds(10);

// Runs one operation that may refuse with the program's own exception; anything else, or a
// moved file position after success, is a fault written to `faults`.
template <typename Operation>
void Probe(TPDFAnalyst& analyst, const std::string& what, std::string& faults, Operation op) {
  TStream& stream = *analyst.Stream();
  stream.SetPosition(1);
  try {
    op();
    if (stream.Position() != 1) faults += what + ": position moved\n";
  } catch (const Exception&) {
  } catch (const std::exception& e) {
    faults += what + ": " + e.what() + "\n";
  }
}

void CheckObject(TPDFAnalyst& analyst, int32_t n, std::string& faults) {
  const std::string name = "object " + std::to_string(n);
  if (!analyst.IsValidID(n)) faults += name + " not valid\n";
  Probe(analyst, name + " CheckIndex", faults, [&] { analyst.CheckIndex(n); });
  int64_t size = -1;
  Probe(analyst, name + " ObjectSize", faults, [&] { size = analyst.ObjectSize(n); });
  Probe(analyst, name + " GetObjectStream", faults, [&] {
    const auto copy = analyst.GetObjectStream(n);
    if (copy->Size() != size + 1 || copy->Position() != 0) faults += name + " copy size\n";
  });
  Probe(analyst, name + " ReadObjectBytes", faults, [&] { analyst.ReadObjectBytes(n, 16); });
  Probe(analyst, name + " ReadIntegerObject", faults, [&] { analyst.ReadIntegerObject(n); });
  TStringList list;
  Probe(analyst, name + " ReadArrayObject", faults, [&] { analyst.ReadArrayObject(n, list); });
  Probe(analyst, name + " FindMediaBox", faults, [&] { analyst.FindMediaBox(n); });
  if (!analyst.IsObjectInUse(n)) return;
  // The value readers at the object's own offset: the integer reader never fails.
  TStream& stream = *analyst.Stream();
  stream.SetPosition(analyst.Offsets()[n]);
  try {
    analyst.ReadIntegerValue(stream);
  } catch (...) {
    faults += name + " ReadIntegerValue raised\n";
  }
  if (stream.Position() != analyst.Offsets()[n]) faults += name + " ReadIntegerValue moved\n";
  Probe(analyst, name + " ReadReferenceArray", faults, [&] {
    stream.SetPosition(analyst.Offsets()[n]);
    analyst.ReadReferenceArray(stream, list);
    stream.SetPosition(1);
  });
}

// Loads one file and checks what loaded; returns the faults found, empty when none.
std::string CheckFile(const fs::path& path) {
  TPDFAnalyst analyst;
  try {
    analyst.LoadFromFile(path.string());
  } catch (const Exception&) {
    return std::string();  // refused with the program's own message
  } catch (const std::exception& e) {
    return std::string("load raised a foreign exception: ") + e.what() + "\n";
  }
  std::string faults;
  const int32_t count = analyst.ObjectCount();
  if (count < 0 || analyst.Offsets().size() != static_cast<size_t>(count)) faults += "table size\n";
  if (!analyst.IsValidID(analyst.RootID()) || !analyst.IsValidID(analyst.FirstPagesID())) {
    faults += "catalog or page-tree root not valid\n";
  }
  if (analyst.XrefPositions().Empty() || analyst.Version().size() < 3) faults += "header state\n";
  if (analyst.IsValidID(count)) faults += "ObjectCount valid\n";
  try {
    analyst.CheckIndex(count);
    faults += "CheckIndex(ObjectCount) passed\n";
  } catch (const EListError&) {
  }
  for (int32_t n = 0; n < std::min(count, kObjectsChecked); ++n) CheckObject(analyst, n, faults);
  return faults;
}

TEST(Corpus, EveryFileLoadsOrIsRefusedCleanly) {
  const fs::path corpus = FOLIOSCOPE_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  for (const auto& path : files) {
    std::packaged_task<std::string()> task([path] { return CheckFile(path); });
    std::future<std::string> result = task.get_future();
    std::thread worker(std::move(task));
    if (result.wait_for(kHangLimit) != std::future_status::ready) {
      // The worker is left running: a hang cannot be interrupted, only reported.
      worker.detach();
      FAIL() << path << " did not finish within " << kHangLimit.count() << " s";
    }
    worker.join();
    const std::string faults = result.get();
    EXPECT_TRUE(faults.empty()) << path << "\n" << faults;
  }
}

}  // namespace
}  // namespace folioscope
