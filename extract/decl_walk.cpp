/*
 * Works in two phases. While parsing goes on, declaration() flattens each node into entries_,
 * items_ and texts_, which refer to one another by index. Afterwards appendRecords or
 * encodeRecords goes through the entries, using view() for the texts and resolve() for the lines
 * and documentation, and then empties the walk, so a second call would find no entries. Names are
 * views of the source, which must therefore outlive the walk's use.
 */
#include "extract/decl_walk.h"

#include <algorithm>
#include <string_view>

#include "extract/type_render.h"

namespace declsift::extract {

namespace {

using source::kNoPosition;
using source::Offset;

std::string_view nameOf(const syntax::Identifier* identifier) {
  return identifier != nullptr ? identifier->name : std::string_view{};
}

Offset positionOf(const syntax::Identifier* identifier) {
  return identifier != nullptr ? identifier->pos : kNoPosition;
}

}  // namespace

// A declaration of any other kind leaves no entry.
void DeclarationWalk::declaration(const syntax::Decl& decl) {
  if (const auto* function = syntax::as<syntax::FuncDecl>(&decl)) {
    functionDeclaration(*function);
  } else if (const auto* general = syntax::as<syntax::GenDecl>(&decl)) {
    generalDeclaration(*general);
  }
}

// The three are emptied together because entries index into items_, whose ranges index into
// texts_.
void DeclarationWalk::release() {
  entries_ = {};
  items_ = {};
  texts_ = {};
}

// Gives an offset rather than a view, since later appends may move the buffer.
DeclarationWalk::TextRange DeclarationWalk::addText(std::string_view text) {
  TextRange range{texts_.size(), text.size()};
  texts_ += text;
  return range;
}

void DeclarationWalk::functionDeclaration(const syntax::FuncDecl& function) {
  Offset funcPos = function.type != nullptr ? function.type->funcPos : kNoPosition;
  // The documentation is looked up from the `func` keyword, which is also the start, so resolve()
  // needs one line lookup for both.
  Entry entry{nameOf(function.name), funcPos, funcPos, syntax::endOf(&function),
              items_.size(), 0, Kind::Func, false};
  if (function.receiver != nullptr && !function.receiver->fields.empty()) {
    const syntax::Field* first = function.receiver->fields.front();
    std::string receiver = astTypeToString(first != nullptr ? first->type : nullptr);
    // A receiver whose type renders as nothing leaves the entry a plain function, so each Method
    // entry has exactly one text, as view() requires.
    if (!receiver.empty()) {
      entry.kind = Kind::Method;
      items_.push_back(addText(receiver));
      entry.textCount = 1;
    }
  }
  entries_.push_back(entry);
}

void DeclarationWalk::addStructFields(const syntax::StructType& structure) {
  if (structure.fields == nullptr) return;
  for (const syntax::Field* field : structure.fields->fields) {
    if (field == nullptr) continue;
    // An embedded field has no name and is listed by its type alone.
    if (field->names.empty()) {
      items_.push_back(addText(astTypeToString(field->type)));
      continue;
    }
    // Names that share a field each get an item with their own copy of the tag: `Size, Count int
    // "unit"` gives `Size "unit"` and `Count "unit"`.
    for (const syntax::Identifier* name : field->names) {
      if (name == nullptr) continue;
      TextRange item = addText(name->name);
      if (field->tag != nullptr) {
        texts_ += ' ';
        // Marks where the tag begins, after the space, so that the removal below cannot touch text
        // stored earlier.
        std::size_t tagStart = texts_.size();
        texts_ += field->tag->text;
        // A raw string literal loses its carriage returns, as Go's scanner
        // drops them; an interpreted literal is kept as written.
        if (texts_.size() > tagStart && texts_[tagStart] == '`') {
          texts_.erase(std::remove(texts_.begin() + static_cast<std::ptrdiff_t>(tagStart),
                                   texts_.end(), '\r'),
                       texts_.end());
        }
        // addText measured only the name. For `Size "unit"` the size grows from 4 to 11, counted
        // after any carriage returns are gone.
        item.size = texts_.size() - item.start;
      }
      items_.push_back(item);
    }
  }
}

void DeclarationWalk::addInterfaceMethods(const syntax::InterfaceType& interface) {
  if (interface.methods == nullptr) return;
  for (const syntax::Field* element : interface.methods->fields) {
    // Elements without a name, such as embedded interfaces and type unions, are not methods and
    // are skipped.
    if (element == nullptr || element->names.empty() || element->names.front() == nullptr) {
      continue;
    }
    items_.push_back(addText(element->names.front()->name));
  }
}

void DeclarationWalk::generalDeclaration(const syntax::GenDecl& general) {
  // Types in one parenthesised group share this end and the keyword's start; only the anchor, at
  // the type's own name, differs.
  const Offset end = syntax::endOf(&general);
  for (const syntax::DeclSpec* declSpec : general.specs) {
    if (const auto* typeSpec = syntax::as<syntax::TypeSpec>(declSpec)) {
      // firstText is taken before the fields or methods are added, so the difference computed
      // below is the number this type contributed.
      Entry entry{nameOf(typeSpec->name), positionOf(typeSpec->name), general.keywordPos, end,
                  items_.size(), 0, Kind::Type, false};
      if (const auto* structure = syntax::as<syntax::StructType>(typeSpec->type)) {
        entry.kind = Kind::Struct;
        addStructFields(*structure);
      } else if (const auto* interface = syntax::as<syntax::InterfaceType>(typeSpec->type)) {
        entry.kind = Kind::Interface;
        addInterfaceMethods(*interface);
      }
      entry.textCount = items_.size() - entry.firstText;
      entries_.push_back(entry);
    } else if (const auto* valueSpec = syntax::as<syntax::ValueSpec>(declSpec)) {
      // Each name becomes its own entry, so `var a, b = 1, 2` gives two. The declaration's keyword
      // is not consulted: the kind is Var for every value specification.
      for (const syntax::Identifier* name : valueSpec->names) {
        if (name == nullptr) continue;
        entries_.push_back(
            {name->name, name->pos, name->pos, kNoPosition, 0, 0, Kind::Var, true});
      }
    }
  }
}

RecordView DeclarationWalk::view(const Entry& entry, std::vector<std::string_view>& items,
                                 std::string& fullName) const {
  // Indexed by Kind, so the order must match that enumeration.
  static constexpr std::string_view kKindNames[] = {"func", "method", "struct",
                                                    "interface", "type", "var"};
  // The record's lists are views of this reused vector, which the next call overwrites; the caller
  // must be done with one record before asking for another.
  items.clear();
  for (std::size_t i = 0; i < entry.textCount; ++i) {
    items.push_back(text(items_[entry.firstText + i]));
  }
  RecordView record;
  record.name = entry.name;
  record.type = kKindNames[static_cast<std::size_t>(entry.kind)];
  switch (entry.kind) {
    case Kind::Func:
      record.fullName = entry.name;
      break;
    case Kind::Method:
      record.receiver = items.front();
      // A receiver `*Box` and a name `Grow` give `(*Box).Grow`. This is the one full name that is
      // not already in the source, hence the caller's buffer.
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

void DeclarationWalk::resolve(const Entry& entry, DocumentationIndex& documentation,
                              const source::PositionTable& table, LineHints& hints,
                              RecordView& record) const {
  // Anchors, starts and ends advance at different rates: in a group the start repeats while the
  // anchor moves on. Each therefore has its own hint.
  std::int64_t anchorLine = table.reportedLine(entry.anchor, hints.anchor);
  record.docComment = documentation.documentationAtLine(anchorLine);
  record.startLine =
      entry.start == entry.anchor ? anchorLine : table.reportedLine(entry.start, hints.start);
  record.endLine =
      entry.endOnStartLine ? record.startLine : table.reportedLine(entry.end, hints.end);
}

void DeclarationWalk::appendRecords(DocumentationIndex& documentation,
                                    const source::PositionTable& table,
                                    std::vector<GoDecl>& records) {
  // Counts the records already in the list, such as the package record.
  records.reserve(records.size() + entries_.size());
  LineHints hints;
  std::vector<std::string_view> items;
  std::string fullName;
  for (const Entry& entry : entries_) {
    RecordView record = view(entry, items, fullName);
    resolve(entry, documentation, table, hints, record);
    GoDecl& added = records.emplace_back();
    // The texts are copied into the record here, before the next turn reuses items, fullName and
    // the documentation's text.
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
                                           const source::PositionTable& table,
                                           const std::vector<GoDecl>& leading) {
  std::vector<std::string_view> items;
  std::string fullName;
  // A first pass sizes the document, so that it is allocated once: the
  // documentation is counted by the size of its comments, which no text
  // made from them exceeds, and only looked up, not made.
  std::size_t size = 0;
  for (const GoDecl& record : leading) size += DocumentWriter::estimatedSize(record);
  // This pass keeps its own hint; the writing pass starts again from the first entry with fresh
  // ones.
  std::size_t anchorHint = 0;
  for (const Entry& entry : entries_) {
    // The view has not been resolved yet, so its documentation is empty and is counted separately
    // below.
    size += DocumentWriter::estimatedSize(view(entry, items, fullName));
    std::int64_t anchorLine = table.reportedLine(entry.anchor, anchorHint);
    if (std::optional<std::size_t> group = documentation.documentingGroupAtLine(anchorLine)) {
      size += documentation.textSizeBound(*group);
    }
  }

  DocumentWriter writer(size);
  for (const GoDecl& record : leading) writer.add(record);
  LineHints hints;
  for (const Entry& entry : entries_) {
    RecordView record = view(entry, items, fullName);
    resolve(entry, documentation, table, hints, record);
    writer.add(record);
  }
  release();
  return writer.finish();
}

}  // namespace declsift::extract
