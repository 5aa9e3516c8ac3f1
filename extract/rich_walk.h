#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "extract/expr_string.h"
#include "extract/rich_file.h"
#include "source/position_table.h"
#include "syntax/parser.h"

namespace declsift::extract {

// Turns each top-level declaration into rich records while its nodes are
// alive: every text is written then, while positions stay offsets and
// comments are looked up once the whole file is known. The records are
// those of the default form's walk (DeclarationWalk), in the same order,
// one per function, per TypeSpec and per name of a ConstSpec or VarSpec.
class RichWalk final : public syntax::DeclarationSink {
 public:
  void declaration(const syntax::Decl& decl) override;

  // Only for a parse that reported no error: the file's description, with
  // positions, documentation and the file's own marks.
  RichFile finish(std::string_view source, const syntax::ParsedFile& file,
                  const source::PositionTable& table);
  // The same, as FILE's JSON document (richDocument), written from the
  // records' blocks without moving them into FILE's vector first.
  std::string finishDocument(std::string_view source, const syntax::ParsedFile& file,
                             const source::PositionTable& table);

 private:
  // What the documentation is looked up from once the comments are known:
  // the tokens whose lead comments are the doc and the group doc, and the
  // end of the item that may own a line comment.
  struct Anchors {
    source::Offset doc = source::kNoPosition;
    source::Offset groupDoc = source::kNoPosition;
    source::Offset lineEnd = source::kNoPosition;
  };

  void functionDeclaration(const syntax::FuncDecl& function);
  void generalDeclaration(const syntax::GenDecl& general);
  void addTypeRecord(const syntax::GenDecl& general, const syntax::TypeSpec& declared);
  void addValueRecords(const syntax::GenDecl& general);
  void addImport(const syntax::ImportSpec& declared);
  void structFields(const syntax::StructType& structure, RichDecl& decl);
  void interfaceElements(const syntax::InterfaceType& interface, RichDecl& decl);
  // Each of these appends to a signature and fills the record's lists.
  void typeParams(const syntax::FieldList* list, std::string& signature, RichDecl& decl);
  void params(const syntax::FieldList* list, std::string& signature,
              std::vector<RichParam>& into);
  void signature(const syntax::FuncType& type, RichDecl& decl);
  RichReceiver receiver(const syntax::Field& field);
  // A new record, looked up from `anchors`.
  RichDecl& addDecl(Anchors anchors);
  // FILE without its records, which are completed where they are, in
  // declBlocks_.
  RichFile resolve(std::string_view source, const syntax::ParsedFile& file,
                   const source::PositionTable& table);

  // The records in blocks that never move, each twice the size of the one
  // before up to kLargestBlock records: one vector, doubling, would hold its
  // old and its new block at once, up to three times the records of a file
  // of many declarations. finishDocument() writes them where they are;
  // finish() moves them into FILE block by block, giving back each block as
  // it is emptied.
  static constexpr std::size_t kFirstBlock = 32;
  static constexpr std::size_t kLargestBlock = 8192;
  std::vector<std::vector<RichDecl>> declBlocks_;
  std::vector<Anchors> declAnchors_;
  // One per field and method of the records, in their order.
  std::vector<Anchors> memberAnchors_;
  std::vector<RichImport> imports_;
  ExprStringWriter writer_;
};

}  // namespace declsift::extract
