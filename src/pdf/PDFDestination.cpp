#include "pdf/PDFDestination.h"

#include <algorithm>

#include "base/Errors.h"
#include "pdf/PDFScanner.h"
#include "pdf/PDFTree.h"

namespace folioscope {

using namespace std::string_view_literals;

namespace {

// A reference to an object that may exist (the table is checked when it is read).
bool AsObjectNumber(const TDirectValue& value, int32_t& number) {
  if (!value.Is(TDirectType::Reference) || value.Integer > INT32_MAX) return false;
  number = static_cast<int32_t>(value.Integer);
  return true;
}

// Of the catalog's keys, the ones that lead to named destinations.
struct TNamePlaces {
  int32_t destsObject = -1;  // /Dests 5 0 R
  int32_t namesObject = -1;  // /Names 6 0 R
};

}  // namespace

std::string DestinationName(const TDirectValue& value, int32_t /*container*/) {
  if (value.Is(TDirectType::Name)) return value.Text.substr(1);
  if (value.Is(TDirectType::String)) return value.Text;
  return std::string();
}

TDestinationResolver::TDestinationResolver(TPDFAnalyst& analyst) : analyst_(analyst) {}

int32_t TDestinationResolver::PageOfItem(const TDirectValue* dest, const TDirectValue* action,
                                         int32_t item) {
  TDirectValue resolved;
  int32_t page = -1;
  if (dest != nullptr) {
    page = PageObjectOf(*dest, item);
  } else if (action != nullptr && ResolveReference(analyst_, resolved = *action)) {
    // A string of an action written by reference belongs to the action's object.
    const int32_t container =
        action->Is(TDirectType::Reference) ? static_cast<int32_t>(action->Integer) : item;
    const TDirectValue* type = resolved.Find("/S");
    const TDirectValue* target = resolved.Find("/D");
    const TDirectValue* name = resolved.Find("/N");
    // /GoTo and two named actions stay in this file; /GoToR, /URI, /JavaScript, /Launch and
    // the rest lead away.
    if (type != nullptr && type->IsName("/GoTo") && target != nullptr) {
      page = PageObjectOf(*target, container);
    } else if (type != nullptr && type->IsName("/Named") && name != nullptr) {
      if (name->IsName("/FirstPage")) return analyst_.PageLeafCount() > 0 ? 1 : 0;
      if (name->IsName("/LastPage")) return analyst_.PageLeafCount();
    }
  }
  return page < 0 ? 0 : analyst_.PageNumber(page);
}

int32_t TDestinationResolver::PageObjectOf(const TDirectValue& destination, int32_t container) {
  if (destination.Is(TDirectType::Name) || destination.Is(TDirectType::String)) {
    return Follow(LookupName(DestinationName(destination, container)));
  }
  return Follow(TargetOf(destination));
}

TDestinationResolver::TTarget TDestinationResolver::TargetOf(const TDirectValue& value) {
  TTarget target;
  const TDirectValue* array = &value;
  // A dictionary stands for the array of its /D (as the values of named destinations are).
  if (value.Is(TDirectType::Dictionary)) {
    array = value.Find("/D");
    if (array == nullptr) return target;
  }
  if (AsObjectNumber(*array, target.number)) {
    target.kind = TTarget::Object;
  } else if (array->Is(TDirectType::Array) && !array->Items.empty() &&
             AsObjectNumber(array->Items.front(), target.number)) {
    // A first item that is a number is a page of another file (/GoToR), not of this one.
    target.kind = TTarget::Page;
  }
  return target;
}

int32_t TDestinationResolver::Follow(TTarget target) {
  // An object read for the rest of a destination may name another one; a few hops are enough
  // for every writer, and a chain of references cannot go round.
  for (int hops = 0; hops < 4 && target.kind == TTarget::Object; ++hops) {
    TDirectValue value;
    if (!ReadObjectValue(analyst_, target.number, value)) return -1;
    target = TargetOf(value);
  }
  return target.kind == TTarget::Page ? target.number : -1;
}

void TDestinationResolver::TNameIndex::Add(std::string_view name, TTarget target) {
  // Offsets are 32-bit: names beyond 4 GiB in all are not kept.
  if (names.size() + name.size() > UINT32_MAX) return;
  entries.push_back({static_cast<uint32_t>(names.size()), static_cast<uint32_t>(name.size()), target});
  names.append(name);
}

void TDestinationResolver::TNameIndex::Sort() {
  auto nameOf = [this](const TEntry& entry) {
    return std::string_view(names).substr(entry.offset, entry.length);
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const TEntry& a, const TEntry& b) { return nameOf(a) < nameOf(b); });
  entries.shrink_to_fit();
}

const TDestinationResolver::TTarget* TDestinationResolver::TNameIndex::Find(
    std::string_view name) const {
  auto nameOf = [this](const TEntry& entry) {
    return std::string_view(names).substr(entry.offset, entry.length);
  };
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), name,
      [&](const TEntry& entry, std::string_view key) { return nameOf(entry) < key; });
  if (found == entries.end() || nameOf(*found) != name) return nullptr;
  return &found->target;
}

TDestinationResolver::TTarget TDestinationResolver::LookupName(std::string_view name) {
  if (!namesRead_) {
    namesRead_ = true;
    MakeNameIndexes();
  }
  // The older /Dests dictionary first, then the name tree: a file that has both is read as a
  // viewer of either age would read it.
  if (const TTarget* found = dests_.Find(name)) return *found;
  if (const TTarget* found = nameTree_.Find(name)) return *found;
  return TTarget();
}

bool TDestinationResolver::ReadDestsDictionary(TStream& stream) {
  // Its keys are names, which no decryption touches.
  return ReadDirectEntries(
      stream,
      [&](std::string_view key, TStream& s) {
        TDirectValue value;
        if (!ReadDirectValue(s, value)) return false;
        if (dests_.entries.size() < kTreePairLimit) dests_.Add(key.substr(1), TargetOf(value));
        return true;
      },
      SIZE_MAX);
}

void TDestinationResolver::MakeNameIndexes() {
  TTreeWalk tree(analyst_, TTreeKind::Name, [this](const TDirectValue& key, TStream& s, int32_t container) {
    TDirectValue value;
    if (!ReadDirectValue(s, value)) return false;
    if (key.Is(TDirectType::String)) nameTree_.Add(DestinationName(key, container), TargetOf(value));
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
