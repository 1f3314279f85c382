// The two folder searches of the batch run (declared in CsvReport.h).
//
// Each folder is read whole and closed before its entries are visited, so the search holds at
// most one directory open however deep the tree, and the entries are visited in name order
// (ASCII letters compared as upper case, so "_" sorts after them; ties by raw bytes), as the
// file system the program grew up on returns them. The walk keeps its own stack of folders
// instead of recursing, and remembers every folder it has read (device and inode), so that a
// folder reached by several links is searched once, where it was first met.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <numeric>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ByteClass.h"
#include "base/PathText.h"
#include "report/CsvReport.h"

namespace folioscope {

namespace {

struct FolderEntry {
  std::string name;
  std::string key;  // the name with ASCII letters in upper case: what the order compares first
  bool isFolder = false;
};

using FolderId = std::pair<dev_t, ino_t>;

// The keys compared as unsigned bytes (a shorter key before the longer one it begins), then
// the names themselves. The keys are made once per entry, not once per comparison.
bool NameOrder(const FolderEntry& a, const FolderEntry& b) {
  const int byKey = a.key.compare(b.key);
  if (byKey != 0) return byKey < 0;
  return a.name < b.name;
}

std::string UpperKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = UpperAscii(c);
  return key;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Reads every entry of `folder` but "." and "..", in name order, unless the folder is one of
// `visited` (then nothing is read); adds the folder to `visited`. False when the folder cannot
// be opened or read to its end (the entries read before a failure are kept). A link counts as
// a folder when it leads to one.
bool ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                std::set<FolderId>& visited) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return false;
  struct stat info {};
  if (fstat(dirfd(dir.get()), &info) != 0) return false;
  if (!visited.insert({info.st_dev, info.st_ino}).second) return true;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      isFolder = fstatat(dirfd(dir.get()), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back({std::string(name), UpperKey(name), isFolder});
  }
  const bool complete = errno == 0;
  // The places are sorted, and each entry moved once into its place: sorting the entries
  // themselves moved their names again and again.
  std::vector<uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&entries](uint32_t a, uint32_t b) { return NameOrder(entries[a], entries[b]); });
  std::vector<FolderEntry> sorted;
  sorted.reserve(entries.size());
  for (const uint32_t i : order) sorted.push_back(std::move(entries[i]));
  entries.swap(sorted);
  return complete;
}

// One folder of the search in progress: its entries and the next one to visit.
struct SearchFrame {
  std::string folder;  // ends with "/"
  std::vector<FolderEntry> entries;
  size_t next = 0;
  bool entryOpen = false;  // entries[next] has been descended into and awaits its own test
  bool stopped = false;
};

// Enters `folder` as the search does on arrival: lets window messages run, then reads it.
// Nothing is pushed when the folder was searched before; a folder that cannot be read is
// added to `failedFolders` (when given) and searched as far as it could be read.
void EnterFolder(std::vector<SearchFrame>& stack, std::set<FolderId>& visited,
                 const std::string& folder, TCsvReportProgress& progress,
                 TStringList* failedFolders) {
  progress.ProcessEvents();
  SearchFrame frame;
  frame.folder = WithDelimiter(folder);
  if (!ReadFolder(frame.folder, frame.entries, visited) && failedFolders != nullptr) {
    failedFolders->Add(frame.folder);
  }
  if (frame.entries.empty()) return;
  stack.push_back(std::move(frame));
}

}  // namespace

void FindPdfFiles(const std::string& folder, const TFoundPath& found, TStringList* failedFolders) {
  if (folder.empty()) return;
  const std::string prefix = WithDelimiter(folder);
  std::vector<FolderEntry> entries;
  std::set<FolderId> visited;
  if (!ReadFolder(prefix, entries, visited) && failedFolders != nullptr) {
    failedFolders->Add(prefix);
  }
  for (const FolderEntry& entry : entries) {
    if (SameTextAscii(ExtractFileExt(entry.name), ".pdf")) found(prefix + entry.name);
  }
}

void FindPdfFiles(const std::string& folder, TStringList& files, TStringList* failedFolders) {
  FindPdfFiles(folder, [&files](std::string path) { files.Add(std::move(path)); }, failedFolders);
}

void FindFilesRecursive(const std::string& extension, const std::string& folder,
                        const TFoundPath& found, bool& cancel, TCsvReportProgress& progress,
                        TStringList* failedFolders) {
  std::vector<SearchFrame> stack;
  std::set<FolderId> visited;
  if (folder.empty()) {
    progress.ProcessEvents();
    return;
  }
  EnterFolder(stack, visited, folder, progress, failedFolders);
  while (!stack.empty()) {
    SearchFrame& frame = stack.back();
    if (frame.entryOpen) {
      // Back from the entry's subfolder (or it was none): the entry's own test, then the poll.
      const FolderEntry& entry = frame.entries[frame.next];
      if (SameTextAscii(ExtractFileExt(entry.name), extension)) found(frame.folder + entry.name);
      frame.entryOpen = false;
      ++frame.next;
      if (progress.EscapePressed() || cancel) {
        cancel = true;
        frame.stopped = true;
      }
      continue;
    }
    if (frame.stopped || frame.next >= frame.entries.size()) {
      stack.pop_back();
      continue;
    }
    frame.entryOpen = true;
    const FolderEntry& entry = frame.entries[frame.next];
    // A subfolder is searched first, so its files stand where its entry was met.
    if (entry.isFolder) EnterFolder(stack, visited, frame.folder + entry.name, progress, failedFolders);
  }
}

void FindFilesRecursive(const std::string& extension, const std::string& folder, TStringList& files,
                        bool& cancel, TCsvReportProgress& progress, TStringList* failedFolders) {
  FindFilesRecursive(
      extension, folder, [&files](std::string path) { files.Add(std::move(path)); }, cancel,
      progress, failedFolders);
}

std::string WithDelimiter(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace folioscope
