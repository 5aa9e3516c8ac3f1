// Running out of memory inside the library: in a child process under an
// address-space limit, each entry point returns kOutOfMemory with its
// failure text, and the same process goes on to describe the next source.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "address_space.h"
#include "extract/describe.h"
#include "extract/json_writer.h"
#include "source/errno_text.h"

namespace declsift::extract {
namespace {

// What an entry point gave: its status, its failure text, its document.
struct Outcome {
  int status;
  std::string failureText;
  std::string document;
};
using EntryPoint = Outcome (*)(std::string_view source, const std::string& path);

Outcome viaDescribeSource(std::string_view source, const std::string& path) {
  Description description = describeSource(source, path);
  return {description.exitStatus, description.failureText, encodeDecls(description.records)};
}

Outcome viaEncodeSource(std::string_view source, const std::string& path) {
  EncodedDescription encoded = encodeSource(source, path);
  return {encoded.exitStatus, encoded.failureText, encoded.document};
}

// Runs in the child. The records and the document of `many` each need
// several times the 32 MB that the limit leaves, and far more than the
// stack that the parse gets under it.
// Reports both outcomes on stderr, where the death test reads them.
[[noreturn]] void describeUnderLimit(EntryPoint entryPoint) {
  std::string many = "package p\n";
  for (int i = 0; i < 400'000; ++i) many += "func F() {}\n";
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = addressSpaceInUse() + (std::size_t{32} << 20);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
  Outcome exhausted = entryPoint(many, "many.go");
  Outcome next = entryPoint("package p\nfunc G() {}\n", "next.go");
  std::fprintf(stderr, "%d %s|%d %s\n", exhausted.status, exhausted.failureText.c_str(),
               next.status, next.document.c_str());
  ::_exit(0);
}

TEST(OutOfMemoryDeathTest, EveryEntryPointReportsItAndTheProcessGoesOn) {
#ifdef DECLSIFT_NO_MEMORY_LIMITS
  GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
  const struct {
    const char* name;
    EntryPoint entryPoint;
  } entryPoints[] = {{"describeSource", viaDescribeSource}, {"encodeSource", viaEncodeSource}};
  for (const auto& entry : entryPoints) {
    SCOPED_TRACE(entry.name);
    EXPECT_EXIT(describeUnderLimit(entry.entryPoint), testing::ExitedWithCode(0),
                "^5 describe many.go: cannot allocate memory\\|0 \\[\\{\"name\":\"G\".*\\}\\]\n$");
  }
}

TEST(OutOfMemory, TextReadsAsTheReadFailureDoes) {
  EXPECT_EQ(std::string(kOutOfMemoryTextAfter), ": " + source::errnoText(ENOMEM));
}

}  // namespace
}  // namespace declsift::extract
