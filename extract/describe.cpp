/*
 * Describes one Go source either as a list of records or as the encoded document. Both forms share
 * one path: parse with a DeclarationWalk as the sink, index the comments, make the package record,
 * and let a small callback produce the form's own result. The file variants read first and then
 * pass the bytes to the in-memory functions, so both use the same parse options.
 */
#include "extract/describe.h"

#include "extract/decl_walk.h"
#include "extract/describe_steps.h"
#include "extract/describe_with.h"
#include "extract/doc_comment.h"

namespace declsift::extract {
namespace {

// Hands the file's documentation, its package record (if any) and the walk
// to `finish`.
template <typename Outcome, typename Finish>
Outcome describeRecords(std::string_view source, const std::string& path,
                        syntax::ParseOptions options, Finish finish) {
  // The callback runs inside the guarded call, and only after a parse without errors. Memory
  // running out while documentation or output is being made thus also ends as kOutOfMemory.
  return steps::describeOrReportOutOfMemory<Outcome, DeclarationWalk>(
      source, path, options,
      [&](Outcome& outcome, const syntax::ParsedFile& file, const source::PositionTable& table,
          DeclarationWalk& walk) {
        // Built only now, as it needs the comments of the whole file.
        DocumentationIndex documentation({source, file.comments, file.commentGroups}, table);
        std::vector<GoDecl> leading;
        appendPackageRecord(leading, documentation, file.packagePos);
        finish(outcome, documentation, leading, walk);
      });
}

}  // namespace

Description describeSourceWith(std::string_view source, const std::string& path,
                               syntax::ParseOptions options) {
  return describeRecords<Description>(
      source, path, options,
      [](Description& description, DocumentationIndex& documentation,
         std::vector<GoDecl>& leading, DeclarationWalk& walk) {
        // The package record has to be in place before the walk appends, since it comes first in
        // the list.
        description.records = std::move(leading);
        walk.appendRecords(documentation, description.records);
      });
}

EncodedDescription encodeSourceWith(std::string_view source, const std::string& path,
                                    syntax::ParseOptions options) {
  return describeRecords<EncodedDescription>(
      source, path, options,
      [](EncodedDescription& encoded, DocumentationIndex& documentation,
         std::vector<GoDecl>& leading, DeclarationWalk& walk) {
        // `leading` is passed along and not merged, as encodeRecords writes it ahead of the walk's
        // entries.
        encoded.document = walk.encodeRecords(documentation, leading);
      });
}

Description describeSource(std::string_view source, const std::string& path) {
  return describeSourceWith(source, path, kRecordParse);
}

EncodedDescription encodeSource(std::string_view source, const std::string& path) {
  return encodeSourceWith(source, path, kRecordParse);
}

EncodedDescription encodeFile(const std::string& path, source::Opening opening,
                              const source::StopCheck& stop) {
  // encodeSource is called only if the read succeeded; otherwise the outcome carries the read's
  // failure text and error number.
  return steps::readAndDescribe<EncodedDescription>(path, opening, stop, encodeSource);
}

Description describeFile(const std::string& path, source::Opening opening,
                         const source::StopCheck& stop) {
  return steps::readAndDescribe<Description>(path, opening, stop, describeSource);
}

}  // namespace declsift::extract
