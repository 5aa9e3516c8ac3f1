#pragma once

#include <span>
#include <string>
#include <vector>

#include "extract/rich_file.h"

namespace declsift::extract {

// FILE's document (richDocument) with its DECLs taken from `declBlocks`, in
// order, in place of file.decls: for records written from where they were
// made, without first moving them all into one vector.
std::string richDocument(const RichFile& file, std::span<const std::vector<RichDecl>> declBlocks);

}  // namespace declsift::extract
