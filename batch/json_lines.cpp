#include "batch/json_lines.h"

#include "batch/stop_signals.h"
#include "batch/write_whole.h"
#include "extract/json_writer.h"

namespace declsift::batch {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// The line up to where the document or the failure text begins.
void appendHead(std::string& out, const FileOutcome& outcome) {
  out += "{\"path\":";
  extract::appendJSONString(out, outcome.path);
  // A path whose bytes a JSON reader cannot get back from "path".
  if (extract::wellFormedUTF8(outcome.path) != outcome.path) {
    out += ",\"path_bytes\":\"";
    appendBase64(out, outcome.path);
    out += '"';
  }
  out += ",\"status\":";
  out += std::to_string(outcome.status);
  if (outcome.status != 0) {
    out += ",\"error\":";
  } else {
    out += outcome.richDocument ? ",\"file\":" : ",\"records\":";
  }
}

constexpr std::string_view kTail = "}\n";

// Runs `append` on `out` all or nothing: when it throws (memory has run
// out), `out` is cut back to what it held, so that it never ends in part
// of a line that a later flush would write.
template <typename Append>
void appendWhole(std::string& out, Append append) {
  const std::size_t size = out.size();
  try {
    append();
  } catch (...) {
    out.resize(size);
    throw;
  }
}

}  // namespace

void appendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto byte = [&](std::size_t index) -> std::uint32_t {
    return index < bytes.size() ? static_cast<unsigned char>(bytes[index]) : 0;
  };
  // Each group of three bytes (the last one padded with zeros) gives four
  // characters; "=" stands for those made of padding alone.
  for (std::size_t index = 0; index < bytes.size(); index += 3) {
    const std::uint32_t group = byte(index) << 16 | byte(index + 1) << 8 | byte(index + 2);
    const std::size_t left = bytes.size() - index;
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
}

void appendOutcomeLine(std::string& out, const FileOutcome& outcome) {
  appendWhole(out, [&] {
    appendHead(out, outcome);
    if (outcome.status == 0) {
      out += outcome.document;
    } else {
      extract::appendJSONString(out, outcome.failureText);
    }
    out += kTail;
  });
}

LineOutput::LineOutput(int fd) : fd_(fd) { buffer_.reserve(kChunkBytes + 4096); }

bool LineOutput::add(const FileOutcome& outcome) {
  if (errorNumber_ != 0) return false;
  if (outcome.status != 0 || outcome.document.size() < kChunkBytes / 4) {
    appendOutcomeLine(buffer_, outcome);
    return buffer_.size() < kChunkBytes || flush();
  }
  appendWhole(buffer_, [&] { appendHead(buffer_, outcome); });
  const bool written = writeAll(buffer_, outcome.document, kTail);
  buffer_.clear();
  return written;
}

bool LineOutput::add(std::string_view text, std::string_view terminator) {
  if (errorNumber_ != 0) return false;
  appendWhole(buffer_, [&] {
    buffer_ += text;
    buffer_ += terminator;
  });
  return buffer_.size() < kChunkBytes || flush();
}

bool LineOutput::flush() {
  if (errorNumber_ != 0) return false;
  const bool written = writeAll(buffer_, {}, {});
  buffer_.clear();
  return written;
}

bool LineOutput::writeAll(std::string_view first, std::string_view second, std::string_view third) {
  if (first.empty() && second.empty() && third.empty()) return true;
  const StopSignalsHeld held;
  errorNumber_ = writeWhole(fd_, {first, second, third});
  return errorNumber_ == 0;
}

}  // namespace declsift::batch
