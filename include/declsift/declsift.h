#pragma once

// declsift as a library: the code that the declsift command runs, for
// programs that hold Go sources in memory and want the records themselves or
// the same JSON document without starting a process per file.
//
//   #include <declsift/declsift.h>
//
//   declsift::extract::Description description =
//       declsift::extract::describeSource(bytes, "pkg/file.go");
//   if (description.failed) {
//     // description.failureText is what the tool prints after "ERR: ";
//     // description.exitStatus is its exit status, 3.
//   } else {
//     // description.records: one GoDecl per reported declaration;
//     // encodeDecls(description.records) is the tool's output line without
//     // its line feed.
//   }
//
// encodeSource gives the same outcome with the document written straight
// from the declarations, without the records; the tool itself uses it.
//
// describeSource reads no file and writes nothing; the path only names the
// source in failure texts and anchors relative //line directive names. Calls
// share no state, so separate threads may describe sources at the same time.
//
// For whole trees, the batch layer walks paths as declsift-batch does
// (batch::Walk) and describes the files on worker threads, handing out the
// outcomes in walk order (batch::OrderedRun), as documents or records;
// batch::appendOutcomeLine writes declsift-batch's line for one.
//
// With CMake: find_package(declsift) and link declsift::declsift; without
// it: pkg-config --cflags --libs declsift.

#include "batch/json_lines.h"
#include "batch/ordered_run.h"
#include "batch/walk.h"
#include "extract/describe.h"
#include "extract/go_decl.h"
#include "extract/json_writer.h"
#include "extract/rich.h"
#include "extract/rich_json.h"
