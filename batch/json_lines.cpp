#include "batch/json_lines.h"

#include <cerrno>
#include <sys/uio.h>
#include <unistd.h>

#include "extract/json_writer.h"
#include "extract/utf8.h"

namespace declsift::batch {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

bool validUTF8(std::string_view text) {
  while (!text.empty()) {
    if (static_cast<unsigned char>(text[0]) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = extract::decodeFirstCharacter(text).length;
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// The line up to where the document or the failure text begins.
void appendHead(std::string& out, const FileOutcome& outcome) {
  out += "{\"path\":";
  extract::appendJSONString(out, outcome.path);
  if (!validUTF8(outcome.path)) {
    out += ",\"path_bytes\":\"";
    appendBase64(out, outcome.path);
    out += '"';
  }
  out += ",\"status\":";
  out += std::to_string(outcome.status);
  out += outcome.status == 0 ? ",\"records\":" : ",\"error\":";
}

constexpr std::string_view kTail = "}\n";

}  // namespace

void appendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t index = 0;
  for (; index + 3 <= bytes.size(); index += 3) {
    const auto group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])) << 16 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index + 1])) << 8 |
                       static_cast<unsigned char>(bytes[index + 2]);
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const std::size_t left = bytes.size() - index;
  if (left == 0) return;
  std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])) << 16;
  if (left == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index + 1])) << 8;
  out += kAlphabet[group >> 18];
  out += kAlphabet[(group >> 12) & 63];
  out += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
  out += '=';
}

void appendOutcomeLine(std::string& out, const FileOutcome& outcome) {
  appendHead(out, outcome);
  if (outcome.status == 0) {
    out += outcome.document;
  } else {
    extract::appendJSONString(out, outcome.failureText);
  }
  out += kTail;
}

LineOutput::LineOutput(int fd) : fd_(fd) { buffer_.reserve(kChunkBytes + 4096); }

bool LineOutput::add(const FileOutcome& outcome) {
  if (errorNumber_ != 0) return false;
  if (outcome.status != 0 || outcome.document.size() < kChunkBytes / 4) {
    appendOutcomeLine(buffer_, outcome);
    return buffer_.size() < kChunkBytes || flush();
  }
  appendHead(buffer_, outcome);
  const bool written = writeAll(buffer_, outcome.document, kTail);
  buffer_.clear();
  return written;
}

bool LineOutput::add(std::string_view text) {
  if (errorNumber_ != 0) return false;
  buffer_ += text;
  return buffer_.size() < kChunkBytes || flush();
}

bool LineOutput::flush() {
  if (errorNumber_ != 0) return false;
  const bool written = writeAll(buffer_, {}, {});
  buffer_.clear();
  return written;
}

// Writes the pieces whole; a short write continues where it stopped.
bool LineOutput::writeAll(std::string_view first, std::string_view second, std::string_view third) {
  iovec pieces[3] = {{const_cast<char*>(first.data()), first.size()},
                     {const_cast<char*>(second.data()), second.size()},
                     {const_cast<char*>(third.data()), third.size()}};
  iovec* next = pieces;
  int remaining = 3;
  auto skipWritten = [&](std::size_t written) {
    while (remaining > 0 && written >= next->iov_len) {
      written -= next->iov_len;
      ++next;
      --remaining;
    }
    if (remaining > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= written;
    }
  };
  skipWritten(0);
  while (remaining > 0) {
    const ssize_t count = ::writev(fd_, next, remaining);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      errorNumber_ = count < 0 ? errno : EIO;
      return false;
    }
    skipWritten(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace declsift::batch
