#pragma once

// describeSource, encodeSource and encodeRichSource with the parser's
// options made explicit. The public calls parse function bodies and the
// elements of composite literals for their errors only
// (syntax::Bodies::BracesOnly), since no record reads them; the tests and
// benchmarks compare that with a parse that builds every node.

#include <string>
#include <string_view>

#include "extract/describe.h"
#include "extract/describe_steps.h"
#include "extract/rich.h"
#include "syntax/parser.h"

namespace declsift::extract {

Description describeSourceWith(std::string_view source, const std::string& path,
                               syntax::ParseOptions options);
EncodedDescription encodeSourceWith(std::string_view source, const std::string& path,
                                    syntax::ParseOptions options);
EncodedRichDescription encodeRichSourceWith(std::string_view source, const std::string& path,
                                            syntax::ParseOptions options);

}  // namespace declsift::extract
