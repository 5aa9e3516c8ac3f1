#pragma once

namespace declsift::tools {

// Holds each of the three standard descriptors that the run was started
// without, so that no descriptor that the run opens (a directory, a file,
// the list's wake-up counter) takes its number and gets the output, or is
// read as the list: a held one fails every read and write with "bad file
// descriptor", as a closed one does.
void holdClosedStandardStreams();

}  // namespace declsift::tools
