// The reads that follow the cross-reference chain: the document catalog, the page count of the
// root page-tree node, and the first page leaf with its media box. Every walk here is a loop
// with a visited set, so no file can exhaust the stack or make a walk go round for ever.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage932.h"
#include "Convert.h"
#include "Errors.h"
#include "PDFAnalyst.h"
#include "SavedPosition.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

constexpr std::string_view kBadObjectID = "オブジェクトIDが不正です。";

int32_t NextTokenAsID(TStream& stream) { return StrToIntDef(ReadToken(stream), -1); }

// Keeps only the topmost place of each node still waiting to be searched: a lower place of
// the same node would be met only after the node was searched, and then skipped. This keeps
// the stack no larger than the object table, however often the kids name the same nodes.
void DropSupersededNodes(std::vector<int32_t>& pending, const std::vector<bool>& visited) {
  std::vector<bool> kept(visited.size(), false);
  std::vector<int32_t> compact;
  for (auto node = pending.rbegin(); node != pending.rend(); ++node) {
    const auto index = static_cast<size_t>(*node);
    if (visited[index] || kept[index]) continue;
    kept[index] = true;
    compact.push_back(*node);
  }
  std::reverse(compact.begin(), compact.end());
  pending.swap(compact);
}

// Appends bytes up to and including the first "]" (EReadError when the file ends first).
void ReadThroughBracket(TStream& stream, std::string& text) {
  for (;;) {
    const uint8_t b = stream.ReadByteExact();
    text.push_back(static_cast<char>(b));
    if (b == ']') return;
  }
}

}  // namespace

TStream& TPDFAnalyst::GoToCheckedObject(int32_t n) {
  TStream* stream = nullptr;
  int64_t offset = 0;
  if (!LocateObject(n, stream, offset)) throw Exception(Utf8ToCp932(kBadObjectID));
  stream->SetPosition(offset);
  if (ReadToken(*stream) != std::to_string(n)) throw Exception(Utf8ToCp932(kBadObjectID));
  return *stream;
}

void TPDFAnalyst::ReadCatalog() {
  SavedPosition saved(*FStream);
  TStream& stream = GoToCheckedObject(FRootID);
  // Every occurrence of a key overwrites the earlier one; only a reference's object number is
  // taken, its generation and "R" are passed over by the scan.
  ScanObject(stream, [&](const std::string& token) {
    if (token == "/StructTreeRoot"sv) {
      FTagged = true;
    } else if (token == "/Outlines"sv) {
      FOutlinesID = NextTokenAsID(stream);
    } else if (token == "/Pages"sv) {
      FFirstPagesID = NextTokenAsID(stream);
    } else if (token == "/Metadata"sv) {
      FMetadataID = NextTokenAsID(stream);
    }
    return false;
  });
}

void TPDFAnalyst::ReadPageCount() {
  SavedPosition saved(*FStream);
  TStream& stream = GoToCheckedObject(FFirstPagesID);
  // A smaller loop than the object scan: strings and stream data are not skipped here.
  std::string token;
  for (;;) {
    ReadToken(stream, token);
    if (token == "%"sv) {
      SkipLine(stream);
    } else if (token == "/Count"sv) {
      FPageCount = ReadIntegerValue(stream);
    } else if (token == "endobj"sv) {
      return;
    }
  }
}

void TPDFAnalyst::ReadFirstPage() {
  FFirstPageID = -1;
  WalkPageTree(FFirstPagesID);
  if (FFirstPageID != -1) ParseRect(FindMediaBox(FFirstPageID), FMediaBox);
}

void TPDFAnalyst::WalkPageTree(int32_t n) {
  // Depth first in document order: a node's kids wait on the stack in reverse order, so the
  // first kid is taken next, and a node is searched below only after its whole object was
  // scanned. A node met again is not searched again: everything below it was searched already
  // without finding a leaf, so skipping it changes no result and stops every loop.
  const size_t count = static_cast<size_t>(FObjectCount);
  std::vector<int32_t> pending{n};
  std::vector<bool> visited(count, false);
  std::vector<bool> inKids(count, false);
  std::vector<int32_t> kids;
  while (!pending.empty()) {
    const int32_t node = pending.back();
    pending.pop_back();
    if (!IsValidID(node)) throw Exception(Utf8ToCp932(kBadObjectID));
    if (!IsObjectInUse(node) || visited[static_cast<size_t>(node)]) continue;
    visited[static_cast<size_t>(node)] = true;
    kids.clear();
    if (ScanPageTreeNode(node, kids, inKids)) {
      FFirstPageID = node;
      return;
    }
    for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid) {
      inKids[static_cast<size_t>(*kid)] = false;
      if (!visited[static_cast<size_t>(*kid)]) pending.push_back(*kid);
    }
    if (pending.size() > 2 * count) DropSupersededNodes(pending, visited);
  }
}

bool TPDFAnalyst::ScanPageTreeNode(int32_t n, std::vector<int32_t>& kids,
                                   std::vector<bool>& inKids) {
  TStream& stream = GoToCheckedObject(n);
  bool leaf = false;
  TStringList found;
  ScanObject(stream, [&](const std::string& token) {
    if (token == "/Kids"sv) {
      // A kid named twice is searched at its first place only; the second would be skipped.
      found.Clear();
      ReadReferenceArray(stream, found);
      for (const std::string& text : found) {
        const int32_t kid = StrToIntDef(text, -1);
        if (!IsValidID(kid)) throw Exception(Utf8ToCp932(kBadObjectID));
        if (inKids[static_cast<size_t>(kid)]) continue;
        inKids[static_cast<size_t>(kid)] = true;
        kids.push_back(kid);
      }
    } else if (token == "/Page"sv) {
      leaf = true;  // exactly "/Page": "/Pages" is another token
    }
    return leaf;
  });
  return leaf;
}

std::string TPDFAnalyst::FindMediaBox(int32_t n) {
  if (!IsValidID(n)) return std::string();
  SavedPosition saved(*FStream);
  // The box is inherited from the nearest ancestor that has one; the /Parent chain is followed
  // in a loop that stops at an object met before.
  std::vector<bool> visited(static_cast<size_t>(FObjectCount), false);
  std::string text;
  for (int32_t node = n; IsValidID(node) && !visited[static_cast<size_t>(node)];) {
    visited[static_cast<size_t>(node)] = true;
    TStream* stream = nullptr;
    int64_t offset = 0;
    if (!LocateObject(node, stream, offset)) break;
    stream->SetPosition(offset);
    int32_t parent = -1;
    bool found = false;
    text.clear();
    ScanObject(*stream, [&](const std::string& token) {
      if (token == "/Parent"sv) {
        parent = NextTokenAsID(*stream);
      } else if (token == "/MediaBox"sv) {
        found = ReadMediaBoxText(*stream, text);
      }
      return found;
    });
    if (found) return text;
    node = parent;
  }
  return std::string();
}

bool TPDFAnalyst::ReadMediaBoxText(TStream& stream, std::string& text) {
  // A value of the shape "5 0 R" names the object that holds the array; anything else is the
  // array itself, taken byte by byte as the file has it.
  const int64_t start = stream.Position();
  bool reference = false;
  int32_t target = -1;
  try {
    const std::string first = ReadToken(stream);
    const std::string second = ReadToken(stream);
    reference = StrToIntDef(second, -1) != -1 && ReadToken(stream) == "R"sv;
    target = StrToIntDef(first, -1);
  } catch (const EReadError&) {
    reference = false;
  }
  stream.SetPosition(start);
  if (!reference) {
    ReadThroughBracket(stream, text);
    return true;
  }
  TStream* objectStream = nullptr;
  int64_t offset = 0;
  if (!LocateObject(target, objectStream, offset)) return false;
  SavedPosition saved(*objectStream);
  objectStream->SetPosition(offset);
  SkipObjectHeader(*objectStream);
  ReadThroughBracket(*objectStream, text);
  return true;
}

}  // namespace folioscope
