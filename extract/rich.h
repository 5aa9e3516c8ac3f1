#pragma once

// The rich form: for each file FILE (extract/rich_file.h), what a code
// indexer needs of each declaration, beside the default form's records.
// The outcomes, failures included, are those of describeSource and
// encodeSource (extract/describe.h): the same statuses and failure texts.

#include <cstddef>
#include <string>
#include <string_view>

#include "extract/describe.h"
#include "extract/rich_file.h"

namespace declsift::extract {

struct RichDescription {
  int exitStatus = kSuccess;
  bool failed = false;
  std::string failureText;
  FirstParseError firstError;  // set when the parse failed
  int errorNumber = 0;  // as in Description
  std::size_t sourceBytes = 0;
  RichFile file;  // empty when the parse failed
};

struct EncodedRichDescription {
  int exitStatus = kSuccess;
  bool failed = false;
  std::string failureText;
  FirstParseError firstError;
  int errorNumber = 0;
  std::size_t sourceBytes = 0;
  std::string document;  // FILE as JSON; empty when the parse failed
};

// As describeSource: thread-compatible, running out of memory an outcome.
RichDescription describeRichSource(std::string_view source, const std::string& path);
// The same outcome with FILE as its JSON document (richDocument).
EncodedRichDescription encodeRichSource(std::string_view source, const std::string& path);

// Read through the one read path, as encodeFile and describeFile.
EncodedRichDescription encodeRichFile(const std::string& path,
                                      source::Opening opening = source::Opening::kAsNamed,
                                      const source::StopCheck& stop = {});
RichDescription describeRichFile(const std::string& path,
                                 source::Opening opening = source::Opening::kAsNamed,
                                 const source::StopCheck& stop = {});

}  // namespace declsift::extract
