// libFuzzer target: any bytes go through the whole pipeline, as the tool
// runs it on a file. Besides crashes, leaks and undefined behaviour (the
// sanitizers' part) it stops on a result that the tool could not print as
// it must: a failure text that is empty or spans lines where it may not, or
// a document that is not exactly what the JSON writer may produce; a rich
// form that does not agree with the default one: the same failure, one
// DECL per record but the package record, the same FILE as data and as
// text; a parse that builds every node and describes the file otherwise
// than the programs' parse, which gives back the nodes of bodies and
// literals; or a scanner whose fast paths scan otherwise than its plain
// ones.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extract/describe.h"
#include "extract/describe_with.h"
#include "extract/json_writer.h"
#include "extract/rich.h"
#include "extract/rich_json.h"
#include "fuzz/document_check.h"
#include "fuzz/scanner_modes.h"

namespace {

[[noreturn]] void reject(const std::string& what, std::string_view output) {
  std::fprintf(stderr, "pipeline_fuzzer: %s\noutput (%zu bytes): %.*s\n", what.c_str(),
               output.size(), static_cast<int>(output.size() < 4096 ? output.size() : 4096),
               output.data());
  std::abort();
}

// Any comment that might be a line directive turns the line checks off;
// being too careful here only loses some checking.
bool mayHoldLineDirective(std::string_view source) {
  return source.find("//line ") != std::string_view::npos ||
         source.find("/*line ") != std::string_view::npos;
}

// A failure text is one line unless the input can put a line feed into it,
// as Go's parser does: a message that quotes the token it found quotes a
// raw string literal whole, and a /*line directive may name a file with a
// line feed in its name.
bool mayQuoteLineFeeds(std::string_view source) {
  return source.find('`') != std::string_view::npos ||
         source.find("/*line ") != std::string_view::npos;
}

void checkRichForm(std::string_view source, const declsift::extract::Description& basic) {
  const declsift::extract::RichDescription rich =
      declsift::extract::describeRichSource(source, "fuzz.go");
  const declsift::extract::EncodedRichDescription encoded =
      declsift::extract::encodeRichSource(source, "fuzz.go");
  if (rich.exitStatus != basic.exitStatus || rich.failureText != basic.failureText ||
      encoded.failureText != basic.failureText) {
    reject("rich form's failure differs: " + rich.failureText, encoded.document);
  }
  if (basic.failed) return;
  std::size_t records = basic.records.size();
  if (records > 0 && basic.records.front().Type == "package") --records;
  if (rich.file.decls.size() != records) reject("rich form's decls differ in number", encoded.document);
  if (declsift::extract::richDocument(rich.file) != encoded.document) {
    reject("rich form's data and text differ", encoded.document);
  }
}

// `document` is that of the records of `described`.
void checkParseModes(std::string_view source, const declsift::extract::Description& described,
                     const std::string& document) {
  const declsift::extract::Description built = declsift::extract::describeSourceWith(
      source, "fuzz.go", declsift::syntax::ParseOptions{declsift::syntax::Bodies::Built});
  if (built.exitStatus != described.exitStatus || built.failureText != described.failureText ||
      declsift::extract::encodeDecls(built.records) != document) {
    reject("a parse that builds every node differs: " + built.failureText, document);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const declsift::extract::Description description =
      declsift::extract::describeSource(source, "fuzz.go");

  const std::string document = declsift::extract::encodeDecls(description.records);
  checkRichForm(source, description);
  checkParseModes(source, description, document);
  if (const std::string fault = declsift::fuzz::scannerModesFault(source); !fault.empty()) {
    reject("scanner modes differ: " + fault, "");
  }

  const std::string& failure = description.failureText;
  if (description.failed) {
    if (description.exitStatus != 3) {
      reject("failure with exit status " + std::to_string(description.exitStatus), failure);
    }
    if (failure.empty()) reject("failure without text", failure);
    if (failure.find('\n') != std::string::npos && !mayQuoteLineFeeds(source)) {
      reject("failure text with a line feed", failure);
    }
    if (!description.records.empty()) reject("failure that still has records", failure);
    return 0;
  }
  if (description.exitStatus != 0) {
    reject("success with exit status " + std::to_string(description.exitStatus), "");
  }

  declsift::fuzz::DocumentExpectations expectations;
  expectations.physicalLines = !mayHoldLineDirective(source);
  expectations.lineCount = 1;
  for (char c : source) expectations.lineCount += c == '\n';
  const std::string fault = declsift::fuzz::documentFault(document, expectations);
  if (!fault.empty()) reject("malformed document: " + fault, document);
  return 0;
}
