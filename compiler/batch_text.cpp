#include "compiler/batch_text.h"

#include "platform/platform.h"

// The next block of the text into block_; false at its end.
bool BatchText::Fill() {
  uint32_t got = 0;
  if (bytes_ != nullptr) {
    got = bytes_->size() - at_ < kBlock ? static_cast<uint32_t>(bytes_->size() - at_) : kBlock;
    block_.clear();
    block_.append(bytes_->data() + at_, got);
  } else {
    if (named_ && handle_ < 0 && !Open()) return false;
    block_.resize(kBlock);
    if (PlatRead(handle_, block_.data(), kBlock, &got) != 0) {
      readFailed_ = true;
      got = 0;
    }
    block_.resize(got);
  }
  taken_ = 0;
  at_ += got;
  return got != 0;
}

// Opens the named file where the reading stands.
bool BatchText::Open() {
  uint32_t position = 0;
  if (PlatOpen(path_.c_str(), kOpenRead, &handle_) != 0) {
    handle_ = -1;
  } else if (PlatSeek(handle_, static_cast<int32_t>(at_), kSeekStart, &position) != 0) {
    Pause();
  }
  if (handle_ < 0) readFailed_ = true;
  return handle_ >= 0;
}

void BatchText::Pause() {
  if (!named_ || handle_ < 0) return;
  PlatClose(handle_);
  handle_ = -1;
}

bool BatchText::NextByte(char* c) {
  if (ended_) return false;
  if (taken_ == block_.size() && !Fill()) {
    ended_ = true;
    return false;
  }
  *c = block_[taken_++];
  ended_ = *c == 0x1A;
  return !ended_;
}

// The next line into line_: up to LF, without the CR before it; a last
// line without LF counts when it holds anything. False at the text's end.
bool BatchText::NextLine() {
  line_.clear();
  char c = 0;
  bool any = false;
  while (NextByte(&c)) {
    if (c == '\n') {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      return true;
    }
    line_ += c;
    any = true;
  }
  if (!any) return false;
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

void BatchText::Rewind() {
  block_.clear();
  taken_ = at_ = 0;
  ended_ = false;
  current_ = static_cast<size_t>(-1);
  uint32_t position = 0;
  if (bytes_ == nullptr && handle_ >= 0 && PlatSeek(handle_, 0, kSeekStart, &position) != 0)
    readFailed_ = true;
}

bool BatchText::Scan() {
  Rewind();
  // The lines are counted up to the first Ctrl-Z; the encoding is judged
  // on every byte of the file.
  Utf8Scan scan;
  bool counting = true;
  bool any = false;  // bytes after the last LF
  while (Fill()) {
    Utf8ScanBlock(scan, reinterpret_cast<const uint8_t*>(block_.data()),
                  static_cast<uint32_t>(block_.size()));
    for (size_t i = 0; counting && i < block_.size(); i++) {
      char c = block_[i];
      if (c == 0x1A) {
        counting = false;
      } else if (c == '\n') {
        lines_++;
        any = false;
      } else {
        binary_ = binary_ || c == 0;
        any = true;
      }
    }
    if (bytes_ == nullptr && at_ > kBatchTextLimit) return false;
  }
  if (any) lines_++;
  utf8_ = Utf8ScanBeyondAscii(scan);
  if (readFailed_) return false;
  Rewind();
  return true;
}

ByteText BatchText::Line(size_t i, uint32_t* missing) {
  if (current_ == static_cast<size_t>(-1) || i < current_) Rewind();
  while (current_ != i) {
    if (!NextLine()) {
      // Only when the file changed or could not be read since the scan.
      readFailed_ = true;
      line_.clear();
      missing_ = 0;
      current_ = i;
      break;
    }
    current_++;
    missing_ = 0;
    if (utf8_ && current_ == i) line_ = Cp437FromUtf8(line_, &missing_);
  }
  if (missing != nullptr) *missing = missing_;
  return line_;
}
