/*
 * Turns Go source, held in memory or read from a path, into either a RichFile or its JSON text.
 * Both forms run the same steps with a RichWalk and differ only in the walk's last call, finish or
 * finishDocument. The functions that take a path hand the matching in-memory function to
 * steps::readAndDescribe, so a file and a string go through the same description code.
 */
#include "extract/rich.h"

#include "extract/describe_steps.h"
#include "extract/describe_with.h"
#include "extract/rich_walk.h"

namespace declsift::extract {

RichDescription describeRichSource(std::string_view source, const std::string& path) {
  return steps::describeOrReportOutOfMemory<RichDescription, RichWalk>(
      source, path, kRecordParse,
      [&](RichDescription& description, const syntax::ParsedFile& file,
          const source::PositionTable& table, RichWalk& walk) {
        description.file = walk.finish(source, file, table);
      });
}

// The parse options are the caller's here; encodeRichSource is this function with kRecordParse,
// the options that describeRichSource uses too.
EncodedRichDescription encodeRichSourceWith(std::string_view source, const std::string& path,
                                            syntax::ParseOptions options) {
  return steps::describeOrReportOutOfMemory<EncodedRichDescription, RichWalk>(
      source, path, options,
      [&](EncodedRichDescription& encoded, const syntax::ParsedFile& file,
          const source::PositionTable& table, RichWalk& walk) {
        encoded.document = walk.finishDocument(source, file, table);
      });
}

EncodedRichDescription encodeRichSource(std::string_view source, const std::string& path) {
  return encodeRichSourceWith(source, path, kRecordParse);
}

EncodedRichDescription encodeRichFile(const std::string& path, source::Opening opening,
                                      const source::StopCheck& stop) {
  return steps::readAndDescribe<EncodedRichDescription>(path, opening, stop, encodeRichSource);
}

RichDescription describeRichFile(const std::string& path, source::Opening opening,
                                 const source::StopCheck& stop) {
  return steps::readAndDescribe<RichDescription>(path, opening, stop, describeRichSource);
}

}  // namespace declsift::extract
