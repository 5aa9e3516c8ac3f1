#pragma once

#include <string>

#include "extract/rich_file.h"

namespace declsift::extract {

// FILE as one line of compact JSON, its members in a fixed order, empty
// texts and lists, false flags and absent parts left out; strings escaped as
// in the default document (appendJSONString).
void appendRichDocument(std::string& out, const RichFile& file);
std::string richDocument(const RichFile& file);

// A generous guess at the size of FILE's document, so that it can be
// allocated once: a document held in a window of finished files should not
// hold much room beyond its text either.
std::size_t estimatedRichSize(const RichFile& file);

}  // namespace declsift::extract
