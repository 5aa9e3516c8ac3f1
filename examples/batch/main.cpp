// batch_count DIR...: walks the directories as declsift-batch does and
// prints, for each Go file in walk order, its path and how many functions
// and methods it declares, counted from the records that the batch layer's
// worker threads made; failures print their text.

#include <declsift/declsift.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  using namespace declsift;
  batch::RunOptions options;
  options.work = batch::Work::kRecords;
  options.jobs = 2;
  batch::OrderedRun run(std::vector<std::string>(argv + 1, argv + argc), options);
  batch::FileOutcome outcome;
  int status = 0;
  while (run.next(outcome)) {
    if (outcome.status != extract::kSuccess) {
      std::printf("%s: %s\n", outcome.path.c_str(), outcome.failureText.c_str());
      status = 1;
      continue;
    }
    int functions = 0;
    for (const extract::GoDecl& record : outcome.records) {
      if (record.Type == "func" || record.Type == "method") ++functions;
    }
    std::printf("%s: %d functions\n", outcome.path.c_str(), functions);
  }
  return status;
}
