// Splits one line of comma-separated fields, some of them quoted, into
// tokens: the reader of attribute lines.
#pragma once
#include <string>
#include <string_view>

class TTokenizer {
 public:
  TTokenizer() = default;
  virtual ~TTokenizer() = default;

  // Copies the line and rewinds to its start.
  void SetText(std::string_view line);
  void SetText(const char* line) { SetText(std::string_view(line ? line : "")); }

  // Takes the next token into the token buffer; false when the line has no
  // more tokens.
  //  - Blanks before a token are skipped; a carriage return or line feed
  //    ends the line.
  //  - An unquoted token runs to the next comma (consumed), a carriage
  //    return, a line feed or the end of the line; its trailing blanks stay.
  //  - A quoted token runs to the next quote not taken literally by a
  //    backslash before it; the rest up to and including the next comma is
  //    skipped. A quote that is never closed yields no token and ends the
  //    line.
  [[nodiscard]] bool NextToken();

  const char* Token() const { return token_.c_str(); }
  const std::string& TokenText() const { return token_; }

 private:
  std::string line_;
  size_t cursor_ = 0;
  std::string token_;
  char separator_ = ',';
  char quote_ = '"';
};
