// Every JSON text the tests get from the program is kept (when FOLIOSCOPE_JSON_CAPTURE_DIR is
// set, as CTest sets it) so that one test at the end validates them all against the schema
// the program installs: the documents checked are the program's real outputs.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace folioscope::test {

// Keeps `text`: one JSON document, or with `lines` JSON Lines.
inline void CaptureJson(std::string_view text, bool lines = false) {
  const char* folder = std::getenv("FOLIOSCOPE_JSON_CAPTURE_DIR");
  if (folder == nullptr || *folder == '\0') return;
  static std::atomic<int> number{0};
  const std::string path = std::string(folder) + "/" + std::to_string(::getpid()) + "-" +
                           std::to_string(number++) + (lines ? ".jsonl" : ".json");
  std::ofstream(path, std::ios::binary) << text;
}

// Parses one document the program wrote, keeping it for the schema test.
inline nlohmann::json ParseCaptured(std::string_view text) {
  CaptureJson(text);
  return nlohmann::json::parse(text);
}

}  // namespace folioscope::test
