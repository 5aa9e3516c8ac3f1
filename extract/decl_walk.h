#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "extract/doc_comment.h"
#include "extract/go_decl.h"
#include "extract/json_writer.h"
#include "source/position_table.h"
#include "syntax/parser.h"

namespace declsift::extract {

// Turns each top-level declaration into records while its nodes are alive.
// Lines are found as the declarations come, from the line table that the
// scanner fills ahead of the parser; documentation needs the whole file's
// comments, so it is looked up at the end. Until then a record is a small
// entry whose name is a view of the source and whose rendered texts lie in
// one shared buffer: the records take their final form only once their
// number is known, and the output document is written without that form at
// all.
class DeclarationWalk final : public syntax::DeclarationSink {
 public:
  // `table` is the one that the parse fills.
  explicit DeclarationWalk(const source::PositionTable& table) : table_(table) {}

  void declaration(const syntax::Decl& decl) override;

  // Only for a parse that reported no error: appends the records in source
  // order, with their lines and documentation.
  void appendRecords(DocumentationIndex& documentation, std::vector<GoDecl>& records);

  // Only for a parse that reported no error: the document of `leading`
  // followed by the walk's records, the same as encodeDecls of the list that
  // appendRecords would give.
  std::string encodeRecords(DocumentationIndex& documentation,
                            const std::vector<GoDecl>& leading);

 private:
  enum class Kind : std::uint8_t { Func, Method, Struct, Interface, Type, Var };

  // A range of texts_.
  struct TextRange {
    std::size_t start;
    std::size_t size;
  };

  // A record before its documentation is known. Most records of a large
  // file are variables, whose lines are all that of the name and which have
  // no texts: an entry holds only what they need, and the records of other
  // kinds keep the rest in an Extent. Entries are kept until the end of the
  // file, so their size is much of the memory that a parse touches.
  struct Entry {
    std::string_view name;
    // The reported line that the documentation is looked up from.
    std::int64_t anchorLine;
    // The record's extents_ index, or kVariable. Indexed by 32 bits, as
    // comment groups are: each extent takes more source than a comment.
    std::uint32_t extent;
    // The documenting group, once encodeRecords has sized the document.
    // The groups are indexed by 32 bits (syntax::CommentGroup).
    std::uint32_t documentation;
  };
  static_assert(sizeof(Entry) == 32);
  static constexpr std::uint32_t kVariable = 0xFFFFFFFF;

  // What a record of any kind but a variable keeps besides its entry.
  struct Extent {
    // The reported lines of the record's start and end.
    std::int64_t startLine;
    std::int64_t endLine;
    // The record's texts, items_[firstText] on: a method's receiver, a
    // struct's fields or an interface's methods. Indexed by 32 bits too, so
    // that an entry and its extent take no more than an entry took alone.
    std::uint32_t firstText;
    std::uint32_t textCount;
    Kind kind;
  };
  static_assert(sizeof(Extent) == 32);
  static constexpr std::uint32_t kNoGroup = 0xFFFFFFFF;

  // The lookups' positions, carried from one declaration to the next: they
  // come in source order.
  struct LineHints {
    std::size_t anchor = 0;
    std::size_t start = 0;
    std::size_t end = 0;
  };

  void functionDeclaration(const syntax::FuncDecl& function);
  void generalDeclaration(const syntax::GenDecl& general);
  void addStructFields(const syntax::StructType& structure);
  void addInterfaceMethods(const syntax::InterfaceType& interface);
  TextRange addText(std::string_view text);

  std::string_view text(TextRange range) const { return {texts_.data() + range.start, range.size}; }
  // The index that the next text of items_ takes.
  std::uint32_t nextTextIndex() const { return static_cast<std::uint32_t>(items_.size()); }
  // The entry's extent; a variable's is made from its anchor.
  Extent extentOf(const Entry& entry) const;
  void addEntry(std::string_view name, std::int64_t anchorLine, const Extent& extent);
  // The entry's texts and lines as the document shows them; `items` and
  // `fullName` hold the texts that the view refers to.
  RecordView view(const Entry& entry, std::vector<std::string_view>& items,
                  std::string& fullName) const;
  // A generous guess at the size of the entry's object, documentation left out.
  std::size_t estimatedSize(const Entry& entry) const;
  // Frees the entries once they have been resolved.
  void release();

  const source::PositionTable& table_;
  LineHints hints_;
  // A deque, as the entries of a large file would make a vector copy them
  // over and over while growing, and touch twice their memory doing it.
  std::deque<Entry> entries_;
  std::deque<Extent> extents_;
  std::vector<TextRange> items_;
  std::string texts_;
};

}  // namespace declsift::extract
