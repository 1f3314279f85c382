// A run that reads many files and writes a few: its outputs must not be among its inputs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Stream.h"

namespace folioscope {

// Raises EOutputIsInput for `outputPath` when it names the same file as one of `inputs`; an
// output that does not exist yet names none.
void CheckNotAnInput(const std::string& outputPath, const std::vector<std::string>& inputs);
// The same for several outputs, naming the first of `outputPaths` (in their order) that is an
// input; each input is examined once, whatever the number of outputs.
void CheckNotAnInput(const std::vector<std::string>& outputPaths,
                     const std::vector<std::string>& inputs);

// The outputs of a run that reads many files, checked against its inputs as they come: by the
// identity the open of an input gave, or else by looking the input up. Only outputs that exist
// when it is made can be inputs; when none does, noting costs nothing.
class TOutputFiles {
 public:
  explicit TOutputFiles(const std::vector<std::string>& paths);

  bool AnyExists() const { return !existing_.empty(); }
  void NoteInput(const TFileId& input);
  // An input that cannot be looked up (it no longer exists) is none of the outputs.
  void NoteInput(const std::string& inputPath);
  // The index of the first output (in the order given) found among the inputs noted so far.
  std::optional<size_t> FirstFound() const;
  // Raises EOutputIsInput naming that output, if any.
  void Check() const;

 private:
  std::vector<std::string> paths_;
  std::vector<std::pair<TFileId, size_t>> existing_;  // with their index in paths_
  size_t first_;                                      // paths_.size() while none is found
};

}  // namespace folioscope
