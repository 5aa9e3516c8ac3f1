#include "extract/decl_walk.h"

#include <string_view>

#include "extract/type_render.h"

namespace declsift::extract {

namespace {

using source::kNoPosition;
using source::Offset;

// A raw string literal loses its carriage returns, as Go's scanner drops
// them; an interpreted literal is kept as written.
std::string tagText(std::string_view literal) {
  std::string text(literal);
  if (!text.empty() && text.front() == '`') std::erase(text, '\r');
  return text;
}

std::vector<std::string> fieldTexts(const syntax::StructType& structure) {
  std::vector<std::string> texts;
  if (structure.fields == nullptr) return texts;
  for (const syntax::Field* field : structure.fields->fields) {
    if (field == nullptr) continue;
    if (field->names.empty()) {
      texts.push_back(astTypeToString(field->type));
      continue;
    }
    std::string suffix;
    if (field->tag != nullptr) suffix = " " + tagText(field->tag->text);
    for (const syntax::Identifier* name : field->names) {
      if (name != nullptr) texts.push_back(std::string(name->name) + suffix);
    }
  }
  return texts;
}

std::vector<std::string> methodNames(const syntax::InterfaceType& interface) {
  std::vector<std::string> names;
  if (interface.methods == nullptr) return names;
  for (const syntax::Field* element : interface.methods->fields) {
    if (element == nullptr || element->names.empty() || element->names.front() == nullptr) {
      continue;
    }
    names.emplace_back(element->names.front()->name);
  }
  return names;
}

std::string receiverText(const syntax::FuncDecl& function) {
  if (function.receiver == nullptr || function.receiver->fields.empty()) return {};
  const syntax::Field* first = function.receiver->fields.front();
  return astTypeToString(first != nullptr ? first->type : nullptr);
}

std::string_view nameOf(const syntax::Identifier* identifier) {
  return identifier != nullptr ? identifier->name : std::string_view{};
}

Offset positionOf(const syntax::Identifier* identifier) {
  return identifier != nullptr ? identifier->pos : kNoPosition;
}

// The reported line of an offset, remembering the last one looked up.
class LastLine {
 public:
  explicit LastLine(const source::PositionTable& table) : table_(table) {}

  std::int64_t operator()(Offset offset) {
    if (!known_ || offset != offset_) {
      offset_ = offset;
      line_ = table_.reportedLine(offset);
      known_ = true;
    }
    return line_;
  }

 private:
  const source::PositionTable& table_;
  bool known_ = false;
  Offset offset_ = kNoPosition;
  std::int64_t line_ = 0;
};

}  // namespace

void DeclarationWalk::declaration(const syntax::Decl& decl) {
  if (const auto* function = syntax::as<syntax::FuncDecl>(&decl)) {
    functionDeclaration(*function);
  } else if (const auto* general = syntax::as<syntax::GenDecl>(&decl)) {
    generalDeclaration(*general);
  }
}

void DeclarationWalk::add(GoDecl record, Placement placement) {
  records_.push_back(std::move(record));
  placements_.push_back(placement);
}

void DeclarationWalk::functionDeclaration(const syntax::FuncDecl& function) {
  GoDecl record;
  record.Name = nameOf(function.name);
  record.Receiver = receiverText(function);
  if (record.Receiver.empty()) {
    record.Type = "func";
    record.FullName = record.Name;
  } else {
    record.Type = "method";
    record.FullName = "(" + record.Receiver + ")." + record.Name;
  }
  Offset funcPos = function.type != nullptr ? function.type->funcPos : kNoPosition;
  add(std::move(record), {funcPos, funcPos, syntax::endOf(&function), false});
}

void DeclarationWalk::generalDeclaration(const syntax::GenDecl& general) {
  const Offset end = syntax::endOf(&general);
  for (const syntax::Spec* spec : general.specs) {
    if (const auto* typeSpec = syntax::as<syntax::TypeSpec>(spec)) {
      GoDecl record;
      record.Name = nameOf(typeSpec->name);
      if (const auto* structure = syntax::as<syntax::StructType>(typeSpec->type)) {
        record.Type = "struct";
        record.Fields = fieldTexts(*structure);
      } else if (const auto* interface = syntax::as<syntax::InterfaceType>(typeSpec->type)) {
        record.Type = "interface";
        record.Methods = methodNames(*interface);
      } else {
        record.Type = "type";
      }
      add(std::move(record), {positionOf(typeSpec->name), general.keywordPos, end, false});
    } else if (const auto* valueSpec = syntax::as<syntax::ValueSpec>(spec)) {
      for (const syntax::Identifier* name : valueSpec->names) {
        if (name == nullptr) continue;
        GoDecl record;
        record.Name = name->name;
        record.Type = "var";
        add(std::move(record), {name->pos, name->pos, kNoPosition, true});
      }
    }
  }
}

void DeclarationWalk::appendRecords(DocumentationIndex& documentation,
                                    const source::PositionTable& table,
                                    std::vector<GoDecl>& records) {
  // The types of one group share its start and its end.
  LastLine startLines(table);
  LastLine endLines(table);
  for (std::size_t i = 0; i < records_.size(); ++i) {
    GoDecl& record = records_[i];
    const Placement& placement = placements_[i];
    std::int64_t anchorLine = table.reportedLine(placement.anchor);
    record.DocComment = documentation.documentationAtLine(anchorLine);
    record.StartLine =
        placement.start == placement.anchor ? anchorLine : startLines(placement.start);
    record.EndLine = placement.endOnStartLine ? record.StartLine : endLines(placement.end);
  }
  // The records already in the list (at most the package record) go in
  // front of ours rather than ours after them: that fits in the spare room
  // of our list instead of making a second copy of every record.
  records_.insert(records_.begin(), std::make_move_iterator(records.begin()),
                  std::make_move_iterator(records.end()));
  records.swap(records_);
  records_.clear();
  placements_.clear();
}

}  // namespace declsift::extract
