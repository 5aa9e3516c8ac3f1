// Throughput of the stages that every input byte passes (scanner, parser,
// declaration walk, JSON writer), each on the same large inputs and
// counted per input byte, so that each can be read as a fraction of a loop
// that merely looks at every byte the way a lexer has to.
//
// Inputs: the paths in DECLSIFT_BENCH_INPUTS, separated by colons. Without
// it, a 30 MB file generated from the Go standard library into /tmp (kept
// there for later runs).

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "extract/describe.h"
#include "extract/describe_with.h"
#include "extract/json_writer.h"
#include "source/position_table.h"
#include "syntax/error_list.h"
#include "syntax/parser.h"
#include "syntax/scanner.h"

namespace {

using namespace declsift;

constexpr const char* kDefaultInput = "/tmp/declsift-bench-30M.go";

enum class ByteClass : std::uint8_t {
  Letter, Digit, Blank, LineFeed, Quote, Slash, Operator, NonAscii
};

constexpr ByteClass classOf(int c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return ByteClass::Letter;
  if (c >= '0' && c <= '9') return ByteClass::Digit;
  if (c == ' ' || c == '\t' || c == '\r') return ByteClass::Blank;
  if (c == '\n') return ByteClass::LineFeed;
  if (c == '"' || c == '\'' || c == '`') return ByteClass::Quote;
  if (c == '/') return ByteClass::Slash;
  if (c >= 0x80) return ByteClass::NonAscii;
  return ByteClass::Operator;
}

constexpr std::array<ByteClass, 256> makeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (int c = 0; c < 256; ++c) classes[static_cast<std::size_t>(c)] = classOf(c);
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = makeByteClasses();

// The per-byte work that no lexer avoids: classify each byte by a switch,
// notice where a word or number starts, count lines. No token is built and
// nothing is stored; a scanner does all of this and more.
void byteLoop(benchmark::State& state, const std::string& source) {
  for (auto _ : state) {
    std::uint64_t words = 0, numbers = 0, lines = 0, quotes = 0, slashes = 0, operators = 0,
                  nonAscii = 0;
    ByteClass previous = ByteClass::Blank;
    for (unsigned char byte : source) {
      ByteClass current = kByteClasses[byte];
      switch (current) {
        case ByteClass::Letter:
          if (previous != ByteClass::Letter && previous != ByteClass::Digit) ++words;
          break;
        case ByteClass::Digit:
          if (previous != ByteClass::Letter && previous != ByteClass::Digit) ++numbers;
          break;
        case ByteClass::Blank:
          break;
        case ByteClass::LineFeed:
          ++lines;
          break;
        case ByteClass::Quote:
          ++quotes;
          break;
        case ByteClass::Slash:
          ++slashes;
          break;
        case ByteClass::Operator:
          ++operators;
          break;
        case ByteClass::NonAscii:
          ++nonAscii;
          break;
      }
      previous = current;
    }
    benchmark::DoNotOptimize(words);
    benchmark::DoNotOptimize(numbers);
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(quotes);
    benchmark::DoNotOptimize(slashes);
    benchmark::DoNotOptimize(operators);
    benchmark::DoNotOptimize(nonAscii);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

// The same classification without a branch per byte: the cost of the table
// lookups alone. Shown beside byteLoop so that the share of the baseline's
// time that goes into its branches can be judged.
void byteTable(benchmark::State& state, const std::string& source) {
  for (auto _ : state) {
    std::array<std::uint64_t, 8> counts{};
    for (unsigned char byte : source) ++counts[static_cast<std::size_t>(kByteClasses[byte])];
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void scannerAlone(benchmark::State& state, const std::string& source) {
  std::uint64_t tokens = 0;
  for (auto _ : state) {
    source::PositionTable table("bench.go", static_cast<source::Offset>(source.size()));
    syntax::ErrorList errors(table);
    syntax::Scanner scanner(source, table, errors);
    tokens = 0;
    // Filled in place, as the parser has it filled.
    syntax::Token token;
    for (scanner.next(token); token.kind != syntax::TokenKind::EndOfFile; scanner.next(token)) {
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
    if (!errors.empty()) {
      state.SkipWithError(std::string("lexical errors: ").append(errors.render()).c_str());
      break;
    }
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

// Receives the declarations and drops them, so that the parser's own cost
// can be told from that of the records.
class DroppingSink final : public syntax::DeclarationSink {
 public:
  void declaration(const syntax::Decl&) override { ++count; }
  std::size_t count = 0;
};

// The parser as the programs run it, function bodies checked but not kept,
// or, with `options` saying so, building every node.
void parseWith(benchmark::State& state, const std::string& source, syntax::ParseOptions options) {
  std::size_t declarations = 0;
  for (auto _ : state) {
    source::PositionTable table("bench.go", static_cast<source::Offset>(source.size()));
    syntax::ErrorList errors(table);
    DroppingSink sink;
    syntax::ParsedFile file = syntax::parseFile(source, table, errors, sink, options);
    benchmark::DoNotOptimize(file.comments.data());
    declarations = sink.count;
    if (!errors.empty()) {
      state.SkipWithError(std::string("parse failed: ").append(errors.render()).c_str());
      break;
    }
  }
  state.counters["declarations"] = static_cast<double>(declarations);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void parserAlone(benchmark::State& state, const std::string& source) {
  parseWith(state, source, extract::kRecordParse);
}

void parserBuildingEveryNode(benchmark::State& state, const std::string& source) {
  parseWith(state, source, syntax::ParseOptions{syntax::Bodies::Built});
}

// What the programs run: parse, walk, documentation and the document written
// straight from the declarations.
void wholePipeline(benchmark::State& state, const std::string& source) {
  std::size_t documentSize = 0;
  for (auto _ : state) {
    extract::EncodedDescription encoded = extract::encodeSource(source, "bench.go");
    if (encoded.failed) {
      state.SkipWithError(std::string("parse failed: ").append(encoded.failureText).c_str());
      break;
    }
    benchmark::DoNotOptimize(encoded.document.data());
    documentSize = encoded.document.size();
  }
  state.counters["json_bytes"] = static_cast<double>(documentSize);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

// The same through the records, as the Python package's describe and the
// batch layer's records take it: describeSource, then encodeDecls.
void recordsPipeline(benchmark::State& state, const std::string& source) {
  std::size_t records = 0;
  std::size_t documentSize = 0;
  for (auto _ : state) {
    extract::Description description = extract::describeSource(source, "bench.go");
    if (description.failed) {
      state.SkipWithError(std::string("parse failed: ").append(description.failureText).c_str());
      break;
    }
    std::string document = extract::encodeDecls(description.records);
    benchmark::DoNotOptimize(document.data());
    records = description.records.size();
    documentSize = document.size();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["json_bytes"] = static_cast<double>(documentSize);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

// The JSON writer alone, over the records of the input; its rate is still
// per input byte, so that it adds up with the other stages.
void writerAlone(benchmark::State& state, const std::string& source) {
  const extract::Description description = extract::describeSource(source, "bench.go");
  if (description.failed) {
    state.SkipWithError(std::string("parse failed: ").append(description.failureText).c_str());
    return;
  }
  for (auto _ : state) {
    std::string document = extract::encodeDecls(description.records);
    benchmark::DoNotOptimize(document.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

struct Stage {
  const char* name;
  void (*run)(benchmark::State&, const std::string&);
};
constexpr Stage kStages[] = {
    {"byte_loop/", byteLoop},
    {"byte_table/", byteTable},
    {"scanner/", scannerAlone},
    {"parser/", parserAlone},
    {"parser_built/", parserBuildingEveryNode},
    {"pipeline/", wholePipeline},
    {"records_pipeline/", recordsPipeline},
    {"json_writer/", writerAlone},
};

std::vector<std::string> inputPaths() {
  std::vector<std::string> paths;
  if (const char* list = std::getenv("DECLSIFT_BENCH_INPUTS"); list != nullptr && *list != '\0') {
    std::stringstream stream(list);
    for (std::string path; std::getline(stream, path, ':');) {
      if (!path.empty()) paths.push_back(path);
    }
    return paths;
  }
  if (!std::filesystem::exists(kDefaultInput)) {
    const std::string command =
        std::string("bash '") + DECLSIFT_GEN_CORPUS + "' 30M " + kDefaultInput;
    if (std::system(command.c_str()) != 0) return {};
  }
  return {kDefaultInput};
}

bool readWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string sizeLabel(std::size_t bytes) {
  std::ostringstream label;
  label.precision(3);
  label << static_cast<double>(bytes) / 1e6 << "MB";
  return label.str();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const std::vector<std::string> paths = inputPaths();
  if (paths.empty()) return 1;
  // Every registered benchmark refers to its input for the whole run.
  std::vector<std::string> inputs(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!readWhole(paths[i], inputs[i])) return 1;
    const std::string size = sizeLabel(inputs[i].size());
    const std::string& source = inputs[i];
    // The process's CPU time: wall time would count whatever else the
    // machine is doing.
    for (const Stage& stage : kStages) {
      benchmark::RegisterBenchmark(std::string(stage.name).append(size).c_str(), stage.run, source)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
