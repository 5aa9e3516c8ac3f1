/*
 * Gathers the records of a Go file's top-level declarations during the parse and gives them their
 * final form afterwards. Each declaration handed over becomes small entries: an entry points to an
 * extent, the extent to a run of items, and each item to a stretch of one text buffer, while a
 * variable needs the entry alone. After a parse without errors, either appendRecords or
 * encodeRecords looks up the documentation, makes a view of each entry and then frees them all, so
 * only the first of these calls gets the records.
 */
#include "extract/decl_walk.h"

#include <algorithm>
#include <string_view>

#include "extract/type_render.h"

namespace declsift::extract {

namespace {

// Indexed by the value of Kind, so the order must follow the enum's: Kind::Method is 1 and gives
// "method".
constexpr std::string_view kKindNames[] = {"func", "method", "struct", "interface", "type", "var"};

using source::kNoPosition;
using source::Offset;

std::string_view nameOf(const syntax::Identifier* identifier) {
  return identifier != nullptr ? identifier->name : std::string_view{};
}

Offset positionOf(const syntax::Identifier* identifier) {
  return identifier != nullptr ? identifier->pos : kNoPosition;
}

}  // namespace

// A declaration of any other node type leaves no record.
void DeclarationWalk::declaration(const syntax::Decl& decl) {
  if (const auto* function = syntax::as<syntax::FuncDecl>(&decl)) {
    functionDeclaration(*function);
  } else if (const auto* general = syntax::as<syntax::GenDecl>(&decl)) {
    generalDeclaration(*general);
  }
}

// Each is swapped with an empty one: assigning `{}` would keep the
// vector's and the string's capacity.
void DeclarationWalk::release() {
  std::deque<Entry>().swap(entries_);
  std::deque<Extent>().swap(extents_);
  std::vector<TextRange>().swap(items_);
  std::string().swap(texts_);
}

// The extent's index is the size of extents_ before the push, so the entry has to be built first.
// Variables do not come through here: for a variable, a struct and a function in that order, the
// struct gets extent 0 and the function extent 1.
void DeclarationWalk::addEntry(std::string_view name, std::int64_t anchorLine,
                               const Extent& extent) {
  entries_.push_back({name, anchorLine, static_cast<std::uint32_t>(extents_.size()), kNoGroup});
  extents_.push_back(extent);
}

// kVariable is a marker and no index, so it has to be tested before extents_ is read.
DeclarationWalk::Extent DeclarationWalk::extentOf(const Entry& entry) const {
  if (entry.extent == kVariable) return {entry.anchorLine, entry.anchorLine, 0, 0, Kind::Var};
  return extents_[entry.extent];
}

// Gives back offsets and not a view, since texts_ may move its bytes whenever it grows.
DeclarationWalk::TextRange DeclarationWalk::addText(std::string_view text) {
  TextRange range{texts_.size(), text.size()};
  texts_ += text;
  return range;
}

void DeclarationWalk::functionDeclaration(const syntax::FuncDecl& function) {
  Offset funcPos = function.type != nullptr ? function.type->funcPos : kNoPosition;
  // The line of `func` is both the record's start and the line that its documentation is looked up
  // from.
  const std::int64_t line = table_.reportedLine(funcPos, hints_.anchor);
  Extent extent{line, table_.reportedLine(syntax::endOf(&function), hints_.end), nextTextIndex(), 0,
                Kind::Func};
  // Only the first receiver field counts. If there is none, or its type renders to an empty text,
  // the record stays a plain function. A Method therefore has exactly one text, which view and
  // estimatedSize rely on.
  if (function.receiver != nullptr && !function.receiver->fields.empty()) {
    const syntax::Field* first = function.receiver->fields.front();
    std::string receiver = astTypeToString(first != nullptr ? first->type : nullptr);
    if (!receiver.empty()) {
      extent.kind = Kind::Method;
      items_.push_back(addText(receiver));
      extent.textCount = 1;
    }
  }
  addEntry(nameOf(function.name), line, extent);
}

// Adds one item per name, so `Size, Count int "unit"` gives `Size "unit"` and `Count "unit"`. A
// field without names is an embedded one and gives the text of its type.
void DeclarationWalk::addStructFields(const syntax::StructType& structure) {
  if (structure.fields == nullptr) return;
  for (const syntax::Field* field : structure.fields->fields) {
    if (field == nullptr) continue;
    if (field->names.empty()) {
      items_.push_back(addText(astTypeToString(field->type)));
      continue;
    }
    for (const syntax::Identifier* name : field->names) {
      if (name == nullptr) continue;
      TextRange item = addText(name->name);
      // The tag goes into texts_ right behind the name just added, so the item only has to grow:
      // `Size` with the tag `"unit"` goes from 4 bytes to 4 + 1 + 6 = 11. Nothing else may be
      // added to texts_ in between.
      if (field->tag != nullptr) {
        texts_ += ' ';
        std::size_t tagStart = texts_.size();
        texts_ += field->tag->text;
        // A raw string literal loses its carriage returns, as Go's scanner
        // drops them; an interpreted literal is kept as written.
        if (texts_.size() > tagStart && texts_[tagStart] == '`') {
          texts_.erase(std::remove(texts_.begin() + static_cast<std::ptrdiff_t>(tagStart),
                                   texts_.end(), '\r'),
                       texts_.end());
        }
        // Measured after the erase, since dropped carriage returns shorten the item.
        item.size = texts_.size() - item.start;
      }
      items_.push_back(item);
    }
  }
}

void DeclarationWalk::addInterfaceMethods(const syntax::InterfaceType& interface) {
  if (interface.methods == nullptr) return;
  for (const syntax::Field* element : interface.methods->fields) {
    if (element == nullptr || element->names.empty() || element->names.front() == nullptr) {
      continue;
    }
    items_.push_back(addText(element->names.front()->name));
  }
}

void DeclarationWalk::generalDeclaration(const syntax::GenDecl& general) {
  // A group's types all start at its keyword and end where it ends.
  const std::int64_t startLine = table_.reportedLine(general.keywordPos, hints_.start);
  std::int64_t endLine = 0;
  bool endFound = false;
  for (const syntax::DeclSpec* declSpec : general.specs) {
    if (const auto* typeSpec = syntax::as<syntax::TypeSpec>(declSpec)) {
      // The end is looked up at the group's first type and reused for the others, so a group
      // without types costs no such lookup.
      if (!endFound) {
        endLine = table_.reportedLine(syntax::endOf(&general), hints_.end);
        endFound = true;
      }
      Extent extent{startLine, endLine, nextTextIndex(), 0, Kind::Type};
      if (const auto* structure = syntax::as<syntax::StructType>(typeSpec->type)) {
        extent.kind = Kind::Struct;
        addStructFields(*structure);
      } else if (const auto* interface = syntax::as<syntax::InterfaceType>(typeSpec->type)) {
        extent.kind = Kind::Interface;
        addInterfaceMethods(*interface);
      }
      // Whatever was added since firstText was taken belongs to this type: with 3 items before and
      // 5 now, firstText is 3 and textCount is 2. A type that is neither a struct nor an interface
      // gets 0.
      extent.textCount = nextTextIndex() - extent.firstText;
      addEntry(nameOf(typeSpec->name),
               table_.reportedLine(positionOf(typeSpec->name), hints_.anchor), extent);
    } else if (const auto* valueSpec = syntax::as<syntax::ValueSpec>(declSpec)) {
      // A variable's end is just after its name, always on the line of the
      // name: an identifier holds no line feed and no line directive can
      // take effect inside it.
      for (const syntax::Identifier* name : valueSpec->names) {
        if (name == nullptr) continue;
        const std::int64_t line = table_.reportedLine(name->pos, hints_.anchor);
        // The group's keyword is not looked at, so a name in any value spec becomes a `var`
        // record.
        entries_.push_back({name->name, line, kVariable, kNoGroup});
      }
    }
  }
}

// `items` and `fullName` are refilled by later calls, so a view has to be used up before the next
// one is made. It also refers to texts_, which must not change in the meantime.
RecordView DeclarationWalk::view(const Entry& entry, std::vector<std::string_view>& items,
                                 std::string& fullName) const {
  const Extent extent = extentOf(entry);
  items.clear();
  for (std::size_t i = 0; i < extent.textCount; ++i) {
    items.push_back(text(items_[extent.firstText + i]));
  }
  RecordView record;
  record.name = entry.name;
  record.type = kKindNames[static_cast<std::size_t>(extent.kind)];
  record.startLine = extent.startLine;
  record.endLine = extent.endLine;
  switch (extent.kind) {
    case Kind::Func:
      record.fullName = entry.name;
      break;
    case Kind::Method:
      record.receiver = items.front();
      // The receiver `*Box` and the name `Grow` give `(*Box).Grow`.
      fullName.assign("(").append(record.receiver).append(").").append(entry.name);
      record.fullName = fullName;
      break;
    case Kind::Struct:
      record.fields = items;
      break;
    case Kind::Interface:
      record.methods = items;
      break;
    case Kind::Type:
    case Kind::Var:
      break;
  }
  return record;
}

// What DocumentWriter::estimatedSize gives for the entry's view.
std::size_t DeclarationWalk::estimatedSize(const Entry& entry) const {
  // For a method `Grow` with the receiver `*Box`, the sum is 96 + 4 + 6 with the name and the
  // kind, 4 + 3 for the receiver's item and 4 + 4 for the full name, 121 in all.
  const Extent extent = extentOf(entry);
  const std::string_view kind = kKindNames[static_cast<std::size_t>(extent.kind)];
  std::size_t size = 96 + entry.name.size() + kind.size();
  for (std::size_t i = 0; i < extent.textCount; ++i) size += items_[extent.firstText + i].size + 3;
  // The full name: a function's own name, or "(receiver).name".
  if (extent.kind == Kind::Func) size += entry.name.size();
  if (extent.kind == Kind::Method) size += items_[extent.firstText].size + entry.name.size();
  return size;
}

void DeclarationWalk::appendRecords(DocumentationIndex& documentation,
                                    std::vector<GoDecl>& records) {
  // Each entry gives exactly one record, so this one reservation covers the whole loop.
  records.reserve(records.size() + entries_.size());
  std::vector<std::string_view> items;
  std::string fullName;
  for (const Entry& entry : entries_) {
    RecordView record = view(entry, items, fullName);
    record.docComment = documentation.documentationAtLine(entry.anchorLine);
    GoDecl& added = records.emplace_back();
    added.Name = record.name;
    added.Type = record.type;
    added.Receiver = record.receiver;
    added.FullName = record.fullName;
    added.Fields.assign(record.fields.begin(), record.fields.end());
    added.Methods.assign(record.methods.begin(), record.methods.end());
    added.DocComment = record.docComment;
    added.StartLine = record.startLine;
    added.EndLine = record.endLine;
  }
  release();
}

std::string DeclarationWalk::encodeRecords(DocumentationIndex& documentation,
                                           const std::vector<GoDecl>& leading) {
  // A first pass sizes the document, so that it is allocated once, and
  // finds each entry's documentation: that is counted by the size of its
  // comments, which no text made from them exceeds, and only made in the
  // second pass.
  std::size_t size = 0;
  for (const GoDecl& record : leading) size += DocumentWriter::estimatedSize(record);
  // Taken by reference, since the group found here is stored in the entry for the second pass. An
  // entry without documentation keeps kNoGroup.
  for (Entry& entry : entries_) {
    size += estimatedSize(entry);
    if (std::optional<std::size_t> group = documentation.documentingGroupAtLine(entry.anchorLine)) {
      entry.documentation = static_cast<std::uint32_t>(*group);
      size += documentation.textSizeBound(*group);
    }
  }

  DocumentWriter writer(size);
  for (const GoDecl& record : leading) writer.add(record);
  std::vector<std::string_view> items;
  std::string fullName;
  for (const Entry& entry : entries_) {
    RecordView record = view(entry, items, fullName);
    if (entry.documentation != kNoGroup) {
      record.docComment = documentation.groupText(entry.documentation);
    }
    writer.add(record);
  }
  // Frees texts_ and the entries before the document is finished, so no record view may be used
  // from here on.
  release();
  return writer.finish();
}

}  // namespace declsift::extract
