#include "base/OutputFiles.h"

#include <algorithm>

#include "base/Errors.h"

namespace folioscope {

void CheckNotAnInput(const std::string& outputPath, const std::vector<std::string>& inputs) {
  CheckNotAnInput(std::vector<std::string>{outputPath}, inputs);
}

void CheckNotAnInput(const std::vector<std::string>& outputPaths,
                     const std::vector<std::string>& inputs) {
  // Examining a file costs a path lookup in the system; a batch run has thousands of inputs
  // and two outputs, so each input is looked up once and compared with every output.
  TOutputFiles outputs(outputPaths);
  if (!outputs.AnyExists()) return;
  for (const std::string& input : inputs) {
    outputs.NoteInput(input);
    if (outputs.FirstFound() == 0) break;
  }
  outputs.Check();
}

TOutputFiles::TOutputFiles(const std::vector<std::string>& paths)
    : paths_(paths), first_(paths.size()) {
  for (size_t i = 0; i < paths_.size(); ++i) {
    TFileId id;
    if (GetFileId(paths_[i], id)) existing_.emplace_back(id, i);
  }
}

void TOutputFiles::NoteInput(const TFileId& input) {
  for (const auto& [output, index] : existing_) {
    if (input == output) first_ = std::min(first_, index);
  }
}

void TOutputFiles::NoteInput(const std::string& inputPath) {
  TFileId id;
  if (AnyExists() && GetFileId(inputPath, id)) NoteInput(id);
}

std::optional<size_t> TOutputFiles::FirstFound() const {
  if (first_ < paths_.size()) return first_;
  return std::nullopt;
}

void TOutputFiles::Check() const {
  if (first_ < paths_.size()) throw EOutputIsInput(paths_[first_]);
}

}  // namespace folioscope
