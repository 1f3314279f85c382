#include "pdf/PDFDestination.h"

#include <algorithm>
#include <optional>

#include "base/Errors.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFTree.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

// A reference to an object that may exist (the table is checked when it is read).
bool AsObjectNumber(const TDirectScalar& value, int32_t& number) {
  if (value.Type != TDirectType::Reference || value.Integer > INT32_MAX) return false;
  number = static_cast<int32_t>(value.Integer);
  return true;
}

// Of the catalog's keys, the ones that lead to named destinations.
struct TNamePlaces {
  int32_t destsObject = -1;  // /Dests 5 0 R
  int32_t namesObject = -1;  // /Names 6 0 R
};

// Follows the parts of one destination value for what it says: the value itself when it is a
// reference, a name or a string; the first item of an array; the last /D of a dictionary,
// itself a reference, or an array whose first item says it (a dictionary stands for its /D, as
// the values of named destinations do). Every other part only passes.
class TTargetParts final : public TDirectPartsReader {
 public:
  explicit TTargetParts(TDestinationValue& value) : value_(value) { value_ = TDestinationValue(); }

  void Open(bool dictionary) override {
    Part(dictionary ? TPart::Dictionary : TPart::Array, nullptr);
    ++depth_;
  }
  void Close() override { --depth_; }
  void Key(std::string_view name) override {
    if (depth_ == 1) atD_ = name == "/D"sv;
  }
  void Scalar(const TDirectScalar& value) override { Part(TPart::Scalar, &value); }

 private:
  enum class TPart { Scalar, Array, Dictionary };

  void Part(TPart part, const TDirectScalar* scalar) {
    TDestinationTarget& target = value_.target;
    if (depth_ == 0) {
      if (part == TPart::Array) firstAt_ = 1;
      if (part != TPart::Scalar) return;
      if (AsObjectNumber(*scalar, target.number)) {
        target.kind = TDestinationTarget::Object;
      } else if (scalar->Type == TDirectType::Name) {
        value_.named = true;
        value_.name.assign(scalar->Text.substr(1));
      } else if (scalar->Type == TDirectType::String) {
        value_.named = true;
        value_.name.assign(scalar->Text);
      }
    } else if (depth_ == firstAt_) {
      // The first item of the array that counts. A first item that is a number is a page of
      // another file (/GoToR), not of this one.
      firstAt_ = 0;
      if (part == TPart::Scalar && AsObjectNumber(*scalar, target.number)) {
        target.kind = TDestinationTarget::Page;
      }
    } else if (depth_ == 1 && atD_) {
      // A dictionary's /D: the last one counts, whatever the earlier ones said.
      atD_ = false;
      target = TDestinationTarget();
      if (part == TPart::Array) firstAt_ = 2;
      if (part == TPart::Scalar && AsObjectNumber(*scalar, target.number)) {
        target.kind = TDestinationTarget::Object;
      }
    }
  }

  TDestinationValue& value_;
  int depth_ = 0;
  int firstAt_ = 0;   // the depth of the array item that says the page; 0 when none is awaited
  bool atD_ = false;  // the next value of the dictionary is its /D
};

// Follows the parts of one action value: a reference to its object, or a dictionary whose last
// /S, /N and /D are kept (the /D's parts go to a TTargetParts of their own).
class TActionParts final : public TDirectPartsReader {
 public:
  explicit TActionParts(TActionValue& action) : action_(action) { action_ = TActionValue(); }

  void Open(bool dictionary) override {
    if (depth_ == 1) StartValue();
    if (destination_) destination_->Open(dictionary);
    ++depth_;
  }
  void Close() override {
    --depth_;
    if (!destination_) return;
    destination_->Close();
    if (depth_ == 1) destination_.reset();
  }
  void Key(std::string_view name) override {
    if (depth_ == 1) {
      key_ = name == "/S"sv ? TKey::S : name == "/N"sv ? TKey::N : name == "/D"sv ? TKey::D : TKey::Other;
    } else if (destination_) {
      destination_->Key(name);
    }
  }
  void Scalar(const TDirectScalar& value) override {
    if (depth_ == 0) {
      action_.isReference = value.Type == TDirectType::Reference;
      action_.reference = value.Integer;
      return;
    }
    if (depth_ == 1) {
      StartValue();
      if (value.Type == TDirectType::Name && key_ == TKey::S) action_.type.assign(value.Text);
      if (value.Type == TDirectType::Name && key_ == TKey::N) action_.named.assign(value.Text);
    }
    if (!destination_) return;
    destination_->Scalar(value);
    if (depth_ == 1) destination_.reset();
  }

 private:
  enum class TKey { Other, S, N, D };

  // A value of the dictionary begins: the last one of a key counts, so what an earlier one
  // gave is forgotten (a value that is no name gives no name).
  void StartValue() {
    if (key_ == TKey::S) action_.type.clear();
    if (key_ == TKey::N) action_.named.clear();
    if (key_ == TKey::D) {
      action_.hasDestination = true;
      destination_.emplace(action_.destination);
    }
  }

  TActionValue& action_;
  int depth_ = 0;
  TKey key_ = TKey::Other;
  std::optional<TTargetParts> destination_;  // while the parts of a /D value are read
};

}  // namespace

bool ReadDestinationValue(TStream& stream, TDestinationValue& value) {
  TTargetParts parts(value);
  return ReadDirectParts(stream, parts);
}

bool ReadActionValue(TStream& stream, TActionValue& action) {
  TActionParts parts(action);
  return ReadDirectParts(stream, parts);
}

std::string_view DestinationName(const TDirectValue& key) {
  return key.Is(TDirectType::String) ? std::string_view(key.Text) : std::string_view();
}

TDestinationResolver::TDestinationResolver(TPDFAnalyst& analyst) : analyst_(analyst) {}

int32_t TDestinationResolver::PageOfItem(const TDestinationValue* dest, const TActionValue* action) {
  int32_t page = -1;
  if (dest != nullptr) {
    page = PageObjectOf(*dest);
  } else if (action != nullptr) {
    // An action written in the item is taken as it is; one written by reference is read.
    TActionValue read;
    const TActionValue* resolved = action;
    if (action->isReference) {
      read.isReference = true;
      read.reference = action->reference;
      resolved = ResolveAction(read) ? &read : nullptr;
    }
    if (resolved != nullptr) {
      // /GoTo and two named actions stay in this file; /GoToR, /URI, /JavaScript, /Launch and
      // the rest lead away.
      if (resolved->type == "/GoTo"sv && resolved->hasDestination) {
        page = PageObjectOf(resolved->destination);
      } else if (resolved->type == "/Named"sv) {
        if (resolved->named == "/FirstPage"sv) return analyst_.PageLeafCount() > 0 ? 1 : 0;
        if (resolved->named == "/LastPage"sv) return analyst_.PageLeafCount();
      }
    }
  }
  return page < 0 ? 0 : analyst_.PageNumber(page);
}

bool TDestinationResolver::ResolveAction(TActionValue& action) {
  for (int hops = 4; action.isReference; --hops) {
    if (hops == 0 || action.reference > INT32_MAX) return false;
    const auto n = static_cast<int32_t>(action.reference);
    if (!ReadObjectWith(analyst_, n, [&action](TStream& s) { return ReadActionValue(s, action); })) {
      return false;
    }
  }
  return true;
}

int32_t TDestinationResolver::PageObjectOf(const TDestinationValue& destination) {
  return Follow(destination.named ? LookupName(destination.name) : destination.target);
}

int32_t TDestinationResolver::Follow(TDestinationTarget target) {
  // An object read for the rest of a destination may name another one; a few hops are enough
  // for every writer, and a chain of references cannot go round. A name found there names
  // nothing more.
  for (int hops = 0; hops < 4 && target.kind == TDestinationTarget::Object; ++hops) {
    TDestinationValue value;
    if (!ReadObjectWith(analyst_, target.number,
                        [&value](TStream& s) { return ReadDestinationValue(s, value); })) {
      return -1;
    }
    target = value.target;
  }
  return target.kind == TDestinationTarget::Page ? target.number : -1;
}

void TDestinationResolver::TNameIndex::Add(std::string_view name, TDestinationTarget target) {
  // Offsets are 32-bit: names beyond 4 GiB in all are not kept.
  if (names.size() + name.size() > UINT32_MAX) return;
  entries.push_back({static_cast<uint32_t>(names.size()), static_cast<uint32_t>(name.size()), target});
  names.append(name);
}

void TDestinationResolver::TNameIndex::Sort() {
  auto nameOf = [this](const TEntry& entry) {
    return std::string_view(names).substr(entry.offset, entry.length);
  };
  const auto before = [&](const TEntry& a, const TEntry& b) { return nameOf(a) < nameOf(b); };
  // A name tree is written in the order of its keys: one pass tells, and then nothing moves.
  if (!std::is_sorted(entries.begin(), entries.end(), before)) {
    std::stable_sort(entries.begin(), entries.end(), before);
  }
  entries.shrink_to_fit();
}

const TDestinationTarget* TDestinationResolver::TNameIndex::Find(std::string_view name) {
  auto nameOf = [this](const TEntry& entry) {
    return std::string_view(names).substr(entry.offset, entry.length);
  };
  // The entry at `next` is the first of its name when the one before it is smaller: what the
  // search below would find.
  if (next < entries.size() && nameOf(entries[next]) == name &&
      (next == 0 || nameOf(entries[next - 1]) < name)) {
    return &entries[next++].target;
  }
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), name,
      [&](const TEntry& entry, std::string_view key) { return nameOf(entry) < key; });
  if (found == entries.end() || nameOf(*found) != name) return nullptr;
  next = static_cast<size_t>(found - entries.begin()) + 1;
  return &found->target;
}

TDestinationTarget TDestinationResolver::LookupName(std::string_view name) {
  if (!namesRead_) {
    namesRead_ = true;
    MakeNameIndexes();
  }
  // The older /Dests dictionary first, then the name tree: a file that has both is read as a
  // viewer of either age would read it.
  if (const TDestinationTarget* found = dests_.Find(name)) return *found;
  if (const TDestinationTarget* found = nameTree_.Find(name)) return *found;
  return TDestinationTarget();
}

bool TDestinationResolver::ReadDestsDictionary(TStream& stream) {
  // Its keys are names, which no decryption touches.
  return ReadDirectEntries(
      stream,
      [&](std::string_view key, TStream& s) {
        TDestinationValue value;
        if (!ReadDestinationValue(s, value)) return false;
        if (dests_.entries.size() < kTreePairLimit) dests_.Add(key.substr(1), value.target);
        return true;
      },
      SIZE_MAX);
}

void TDestinationResolver::MakeNameIndexes() {
  TTreeWalk tree(analyst_, TTreeKind::Name, [this](const TDirectValue& key, TStream& s, int32_t) {
    TDestinationValue value;
    if (!ReadDestinationValue(s, value)) return false;
    if (key.Is(TDirectType::String)) nameTree_.Add(DestinationName(key), value.target);
    return true;
  });
  // /Names /Dests: the root of the tree, in place or by reference.
  auto readNames = [&](TStream& stream, int32_t container) {
    return ReadDirectEntries(stream, [&](std::string_view key, TStream& s) {
      if (key != "/Dests"sv) return SkipDirectValue(s);
      int32_t root = -1;
      const bool read = ReadDictionaryOrReference(
          s, [&](TStream& node) { return tree.ReadNode(node, container); }, root);
      if (root != -1) tree.AddNode(root);
      return read;
    });
  };
  TNamePlaces places;
  const int32_t catalog = analyst_.RootID();
  try {
    if (TObjectReader reader = analyst_.OpenTextObject(catalog)) {
      SkipObjectHeader(reader.Stream());
      ReadDirectEntries(reader.Stream(), [&](std::string_view key, TStream& s) {
        if (key == "/Dests"sv) {
          return ReadDictionaryOrReference(
              s, [&](TStream& d) { return ReadDestsDictionary(d); },
              places.destsObject);
        }
        if (key == "/Names"sv) {
          return ReadDictionaryOrReference(
              s, [&](TStream& d) { return readNames(d, catalog); }, places.namesObject);
        }
        return SkipDirectValue(s);
      });
    }
    if (places.destsObject != -1) {
      if (TObjectReader reader = analyst_.OpenTextObject(places.destsObject)) {
        SkipObjectHeader(reader.Stream());
        ReadDestsDictionary(reader.Stream());
      }
    }
    if (places.namesObject != -1) {
      if (TObjectReader reader = analyst_.OpenTextObject(places.namesObject)) {
        SkipObjectHeader(reader.Stream());
        readNames(reader.Stream(), places.namesObject);
      }
    }
  } catch (const Exception&) {
    // A catalog or names dictionary that cannot be read names nothing more.
  }
  tree.Run();
  dests_.Sort();
  nameTree_.Sort();
}

}  // namespace folioscope
