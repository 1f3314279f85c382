// Arbitrary bytes as a shell-link file: resolving it must neither crash, leak nor ask for more
// memory than the fuzzer allows, whatever sizes the bytes declare.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/m_Link.h"

namespace {

// One file per process, rewritten for every input (the name must end in ".lnk" to be read) and
// removed when the process exits.
struct LinkFile {
  std::string path =
      "/tmp/folioscope_fuzz_" + std::to_string(static_cast<long>(::getpid())) + ".lnk";
  ~LinkFile() { std::remove(path.c_str()); }
};

const std::string& LinkPath() {
  static const LinkFile file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(LinkPath().c_str(), "wb");
  if (file == nullptr) std::abort();
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) std::abort();
  folioscope::ResolveShortcut(LinkPath());
  return 0;
}
