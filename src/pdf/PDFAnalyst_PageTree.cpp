// The reads that follow the cross-reference chain: the document catalog, the page count of the
// root page-tree node, and the first page leaf with its media box. Every walk here is a loop
// with a visited set, so no file can exhaust the stack or make a walk go round for ever.
#include <algorithm>
#include <functional>
#include <utility>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteClass.h"
#include "base/Convert.h"
#include "base/Errors.h"
#include "base/Messages.h"
#include "base/SavedPosition.h"
#include "pdf/PDFAnalyst.h"
#include "pdf/PDFDirectValue.h"
#include "pdf/PDFModernState.h"
#include "pdf/PDFRect.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFValueCache.h"
#include "pdf/PDFXrefLimits.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

int32_t NextTokenAsID(TStream& stream) { return StrToIntDef(ReadToken(stream), -1); }

// The place after `position` in a run of shared kids that no walk has handed out yet: every
// place handed out points past itself, and the links are shortened on the way (path halving),
// so all the walks over one shared array together cost time linear in its length.
uint32_t NextUnmetPlace(std::vector<uint32_t>& link, uint32_t position) {
  while (link[position] != position) {
    link[position] = link[link[position]];
    position = link[position];
  }
  return position;
}

// A version as a number, from the first and the third byte as the header's check reads them:
// "1.4" gives 14, "2.0" gives 20; -1 when the text is shorter or those bytes are not digits.
int32_t VersionNumber(std::string_view text) {
  if (text.size() < 3 || !IsDigit(static_cast<uint8_t>(text[0])) ||
      !IsDigit(static_cast<uint8_t>(text[2]))) {
    return -1;
  }
  return (text[0] - '0') * 10 + (text[2] - '0');
}

// The versions there are: 1.0 to 1.7 and 2.0, each written as digit, ".", digit.
bool IsVersionText(std::string_view text) {
  const int32_t number = VersionNumber(text);
  return text.size() == 3 && text[1] == '.' && ((number >= 10 && number <= 17) || number == 20);
}

// A token's integer value as StrToIntDef(token, -1) gives it, for the object numbers of an
// array of kids: up to nine digits are read here, anything else by StrToIntDef.
int32_t HeldObjectNumber(std::string_view token) {
  if (token.empty() || token.size() > 9) return StrToIntDef(token, -1);
  int32_t value = 0;
  for (const char c : token) {
    if (!IsDigit(c)) return StrToIntDef(token, -1);
    value = value * 10 + (c - '0');
  }
  return value;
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

struct TPDFAnalyst::TKidRun {
  int32_t array = -1;        // an array object named by reference, or -1
  std::vector<int32_t> own;  // the kids written in the node itself (array == -1)
};

TObjectReader TPDFAnalyst::OpenCheckedObject(int32_t n) {
  TObjectReader reader = OpenObject(n);
  if (!reader) throw Exception(MessageText(TMessage::BadObjectID));
  TStream& stream = reader.Stream();
  // The first token must be n written as std::to_string writes it (no sign, no leading zero):
  // looked at where the stream holds it, and read token by token otherwise.
  auto isNumber = [n](std::string_view token) {
    if (token.empty() || token.size() > 10 || (token[0] == '0' && token.size() > 1)) return false;
    int64_t value = 0;
    for (const char c : token) {
      if (!IsDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    return value == n;
  };
  HoldBytes(stream);
  THeldTokens held(stream);
  std::string_view first;
  bool matches = false;
  if (held.Next(first)) {
    matches = isNumber(first);
    stream.Skip(held.Used());
  } else {
    matches = isNumber(ReadToken(stream));
  }
  if (!matches) throw Exception(MessageText(TMessage::BadObjectID));
  return reader;
}

void TPDFAnalyst::ReadCatalog() {
  FCatalogVersion.clear();
  FCatalogVersionIsNewer = false;
  TObjectReader reader = OpenCheckedObject(FRootID);
  TStream& stream = reader.Stream();
  // Every occurrence of a key overwrites the earlier one; only a reference's object number is
  // taken, its generation and "R" are passed over by the scan.
  const auto onName = [&](const std::string& token) {
    if (token == "/StructTreeRoot"sv) {
      FTagged = true;
    } else if (token == "/Outlines"sv) {
      ReadCatalogOutlines(stream);
    } else if (token == "/Pages"sv) {
      FFirstPagesID = NextTokenAsID(stream);
    } else if (token == "/Metadata"sv) {
      FMetadataID = NextTokenAsID(stream);
    } else if (token == "/Version"sv && FModern) {
      ReadCatalogVersion(stream);
    }
    return false;
  };
  ScanObject(stream, {"/StructTreeRoot", "/Outlines", "/Pages", "/Metadata", "/Version"}, onName);
}

namespace {

// Where the dictionary written directly after a key stands (from the key's end to just after
// its ">>"), the stream left there; nullopt, the stream back where it was, for any other value.
std::optional<std::pair<int64_t, int64_t>> DirectDictionaryAt(TStream& stream) {
  const int64_t start = stream.Position();
  std::string token;
  ReadToken(stream, token);
  if (token == "<"sv) {
    ReadToken(stream, token);
    if (token == "<"sv) {
      stream.SetPosition(start);
      if (SkipDirectValue(stream)) return std::make_pair(start, stream.Position());
    }
  }
  stream.SetPosition(start);
  return std::nullopt;
}

}  // namespace

void TPDFAnalyst::ReadCatalogOutlines(TStream& stream) {
  // Modern reading: an outline root written in the catalog itself is read from there (its
  // items are objects of their own), and its keys are not taken for the catalog's.
  FModernState->outlinesInCatalog = FModern && DirectDictionaryAt(stream).has_value();
  if (FModernState->outlinesInCatalog) {
    FOutlinesID = -1;
  } else {
    FOutlinesID = NextTokenAsID(stream);
  }
}

bool TPDFAnalyst::OutlinesInCatalog() const { return FModernState->outlinesInCatalog; }

TObjectReader TPDFAnalyst::OpenCatalogOutlines() {
  if (!OutlinesInCatalog()) return TObjectReader();
  TObjectReader reader = OpenTextObject(FRootID);
  if (!reader) return reader;
  // The catalog is scanned again as it was read, so the same /Outlines decides.
  std::optional<std::pair<int64_t, int64_t>> root;
  ScanObject(reader.Stream(), {"/Outlines"}, [&](const std::string& token) {
    if (token == "/Outlines"sv) root = DirectDictionaryAt(reader.Stream());
    return false;
  });
  if (!root) return TObjectReader();
  return std::move(reader).Narrow(root->first, root->second);
}

void TPDFAnalyst::ReadCatalogVersion(TStream& stream) {
  const int64_t back = stream.Position();
  const std::string value = ReadToken(stream);
  if (value.size() < 2 || value[0] != '/' || !IsVersionText(std::string_view(value).substr(1))) {
    stream.SetPosition(back);
    return;
  }
  // A later /Version in the same catalog decides, as for every other key.
  FCatalogVersion = value.substr(1);
  FCatalogVersionIsNewer = VersionNumber(FCatalogVersion) > VersionNumber(FVersion);
}

void TPDFAnalyst::ReadPageCount() {
  TObjectReader reader = OpenCheckedObject(FFirstPagesID);
  TStream& stream = reader.Stream();
  // A smaller loop than the object scan: strings and stream data are not skipped here.
  std::string token;
  for (;;) {
    PassHeldTokens(stream, [](std::string_view text) {
      return text != "%"sv && text != "/Count"sv && text != "endobj"sv;
    });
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
  // Modern reading: a catalog whose /Pages names a page leaf itself (writers of one-page files
  // have done so) has that one page, though the leaf gives no /Count. A page-tree root that
  // is a node is never its own first page, so no other file's count changes.
  if (FModern && FPageCount == -1 && FFirstPageID != -1 && FFirstPageID == FFirstPagesID) {
    FPageCount = 1;
  }
}

void TPDFAnalyst::WalkPageTree(int32_t n) {
  WalkPageLeaves(n, true, [this](int32_t leaf) {
    FFirstPageID = leaf;
    return true;
  });
}

int32_t TPDFAnalyst::PageNumber(int32_t n) {
  if (!FCache->pageNumbers) MakePageNumbers();
  const auto& numbers = *FCache->pageNumbers;
  size_t& next = FCache->nextPageNumber;
  // Each object stands in the map once at most, so an entry that names it is the one.
  if (next < numbers.size() && numbers[next].first == n) return numbers[next++].second;
  const auto found = std::lower_bound(numbers.begin(), numbers.end(), std::make_pair(n, 0));
  if (found == numbers.end() || found->first != n) return 0;
  next = static_cast<size_t>(found - numbers.begin()) + 1;
  return found->second;
}

int32_t TPDFAnalyst::PageLeafCount() {
  if (!FCache->pageNumbers) MakePageNumbers();
  return static_cast<int32_t>(FCache->pageNumbers->size());
}

void TPDFAnalyst::MakePageNumbers() {
  // Kept as (object, place) pairs sorted by object: eight bytes a page, whatever the number of
  // other objects, and found by a binary search. A walk stopped by a damaged node keeps the
  // places it gave out before.
  std::vector<std::pair<int32_t, int32_t>> numbers;
  if (FStream != nullptr && IsValidID(FFirstPagesID)) {
    // The walk sets the stream at each node before opening it (see WalkPageLeaves); the
    // position and the limit of whoever asked are given back.
    SavedPlace kept(*FStream);
    try {
      WalkPageLeaves(
          FFirstPagesID, false,
          [&numbers](int32_t leaf) {
            if (numbers.size() >= static_cast<size_t>(INT32_MAX)) return true;
            numbers.emplace_back(leaf, static_cast<int32_t>(numbers.size() + 1));
            return false;
          },
          true);
    } catch (const Exception&) {
      // A read error in the page tree: the pages before it keep their places.
    }
  }
  // Most writers number the pages in their order: such a map is sorted already.
  if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
  numbers.shrink_to_fit();
  FCache->pageNumbers = std::move(numbers);
}

void TPDFAnalyst::WalkPageLeaves(int32_t n, bool strict, const std::function<bool(int32_t)>& onLeaf,
                                 bool setAtNodes) {
  // Depth first in document order: the runs of a node's kids wait on a stack, the first run
  // on top, and each run hands out its kids in order, so the first kid is taken next; a node
  // is searched below only after its whole object was scanned. A node met again is not
  // searched again: everything below it was searched already, so skipping it changes no result
  // and stops every loop. Runs that name one shared array object share its places: a place
  // once handed out is passed over by every later run of that array (its kid was searched or
  // skipped then, and would be skipped now), so nodes that share one /Kids array cost its
  // length once, not once per node.
  if (!IsValidID(n)) throw Exception(MessageText(TMessage::BadObjectID));
  struct TPendingRun {
    TKidRun run;
    uint32_t cursor;
  };
  std::vector<bool> visited(static_cast<size_t>(FObjectCount), false);
  std::vector<TPendingRun> pending;
  std::vector<TKidRun> runs;
  std::unordered_map<int32_t, std::vector<uint32_t>> links;  // per shared array: NextUnmetPlace

  // Searches one node; true when the walk ends there.
  auto search = [&](int32_t node) {
    if (!IsObjectInUse(node) || visited[static_cast<size_t>(node)]) return false;
    visited[static_cast<size_t>(node)] = true;
    runs.clear();
    bool leaf = false;
    try {
      if (setAtNodes) SetAtObject(node);
      leaf = ScanPageTreeNode(node, runs);
    } catch (const Exception&) {
      if (strict) throw;
      return false;  // a node that cannot be read leads nowhere; its kids found so far neither
    }
    if (leaf) return onLeaf(node);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      pending.push_back({std::move(*run), 0});
    }
    return false;
  };
  // The next kid of the run on top of the stack; false when the run is used up.
  auto nextKid = [&](TPendingRun& top, int32_t& kid) {
    if (top.run.array == -1) {
      if (top.cursor >= top.run.own.size()) return false;
      kid = top.run.own[top.cursor++];
      return true;
    }
    // A reference to array m gives m's references and, when m held no complete group, m.
    const TCachedArray& array = ResolveArray(top.run.array);
    const auto length = static_cast<uint32_t>(array.references.size() + (array.complete ? 0 : 1));
    std::vector<uint32_t>& link = links[top.run.array];
    if (link.empty()) {
      link.resize(length + 1);
      std::iota(link.begin(), link.end(), 0u);
    }
    const uint32_t place = NextUnmetPlace(link, top.cursor);
    if (place >= length) return false;
    link[place] = place + 1;
    top.cursor = place + 1;
    kid = place < array.references.size() ? StrToIntDef(array.references[place], -1)
                                          : top.run.array;
    return true;
  };

  if (search(n)) return;
  while (!pending.empty()) {
    int32_t kid = -1;
    if (!nextKid(pending.back(), kid)) {
      pending.pop_back();
      continue;
    }
    if (!IsValidID(kid)) {
      if (strict) throw Exception(MessageText(TMessage::BadObjectID));
      continue;
    }
    if (search(kid)) return;
  }
}

void TPDFAnalyst::SetAtObject(int32_t n) {
  // The reader of object n saves this position and comes back to it, so nothing moves in
  // between; and the look at the header of the object after n finds its bytes held.
  if (FTable.Kind(static_cast<size_t>(n)) != TObjectTable::TKind::InFile) return;
  FStream->SetPosition(FTable.Where(static_cast<size_t>(n)));
  HoldBytes(*FStream);
}

namespace {

// Where the held bytes after a page-tree node's number begin with the tokens of most leaves,
// "G obj << /Type /Page" (blanks anywhere between them, at least one between the first three
// words), each ending inside the bytes: the length of those tokens, which make the object
// scan find a leaf; 0 for any other beginning.
size_t HeldLeafStart(std::string_view held) {
  size_t i = 0;
  auto blanks = [&held, &i] {
    const size_t start = i;
    while (i < held.size() && IsBlank(held[i])) ++i;
    return i > start;
  };
  auto word = [&held, &i](std::string_view text) {
    if (held.substr(i, text.size()) != text || i + text.size() >= held.size() ||
        !kTokenDelimiters[static_cast<uint8_t>(held[i + text.size()])]) {
      return false;
    }
    i += text.size();
    return true;
  };
  if (!blanks()) return 0;
  const size_t digits = i;
  while (i < held.size() && IsDigit(held[i])) ++i;
  if (i == digits || i == held.size() || !kTokenDelimiters[static_cast<uint8_t>(held[i])]) return 0;
  if (!blanks() || !word("obj"sv)) return 0;
  blanks();
  if (held.substr(i, 2) != "<<"sv) return 0;
  i += 2;
  blanks();
  if (!word("/Type"sv)) return 0;
  blanks();
  return word("/Page"sv) ? i : 0;
}

}  // namespace

bool TPDFAnalyst::ScanHeldPageTreeNode(TStream& stream, std::vector<TKidRun>& runs, bool& leaf) {
  if (const size_t used = HeldLeafStart(stream.Buffered())) {
    leaf = true;
    stream.Skip(used);
    return true;
  }
  // The tokens the object scan below would meet, taken where the stream holds them: ordinary
  // tokens pass, "/Page" makes a leaf, "endobj" ends the node, and a /Kids array written in
  // the node is read as its reference groups are. Whatever needs more (a comment, a string, a
  // /Length, stream data, kids by reference, bytes the stream does not hold) is left to the
  // scan, from the token where this stopped; what was taken before it stays taken.
  THeldTokens held(stream);
  std::string_view token;
  for (;;) {
    const size_t before = held.Used();
    if (!held.Next(token)) {
      stream.Skip(before);
      return false;
    }
    // Most tokens are told apart by their first byte alone.
    bool scanned = true;
    switch (token[0]) {
      case '%':
      case '(':
        scanned = false;
        break;
      case '/':
        if (token == "/Page"sv) {
          leaf = true;
          stream.Skip(held.Used());
          return true;
        }
        if (token == "/Length"sv) scanned = false;
        if (token == "/Kids"sv) scanned = ReadHeldKids(held, runs);
        break;
      case 's':
        scanned = token != "stream"sv;
        break;
      case 'e':
        if (token == "endobj"sv) {
          stream.Skip(held.Used());
          return true;
        }
        break;
      default:
        break;
    }
    if (!scanned) {
      stream.Skip(before);
      return false;
    }
  }
}

bool TPDFAnalyst::ReadPlainKids(std::string_view held, std::vector<int32_t>& kids, size_t& used) const {
  // Each word of a group must end in a blank (the "R" in any delimiter) inside the held bytes,
  // and the first has at most nine digits, as HeldObjectNumber reads them.
  const size_t n = held.size();
  size_t i = 0;
  auto blanks = [&] {
    while (i < n && IsBlank(held[i])) ++i;
  };
  auto digits = [&](int32_t& value) {
    const size_t start = i;
    value = 0;
    while (i < n && IsDigit(held[i]) && i - start < 9) value = value * 10 + (held[i++] - '0');
    return i > start && i < n && IsBlank(held[i]);
  };
  for (;;) {
    blanks();
    if (i < n && held[i] == ']') {
      used = i + 1;
      return true;
    }
    int32_t kid = 0;
    int32_t generation = 0;
    if (!digits(kid)) return false;
    blanks();
    if (!digits(generation)) return false;
    blanks();
    if (i + 1 >= n || held[i] != 'R' || !kTokenDelimiters[static_cast<uint8_t>(held[i + 1])]) {
      return false;
    }
    ++i;
    if (IsValidID(kid)) kids.push_back(kid);
  }
}

bool TPDFAnalyst::ReadHeldKids(THeldTokens& held, std::vector<TKidRun>& runs) const {
  // The scan goes on after "/Kids" and meets the array's tokens too, as the object scan does;
  // when none of them is one it looks at, it goes on after the array instead.
  THeldTokens look = held;
  bool passed = true;
  auto next = [&](std::string_view& token) {
    if (!look.Next(token)) return false;
    const char first = token[0];
    if (first == '%' || first == '(' || first == '/' || first == 's' || first == 'e') passed = false;
    return true;
  };
  auto endsArray = [](std::string_view text) { return text == "]"sv || text == "endobj"sv; };
  std::string_view token;
  size_t used = 0;
  if (!next(token)) return false;
  if (token != "["sv) return !IsValidIDText(token);  // not an array: kids by reference, or none
  TKidRun run;
  if (ReadPlainKids(look.Rest(), run.own, used)) {
    // The groups and the "]" are tokens the scan passes.
    look.Take(used);
    runs.push_back(std::move(run));
    held = look;
    return true;
  }
  run.own.clear();
  // Only the first token of each group of three (number, generation, "R") is looked at.
  for (;;) {
    if (!next(token)) return false;
    if (endsArray(token)) break;
    if (const int32_t kid = HeldObjectNumber(token); IsValidID(kid)) run.own.push_back(kid);
    if (!next(token)) return false;
    if (endsArray(token)) break;
    if (!next(token)) return false;
    if (endsArray(token)) break;
  }
  runs.push_back(std::move(run));
  if (passed) held = look;
  return true;
}

bool TPDFAnalyst::ScanPageTreeNode(int32_t n, std::vector<TKidRun>& runs) {
  TObjectReader reader = OpenCheckedObject(n);
  TStream& stream = reader.Stream();
  bool leaf = false;
  if (ScanHeldPageTreeNode(stream, runs, leaf)) return leaf;
  std::unordered_set<int32_t> namedArrays;
  ScanObject(stream, {"/Kids", "/Page"}, [&](const std::string& token) {
    if (token == "/Kids"sv) {
      // As ReadReferenceArray reads it, the position kept for the scan: an array written in
      // the node, or a reference to an array object (or to a single kid).
      SavedPosition saved(stream);
      const std::string first = ReadToken(stream);
      if (first == "["sv) {
        TStringList found;
        ReadReferenceGroups(stream, found);
        TKidRun run;
        for (const std::string& text : found) run.own.push_back(StrToIntDef(text, -1));
        runs.push_back(std::move(run));
      } else if (IsValidIDText(first)) {
        const int32_t array = StrToIntDef(first, -1);
        TKidRun run;
        if (IsObjectInUse(array)) {
          // Read now, so that a failure stops the scan where it always did. A second
          // reference to the same array in this node adds no kid that is not already
          // waiting before it, so it is not queued again.
          const TCachedArray& cached = ResolveArray(array);
          if (cached.error) std::rethrow_exception(cached.error);
          if (namedArrays.insert(array).second) {
            run.array = array;
            runs.push_back(std::move(run));
          }
        } else {
          run.own.push_back(array);  // names no bytes: the kid itself, skipped when met
          runs.push_back(std::move(run));
        }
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
    TObjectReader reader = OpenObject(node);
    if (!reader) break;
    TStream* stream = &reader.Stream();
    int32_t parent = -1;
    bool found = false;
    text.clear();
    const auto onName = [&](const std::string& token) {
      if (token == "/Parent"sv) {
        parent = NextTokenAsID(*stream);
      } else if (token == "/MediaBox"sv) {
        found = ReadMediaBoxText(*stream, text);
      }
      return found;
    };
    // Handed over by reference: a std::function holds that without allocating, whatever the
    // lambda captures (every file's first page comes here).
    ScanObject(*stream, {"/Parent", "/MediaBox"}, std::ref(onName));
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
  TObjectReader reader = OpenObject(target);
  if (!reader) return false;
  SkipObjectHeader(reader.Stream());
  ReadThroughBracket(reader.Stream(), text);
  return true;
}

}  // namespace folioscope
