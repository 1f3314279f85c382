#include "pdf/PDFDestination.h"

#include <algorithm>
#include <optional>
#include <vector>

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
  void Close() override {
    --depth_;
    // An array that closes before its first item (an empty /D) names no page: the first item
    // of a later array is not its.
    if (depth_ < firstAt_) firstAt_ = 0;
  }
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

// Destination and action values read where they stand whole in the bytes the stream holds, in
// one pass over their tokens with no parts handed on: what TTargetParts and TActionParts make
// of them, for the shapes writers use (a reference, a name, a string, an array of plain
// values, a dictionary of such values). Anything else (a nested dictionary, an array inside
// an array, a token the held bytes cannot tell, an empty /D array, whose parts reach the
// parts readers otherwise) gives false before anything is kept, and ReadDirectParts reads
// the value.
class THeldTargets {
 public:
  using TKind = THeldDirectTokens::TKind;

  explicit THeldTargets(std::string_view held) : tokens_(held) {}

  // The entries of a dictionary whose "<<" was read, each handed to `onEntry` with its key and
  // the first token of its value (the handler reads or passes over the rest); true at ">>".
  // False when the bytes hold no such entries (a key that is no name, a token the held bytes
  // cannot tell) or a handler says so.
  template <class TOnEntry>
  bool Entries(TOnEntry&& onEntry) {
    for (;;) {
      TKind kind;
      TDirectScalar key;
      if (!Next(kind, key)) return false;
      if (kind == TKind::DictClose) return true;
      if (kind != TKind::Scalar || key.Type != TDirectType::Name) return false;
      TDirectScalar item;
      if (!Next(kind, item) || !onEntry(key, kind, item)) return false;
    }
  }

  // The value whose first token is `kind` and `first` (the whole value when it is a scalar).
  bool Destination(TKind kind, const TDirectScalar& first, TDestinationValue& value) {
    // What an earlier value left is forgotten field by field, the name's buffer kept.
    value.target = TDestinationTarget();
    value.named = false;
    value.name.clear();
    TDestinationTarget& target = value.target;
    switch (kind) {
      case TKind::Scalar:
        if (AsObjectNumber(first, target.number)) {
          target.kind = TDestinationTarget::Object;
        } else if (first.Type == TDirectType::Name) {
          value.named = true;
          value.name.assign(first.Text.substr(1));
        } else if (first.Type == TDirectType::String) {
          value.named = true;
          value.name.assign(first.Text);
        }
        return true;
      case TKind::ArrayOpen:
        return PageArray(target, true);
      case TKind::DictOpen:
        // The last /D counts: a reference names an object, an array its page.
        return Entries([&](const TDirectScalar& key, TKind itemKind, const TDirectScalar& item) {
          if (key.Text != "/D"sv) return PassValue(itemKind);
          target = TDestinationTarget();
          if (itemKind == TKind::Scalar) {
            if (AsObjectNumber(item, target.number)) target.kind = TDestinationTarget::Object;
            return true;
          }
          return itemKind == TKind::ArrayOpen && PageArray(target, false);
        });
      default:
        return false;
    }
  }
  bool Destination(TDestinationValue& value) {
    TKind kind;
    TDirectScalar first;
    return Next(kind, first) && Destination(kind, first, value);
  }

  bool Action(TActionValue& action) {
    action.isReference = false;
    action.reference = -1;
    action.type.clear();
    action.named.clear();
    action.hasDestination = false;
    action.destination.target = TDestinationTarget();
    action.destination.named = false;
    action.destination.name.clear();
    TKind kind;
    TDirectScalar first;
    if (!Next(kind, first)) return false;
    if (kind == TKind::Scalar) {
      action.isReference = first.Type == TDirectType::Reference;
      action.reference = first.Integer;
      return true;
    }
    if (kind == TKind::ArrayOpen) return PassValue(kind);
    if (kind != TKind::DictOpen) return false;
    // The last /S, /N and /D count; a value of /S or /N that is no name gives no name.
    return Entries([&](const TDirectScalar& key, TKind itemKind, const TDirectScalar& item) {
      if (key.Text == "/D"sv) {
        action.hasDestination = true;
        return Destination(itemKind, item, action.destination);
      }
      const bool isName = itemKind == TKind::Scalar && item.Type == TDirectType::Name;
      if (key.Text == "/S"sv) {
        action.type.assign(isName ? item.Text : std::string_view());
      } else if (key.Text == "/N"sv) {
        action.named.assign(isName ? item.Text : std::string_view());
      }
      return PassValue(itemKind);
    });
  }

  // A name-tree leaf's array of pairs, each a string key and a destination value, appended
  // to `pairs` (the keys point into the held bytes); at most kMaxHeldPairs of them, so that a
  // long leaf costs no large buffer. A key of another kind, a key without a value and every
  // value Destination does not read give false.
  struct TPair {
    std::string_view key;
    TDestinationTarget target;
  };
  static constexpr size_t kMaxHeldPairs = 4096;
  bool NamePairs(std::vector<TPair>& pairs) {
    TKind kind;
    TDirectScalar key;
    if (!Next(kind, key) || kind != TKind::ArrayOpen) return false;
    TDestinationValue value;
    for (;;) {
      StartValue();
      if (!Next(kind, key)) return false;
      if (kind == TKind::ArrayClose) return true;
      if (kind != TKind::Scalar || key.Type != TDirectType::String) return false;
      TDirectScalar first;
      if (pairs.size() == kMaxHeldPairs || !Next(kind, first) ||
          !Destination(kind, first, value)) {
        return false;
      }
      pairs.push_back({key.Text, value.target});
    }
  }

  // The next token, at most kMaxTokens of them in one value (far fewer than the value limit of
  // ReadDirectParts, so that what is read here never reaches it).
  [[gnu::always_inline]] bool Next(TKind& kind, TDirectScalar& scalar) {
    return ++count_ <= kMaxTokens && tokens_.Next(kind, scalar);
  }
  size_t Used() const { return tokens_.Used(); }
  void StartValue() { count_ = 0; }

 private:
  static constexpr size_t kMaxTokens = 256;

  // After an array's "[": its first item says the page when it is a reference; the rest are
  // plain values. An empty one says nothing; inside a dictionary its parts would reach the
  // parts reader otherwise, so it is left to that reader.
  bool PageArray(TDestinationTarget& target, bool emptyAllowed) {
    TKind kind;
    TDirectScalar item;
    if (!Next(kind, item)) return false;
    if (kind == TKind::ArrayClose) return emptyAllowed;
    if (kind != TKind::Scalar) return false;
    if (AsObjectNumber(item, target.number)) target.kind = TDestinationTarget::Page;
    return PassValue(TKind::ArrayOpen);
  }

  // Passes over the rest of a value whose first token was `kind`: nothing more for a scalar,
  // the plain items of an array up to its "]" (a reference among them is left to the token
  // reading).
  bool PassValue(TKind kind) {
    if (kind == TKind::Scalar) return true;
    if (kind != TKind::ArrayOpen) return false;
    TDirectScalar item;
    for (;;) {
      if (++count_ > kMaxTokens || !tokens_.NextPassing(kind, item)) return false;
      if (kind == TKind::ArrayClose) return true;
      if (kind != TKind::Scalar) return false;
    }
  }

  THeldDirectTokens tokens_;
  size_t count_ = 0;
};

// The length of object n's header ("N G obj") in its kept bytes, up to its value's first
// token, as SkipObjectHeader takes it; 0 when the bytes cannot tell it or a comment follows.
size_t KeptHeaderLength(std::string_view bytes) {
  THeldTokens tokens(bytes);
  std::string_view fourth;
  if (!tokens.Next(fourth) || !tokens.Next(fourth) || !tokens.Next(fourth) || !tokens.Next(fourth) ||
      fourth == "%"sv) {
    return 0;
  }
  return tokens.Used() - fourth.size();
}

}  // namespace

bool ReadDestinationValue(TStream& stream, TDestinationValue& value) {
  if (THeldTargets held(stream.Buffered()); held.Destination(value)) {
    stream.Skip(held.Used());
    return true;
  }
  TTargetParts parts(value);
  return ReadDirectParts(stream, parts);
}

bool ReadActionValue(TStream& stream, TActionValue& action) {
  if (THeldTargets held(stream.Buffered()); held.Action(action)) {
    stream.Skip(held.Used());
    return true;
  }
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
    // Read from the bytes kept already when the value stands whole there; the object is
    // opened otherwise.
    const std::string_view kept = analyst_.KeptObjectBytes(n);
    if (const size_t header = KeptHeaderLength(kept); header != 0) {
      if (THeldTargets held(kept.substr(header)); held.Action(action)) continue;
    }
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
    const std::string_view kept = analyst_.KeptObjectBytes(target.number);
    if (const size_t header = KeptHeaderLength(kept); header != 0) {
      if (THeldTargets held(kept.substr(header)); held.Destination(value)) {
        target = value.target;
        continue;
      }
    }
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
  // Leaves whose pairs stand whole in the held bytes are read there at once; the rest pair by
  // pair.
  std::vector<THeldTargets::TPair> held;
  auto readHeld = [&](std::string_view bytes, size_t allowed, size_t& used, size_t& kept) {
    held.clear();
    THeldTargets targets(bytes);
    if (!targets.NamePairs(held)) return false;
    kept = std::min(allowed, held.size());
    for (size_t i = 0; i < kept; ++i) nameTree_.Add(held[i].key, held[i].target);
    used = targets.Used();
    return true;
  };
  TTreeWalk tree(
      analyst_, TTreeKind::Name,
      [this](const TDirectValue& key, TStream& s, int32_t) {
        TDestinationValue value;
        if (!ReadDestinationValue(s, value)) return false;
        if (key.Is(TDirectType::String)) nameTree_.Add(DestinationName(key), value.target);
        return true;
      },
      readHeld);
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
