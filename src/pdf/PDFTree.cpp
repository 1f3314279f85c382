#include "pdf/PDFTree.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/Errors.h"
#include "pdf/PDFScanner.h"

namespace folioscope {

using namespace std::string_view_literals;

TTreeWalk::TTreeWalk(TPDFAnalyst& analyst, TTreeKind kind, TTreePairReader onPair,
                     THeldPairsReader heldPairs)
    : analyst_(analyst),
      kind_(kind),
      onPair_(std::move(onPair)),
      heldPairs_(std::move(heldPairs)),
      visited_(static_cast<size_t>(std::max(analyst.ObjectCount(), 0)), false) {}

bool TTreeWalk::ReadNode(TStream& stream, int32_t container) {
  // The kids of this node go on the stack above those waiting already, the first on top, so
  // that each subtree is read whole before the next node waiting.
  const size_t kidsFrom = waiting_.size();
  const std::string_view pairsKey = kind_ == TTreeKind::Name ? "/Names"sv : "/Nums"sv;
  const bool read = ReadDirectEntries(stream, [&](std::string_view key, TStream& s) {
    if (key == "/Kids"sv) {
      return ReadDirectItems(
          s,
          [&](std::string_view, TStream& item) {
            TDirectValue kid;
            if (!ReadDirectValue(item, kid)) return false;
            if (kid.Is(TDirectType::Reference) && kid.Integer <= INT32_MAX) {
              waiting_.push_back(static_cast<int32_t>(kid.Integer));
            }
            return true;
          },
          SIZE_MAX);
    }
    if (key == pairsKey) return ReadPairs(s, container);
    return SkipDirectValue(s);
  });
  std::reverse(waiting_.begin() + static_cast<std::ptrdiff_t>(kidsFrom), waiting_.end());
  return read;
}

namespace {

// The parts of a tree's key: a key that is no array or dictionary (a string or an integer, as
// trees are written) is set into the key's value field by field, as ReadDirectValue would
// give it, so that a hundred thousand keys build no value; one that is a container is left to
// ReadDirectValue.
class TKeyParts final : public TDirectPartsReader {
 public:
  explicit TKeyParts(TDirectValue& key) : key_(key) {}

  bool Container() const { return container_; }
  void Open(bool) override { container_ = true; }
  void Close() override {}
  void Key(std::string_view) override {}
  void Scalar(const TDirectScalar& value) override {
    if (container_) return;
    key_.Type = value.Type;
    key_.Integer = value.Integer;
    key_.Generation = value.Generation;
    key_.Text.assign(value.Text);
    key_.Items.clear();
    key_.Entries.clear();
  }

 private:
  TDirectValue& key_;
  bool container_ = false;
};

// Reads a tree's key into `key` as ReadDirectValue does.
bool ReadKey(TStream& stream, TDirectValue& key) {
  const int64_t start = stream.Position();
  TKeyParts parts(key);
  if (!ReadDirectParts(stream, parts)) return false;
  if (!parts.Container()) return true;
  stream.SetPosition(start);
  return ReadDirectValue(stream, key);
}

}  // namespace

bool TTreeWalk::ReadPairs(TStream& stream, int32_t container) {
  if (heldPairs_) {
    size_t used = 0;
    size_t kept = 0;
    if (heldPairs_(stream.Buffered(), kTreePairLimit - pairs_, used, kept)) {
      stream.Skip(used);
      pairs_ += kept;
      return true;
    }
  }
  bool atKey = true;
  TDirectValue key;
  return ReadDirectItems(
      stream,
      [&](std::string_view, TStream& item) {
        if (atKey) {
          atKey = false;
          return ReadKey(item, key);
        }
        atKey = true;
        // Past the limit the values are still read past, so that the node's other keys (its
        // /Kids) are found; they are handed out no more.
        if (pairs_ >= kTreePairLimit) return SkipDirectValue(item);
        ++pairs_;
        return onPair_(key, item, container);
      },
      SIZE_MAX);
}

void TTreeWalk::AddNode(int32_t n) { waiting_.push_back(n); }

void TTreeWalk::Run() {
  while (!waiting_.empty()) {
    const int32_t n = waiting_.back();
    waiting_.pop_back();
    if (!analyst_.IsObjectInUse(n) || visited_[static_cast<size_t>(n)]) continue;
    visited_[static_cast<size_t>(n)] = true;
    try {
      TObjectReader reader = analyst_.OpenTextObject(n);
      if (!reader) continue;
      SkipObjectHeader(reader.Stream());
      ReadNode(reader.Stream(), n);
    } catch (const Exception&) {
      // A node that cannot be read (an object stream that fails, a file that ends) leads
      // nowhere; the pairs and kids read before the failure stay.
    }
  }
}

bool ReadObjectWith(TPDFAnalyst& analyst, int32_t n, const std::function<bool(TStream&)>& read) {
  try {
    TObjectReader reader = analyst.OpenTextObject(n);
    if (!reader) return false;
    SkipObjectHeader(reader.Stream());
    return read(reader.Stream());
  } catch (const Exception&) {
    return false;
  }
}

bool ReadObjectValue(TPDFAnalyst& analyst, int32_t n, TDirectValue& value) {
  return ReadObjectWith(analyst, n, [&value](TStream& s) { return ReadDirectValue(s, value); });
}

bool ResolveReference(TPDFAnalyst& analyst, TDirectValue& value, int hops) {
  for (; value.Is(TDirectType::Reference); --hops) {
    if (hops == 0 || value.Integer > INT32_MAX) return false;
    TDirectValue target;
    if (!ReadObjectValue(analyst, static_cast<int32_t>(value.Integer), target)) return false;
    value = std::move(target);
  }
  return true;
}

bool ReadDictionaryOrReference(TStream& stream, const std::function<bool(TStream&)>& readDictionary,
                               int32_t& reference) {
  const int64_t start = stream.Position();
  if (readDictionary(stream)) return true;
  stream.SetPosition(start);
  TDirectValue value;
  if (!ReadDirectValue(stream, value) || !value.Is(TDirectType::Reference) ||
      value.Integer > INT32_MAX) {
    return false;
  }
  reference = static_cast<int32_t>(value.Integer);
  return true;
}

}  // namespace folioscope
