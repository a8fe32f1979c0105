/*
 * Cuts a line into fields by moving a cursor over a private copy; each token found replaces the
 * one before it in a shared buffer.
 */
#include "geokern/vector/tokenizer.h"

void TTokenizer::SetText(std::string_view line) {
  line_.assign(line);
  cursor_ = 0;
  token_.clear();
  token_.reserve(line_.size() + 3);
}

bool TTokenizer::NextToken() {
  const size_t n = line_.size();
  size_t i = cursor_;
  while (i < n && line_[i] == ' ') ++i;
  // Returns before the clear below, so the previous token stays readable after the line ends.
  if (i >= n || line_[i] == '\r' || line_[i] == '\n') {
    cursor_ = n;
    return false;
  }
  token_.clear();
  if (line_[i] != quote_) {
    size_t start = i;
    while (i < n && line_[i] != separator_ && line_[i] != '\r' && line_[i] != '\n') ++i;
    token_.assign(line_, start, i - start);
    // Consuming one comma makes a,,b yield a, an empty token and b, while a trailing comma yields
    // nothing more.
    if (i < n && line_[i] == separator_) ++i;
    cursor_ = i;
    return true;
  }
  ++i;  // the opening quote
  for (;;) {
    if (i >= n) {  // never closed
      cursor_ = n;
      token_.clear();
      return false;
    }
    char c = line_[i++];
    if (c == quote_) break;
    if (c == '\\') {
      if (i >= n) continue;  // a backslash at the very end: unclosed
      c = line_[i++];
    }
    token_.push_back(c);
  }
  while (i < n && line_[i] != separator_) ++i;
  if (i < n) ++i;
  cursor_ = i;
  return true;
}
