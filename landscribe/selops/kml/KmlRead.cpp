#include "landscribe/selops/kml/KmlRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <new>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/kml/KmlTuples.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

using kml::IsBlank;
using kml::Number;
using kml::Words;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerAscii(c);
  return r;
}

// An element's name after its namespace prefix, if any.
std::string_view LocalName(std::string_view Name) {
  const size_t colon = Name.rfind(':');
  return colon == std::string_view::npos ? Name : Name.substr(colon + 1);
}

// Whether an element's name, after its namespace prefix if any, is Local
// (lower case); letters compared without regard to case.
bool LocalNameIs(std::string_view Name, std::string_view Local) {
  Name = LocalName(Name);
  if (Name.size() != Local.size()) return false;
  for (size_t i = 0; i < Name.size(); ++i)
    if (LowerAscii(Name[i]) != Local[i]) return false;
  return true;
}

// The end of an element's name that starts at p: names end at a blank, at
// '/', '>' or at the end of the line.
const char* NameEnd(const char* p, const char* end) {
  while (p < end && !IsBlank(*p) && *p != '>' && *p != '/') ++p;
  return p;
}

// Whether a file in the encoding Name (any case) can be read byte by byte:
// the markup and the numbers, all that is read, are ASCII, and these
// encodings keep every ASCII character its own byte and never use such a
// byte inside another character. Text beyond ASCII is never read.
bool AsciiCompatible(std::string_view Name) {
  const std::string n = Lower(Name);
  const auto numbered = [&](std::string_view Prefix, int Low, int High) {
    if (n.size() <= Prefix.size() || n.compare(0, Prefix.size(), Prefix) != 0) return false;
    int v = 0;
    const auto r = std::from_chars(n.data() + Prefix.size(), n.data() + n.size(), v);
    return r.ec == std::errc() && r.ptr == n.data() + n.size() && n[Prefix.size()] != '0' && v >= Low && v <= High;
  };
  return n == "utf-8" || n == "us-ascii" || n == "ascii" || n == "latin1" || n == "cp1251" || n == "koi8-r" ||
         n == "koi8-u" || n == "ibm866" || n == "cp866" || numbered("iso-8859-", 1, 16) ||
         numbered("windows-", 1250, 1258);
}

// The end of the XML declaration at the start of Line, as the XML grammar
// has it: a version 1.x, then an optional
// encoding and an optional standalone, in that order, each quoted with
// either quote, blanks free around '='. A text decoded from UTF-16 was
// decided by its bytes (Decoded); another must name an encoding it can be
// read in (AsciiCompatible). npos, with Why saying what is wrong, otherwise.
size_t DeclarationEnd(std::string_view Line, bool Decoded, std::string& Why) {
  size_t i = 0;
  const auto blank = [&](size_t k) { return k < Line.size() && IsBlank(Line[k]); };
  const auto skipBlanks = [&] {
    const size_t b = i;
    while (blank(i)) ++i;
    return i > b;
  };
  // One pseudo-attribute: Name Eq quoted value; false when it is not there.
  const auto attribute = [&](std::string_view Name, std::string& Value) {
    const size_t back = i;
    if (!skipBlanks() || Line.substr(i, Name.size()) != Name) {
      i = back;
      return false;
    }
    i += Name.size();
    skipBlanks();
    if (i >= Line.size() || Line[i] != '=') {
      i = back;
      return false;
    }
    ++i;
    skipBlanks();
    if (i >= Line.size() || (Line[i] != '"' && Line[i] != '\'')) {
      i = back;
      return false;
    }
    const size_t end = Line.find(Line[i], i + 1);
    if (end == std::string_view::npos) {
      i = back;
      return false;
    }
    Value = std::string(Line.substr(i + 1, end - i - 1));
    i = end + 1;
    return true;
  };
  Why = kKmlBadDeclarationText;
  if (Line.substr(i, 5) != "<?xml") return std::string_view::npos;
  i += 5;
  std::string version, encoding, standalone;
  if (!attribute("version", version)) return std::string_view::npos;
  if (version.size() < 3 || version.compare(0, 2, "1.") != 0 ||
      version.find_first_not_of("0123456789", 2) != std::string::npos) {
    Why = kKmlBadVersionText + version;
    return std::string_view::npos;
  }
  const bool hasEncoding = attribute("encoding", encoding);
  if (attribute("standalone", standalone) && standalone != "yes" && standalone != "no") return std::string_view::npos;
  skipBlanks();
  if (Line.substr(i, 2) != "?>") return std::string_view::npos;
  if (hasEncoding && !Decoded && !AsciiCompatible(encoding)) {
    Why = kKmlBadEncodingText + encoding;
    return std::string_view::npos;
  }
  Why.clear();
  return i + 2;
}

std::string FullName(const std::string& Name) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::path(sys::ToSystemPath(ChangeFileExt(Name, ".sf"))), ec);
  return ec ? Name : p.string();
}

bool SameFile(const std::string& a, const std::string& b) { return FullName(a) == FullName(b); }

bool IsOpenMap(const std::string& SfName) {
  for (int32_t k = 1; k <= Project.Count; ++k)
    if (Project.ElProject[k].SFFileOpen && SameFile(Project.ElProject[k].FileName, SfName)) return true;
  return false;
}

// The lines of a text file read in pieces into one reused buffer, with the
// line ends of NextTextLine (CR, LF, CR LF and LF CR). A line stays valid
// until the next call. Large files are not read whole: fresh memory for a
// whole file costs more in page faults than the reading itself.
class TLineReader {
 public:
  // How the file's text is held: bytes as they are, UTF-16 decoded, or
  // UTF-32, which is not read.
  enum class TForm { Bytes, Utf16, Utf32 };

  bool Open(const std::string& Name) {
    fBeg = fEnd = 0;
    fOffset = 0;
    fEof = false;
    fForm = TForm::Bytes;
    if (!fFile.Open(Name, sys::File::kRead)) return false;
    // A small file gets a buffer of about its own size: clearing a whole
    // piece for it would cost more than reading it. Its first piece is read
    // at once, so that a small file takes one read in all.
    const int64_t size = fFile.SizeAtOpen();
    const size_t want = size >= 0 && uint64_t(size) < kPiece ? std::max<size_t>(size_t(size) + 1, 4096) : kPiece;
    if (fBuf.size() < want) fBuf.resize(want);
    // A file smaller than a piece is read as far as it reached when it was
    // opened, so that its one read needs no second one to meet its end.
    fLimit = want < kPiece ? size : -1;
    if (!Fill()) return false;
    // A byte-order mark, or the first character '<' with a zero byte beside
    // it, tells the wider encodings (a zero byte is no character of text).
    unsigned char head[4] = {1, 1, 1, 1};
    std::memcpy(head, fBuf.data(), std::min<size_t>(fEnd, 4));
    const auto starts = [&](std::initializer_list<int> b) {
      size_t i = 0;
      for (int c : b)
        if (head[i++] != c) return false;
      return true;
    };
    if (starts({0xFF, 0xFE, 0, 0}) || starts({0, 0, 0xFE, 0xFF})) {
      fForm = TForm::Utf32;
      return true;
    }
    const bool little = starts({0xFF, 0xFE}) || starts({'<', 0});
    if (little || starts({0xFE, 0xFF}) || starts({0, '<'})) {
      fForm = TForm::Utf16;
      return Decode16(little);
    }
    return true;
  }
  void Close() { fFile.Close(); }
  TForm Form() const { return fForm; }
  bool Next(std::string_view& Line) {
    for (;;) {
      const char* b = fBuf.data() + fBeg;
      const char* e = fBuf.data() + fEnd;
      const char* p = b;
      while (p < e && *p != '\n' && *p != '\r') ++p;
      if (p < e && (p + 1 < e || fEof)) {
        Line = std::string_view(b, size_t(p - b));
        fBeg = size_t(p - fBuf.data()) + 1;
        if (fBeg < fEnd && (fBuf[fBeg] == '\n' || fBuf[fBeg] == '\r') && fBuf[fBeg] != *p) ++fBeg;
        return true;
      }
      if (p == e && fEof) {
        if (fBeg == fEnd) return false;
        Line = std::string_view(b, size_t(e - b));
        fBeg = fEnd;
        return true;
      }
      if (!Fill()) return false;
    }
  }

 private:
  static constexpr size_t kPiece = size_t(4) << 20;
  // Keeps the unread rest at the front and reads on behind it; a line
  // longer than the buffer doubles it.
  bool Fill() {
    const size_t rest = fEnd - fBeg;
    if (rest > 0 && fBeg > 0) std::memmove(fBuf.data(), fBuf.data() + fBeg, rest);
    fBeg = 0;
    fEnd = rest;
    if (fEnd == fBuf.size()) fBuf.resize(fBuf.size() * 2);
    size_t room = fBuf.size() - fEnd;
    if (fLimit >= 0) room = size_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(room), fLimit - fOffset)));
    const int64_t got = fFile.ReadAt(fOffset, fBuf.data() + fEnd, room);
    if (got < 0) return false;
    fOffset += got;
    fEnd += size_t(got);
    // A read that fills less than it asked for has met the end (it goes on
    // over short transfers): a small file takes one read, not three.
    if (size_t(got) < room || (fLimit >= 0 && fOffset >= fLimit)) fEof = true;
    return true;
  }
  // The whole file decoded from UTF-16 into the buffer, as the program's
  // text: a character beyond Windows-1251 becomes '?', the byte-order mark
  // is dropped, an odd last byte too. UTF-16 files are rare and small
  // enough to decode at once.
  bool Decode16(bool Little) {
    std::string raw;
    fBeg = fEnd = 0;
    const int64_t size = fFile.Size();
    if (size < 0) return false;
    try {
      raw.resize(size_t(size));
      const int64_t got = fFile.ReadAt(0, raw.data(), raw.size());
      if (got < 0) return false;
      std::u16string units(size_t(got) / 2, u'\0');
      for (size_t i = 0; i < units.size(); ++i) {
        const unsigned char a = raw[2 * i], b = raw[2 * i + 1];
        units[i] = char16_t(Little ? a | b << 8 : a << 8 | b);
      }
      raw.clear();
      raw.shrink_to_fit();
      const std::u16string_view text = std::u16string_view(units).substr(!units.empty() && units[0] == 0xFEFF);
      fBuf = sys::Utf16ToCp1251(text);
    } catch (const std::bad_alloc&) {
      return false;
    }
    fEnd = fBuf.size();
    fEof = true;
    return true;
  }

  sys::File fFile;
  std::string fBuf;
  size_t fBeg = 0, fEnd = 0;
  int64_t fOffset = 0;
  int64_t fLimit = -1;  // where a small file ends (its size when opened); -1: read to its end
  bool fEof = false;
  TForm fForm = TForm::Bytes;
};

// The sheet's plane frame is the frame of its own degrees, so that the map
// passes the checks of the map window when it is opened (a zero plane frame
// is refused there).
bool FrameInOwnCoordinates(ISFFile* SF) {
  BaseSFType h;
  if (!SF->GetSFHdr(h)) return false;
  h.RectGaussD = h.AngleLocD;
  h.GaussUnit = 1;
  return SF->SetSFHdr(h);
}
class TKmlReader {
 public:
  TKmlReader(const std::string& P, const std::string& L, const std::string& A, bool Convert)
      : fPoint(P), fLine(L), fArea(A), fConvert(Convert) {}

  // Reads the file; false, with Why, when nothing was read from it. Left
  // says what of a file that was read was left unread, or is empty.
  bool File(const std::string& Name, std::string& Why, std::string& Left) {
    WorkMetric->Clear();
    Start();
    // The whole tuples of the file are read ahead only for a run they
    // decide, by a reader of its own from the kind the file starts with.
    fTuples.StartFile([&Name, kind = fKind, this] {
      TKmlReader whole(fPoint, fLine, fArea, fConvert);
      return whole.WholePairsOnly(Name, kind);
    });
    Left.clear();
    const int32_t before = fWritten;
    bool read = Lines(Name, Why);
    fLines.Close();
    WorkMetric->Clear();
    fPts.clear();
    const auto add = [&Left](const char* What, int64_t Count) {
      if (Count == 0) return;
      if (!Left.empty()) Left += "; ";
      Left += What + std::to_string(Count);
    };
    // Tracks hold their points in elements of their own, which are not
    // read; a file of tracks alone has lost them all, not lacked them.
    add(kKmlTracksLeftText, fGxTracks);
    add(kKmlOwnTracksLeftText, fOwnTracks);
    // Values of coordinates that made no whole tuple: what they belonged to
    // is shorter than the file; values split by a guess may be misplaced.
    add(kKmlValuesLeftText, fValuesLeft);
    add(kKmlValuesGuessedText, fValuesGuessed);
    if (read && fWritten == before) {
      if (fElements > 0)
        Why = Left.empty() ? kKmlNoPointsText : std::string(kKmlNoPointsText) + "; " + Left;
      else
        Why = Left.empty() ? kKmlNoCoordinatesText : Left;
      Left.clear();
      read = false;
    }
    return read;
  }
  int32_t Written() const { return fWritten; }
  // Whether the whole tuples of the file Name are pairs (KmlTuples.h), the
  // file read to its end with the kind Kind and nothing written.
  bool WholePairsOnly(const std::string& Name, int32_t Kind) {
    fSurveyOnly = true;
    fKind = Kind;
    Start();
    fTuples.StartFile(nullptr);
    std::string why;
    (void)Lines(Name, why);  // a file that fails now is told by the reading that asked; what was read tells
    fLines.Close();
    return fTuples.WholePairsOnly();
  }
  // An object the new map would not take: the map is not made, as it
  // would lack it.
  bool Failed() const { return fFailed; }

 private:
  // What the text being read is part of.
  enum class TMode { Text, Tag, Comment, CData, Coords };

  // The state of a file's reading at its start.
  void Start() {
    fMode = TMode::Text;
    fElements = 0;
    fGxTracks = fOwnTracks = 0;
    fDepth = 0;
    fBindings.clear();
    fValuesLeft = fValuesGuessed = 0;
    fTuples.Reset();
    // What a file before counted in an element it never closed is not
    // this file's.
    (void)fTuples.TakeLeft();     // dropped with that element
    (void)fTuples.TakeGuessed();  // likewise
  }

  bool Lines(const std::string& Name, std::string& Why) {
    std::string_view line;
    if (!fLines.Open(Name)) {
      Why = kKmlCannotOpenText;
      return false;
    }
    // UTF-32 is written by no KML writer we know of; it is not read.
    if (fLines.Form() == TLineReader::TForm::Utf32) {
      Why = std::string(kKmlBadEncodingText) + "UTF-32";
      return false;
    }
    if (!fLines.Next(line)) return true;
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    // The declaration is optional; when there is one it must be whole, of
    // XML 1.x and of an encoding the text can be read in. It may run over a
    // few lines.
    if (line.substr(0, 5) == "<?xml" && (line.size() == 5 || IsBlank(line[5]))) {
      std::string decl(line);
      for (int more = 0; decl.find("?>") == std::string::npos && more < kDeclarationLines && fLines.Next(line); ++more)
        (decl += ' ') += line;
      const size_t end = DeclarationEnd(decl, fLines.Form() == TLineReader::TForm::Utf16, Why);
      if (end == std::string_view::npos) return false;
      // The root element may follow the declaration on its line.
      Line(std::string_view(decl).substr(end));
    } else {
      Line(line);
    }
    while (fLines.Next(line)) Line(line);
    return true;
  }

  // One line of the file, its markup in order: a geometry tag sets the
  // kind, a coordinates element makes one object of that kind. Comments and
  // character data hold no markup.
  void Line(std::string_view line) {
    const char* p = line.data();
    const char* end = p + line.size();
    fOneLine = false;
    while (p < end) {
      switch (fMode) {
        case TMode::Text: {
          // Every test is of a tag: a line without '<' has none.
          const void* lt = std::memchr(p, '<', size_t(end - p));
          if (lt == nullptr) return;
          p = Markup(static_cast<const char*>(lt) + 1, end);
          break;
        }
        case TMode::Tag: p = TagRest(p, end); break;
        case TMode::Comment: p = Past(p, end, "-->"); break;
        case TMode::CData: p = Past(p, end, "]]>"); break;
        case TMode::Coords: p = CoordsText(p, end); break;
      }
    }
  }

  // After the '<' of markup in text.
  const char* Markup(const char* p, const char* end) {
    const std::string_view rest(p, size_t(end - p));
    fCoordsTag = false;
    fTrackTag = false;
    fStartTag = false;
    fTagLast = 0;
    fQuote = 0;
    fAttr = TAttr::None;
    if (rest.substr(0, 3) == "!--") {
      fMode = TMode::Comment;
      return p + 3;
    }
    if (rest.substr(0, 8) == "![CDATA[") {
      fMode = TMode::CData;
      return p + 8;
    }
    fMode = TMode::Tag;
    if (p < end && *p == '/') EndElement();
    if (p < end && (*p == '/' || *p == '?' || *p == '!')) return p;
    fStartTag = true;
    const char* n = NameEnd(p, end);
    const std::string_view name(p, size_t(n - p));
    if (LocalNameIs(name, "point"))
      fKind = 1;
    else if (LocalNameIs(name, "linestring"))
      fKind = fConvert ? 3 : 2;
    else if (LocalNameIs(name, "linearring"))
      fKind = 3;
    else if (LocalNameIs(name, "coordinates"))
      fCoordsTag = true;
    else if (LocalName(name) == "Track") {
      // Its namespace is known only at the tag's end: the tag may declare it.
      fTrackTag = true;
      const size_t colon = name.rfind(':');
      fTrackPrefix.assign(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon));
    }
    return n;
  }

  // The namespaces whose elements this reader knows by name.
  enum class TVocab : uint8_t { Other, Gx, Kml23 };

  static TVocab VocabOf(std::string_view Uri) {
    if (Uri == "http://www.google.com/kml/ext/2.2") return TVocab::Gx;
    if (Uri == "http://www.opengis.net/kml/2.3") return TVocab::Kml23;
    return TVocab::Other;
  }

  // The namespace of a prefix ("" the default one) where the tag being
  // read stands: the innermost declaration in force. A "gx" that nothing
  // declares is Google's extension all the same, as writers that leave the
  // declaration out mean it; an element of no namespace is of no known one.
  TVocab Resolve(std::string_view Prefix) const {
    for (auto b = fBindings.rbegin(); b != fBindings.rend(); ++b)
      if (b->Prefix == Prefix) return b->Vocab;
    return Prefix == "gx" ? TVocab::Gx : TVocab::Other;
  }

  // An end tag closes the innermost element with its declarations.
  void EndElement() {
    if (fDepth > 0) --fDepth;
    while (!fBindings.empty() && fBindings.back().Level > fDepth) fBindings.pop_back();
  }

  // The '>' of a start tag: the element opens (and at once closes when the
  // tag ends with '/'), its declarations in force within it; a track of
  // Google's extension or of KML 2.3 is counted, each apart.
  void StartTagEnd() {
    ++fDepth;
    if (fTrackTag) {
      const TVocab v = Resolve(fTrackPrefix);
      if (v == TVocab::Gx) ++fGxTracks;
      if (v == TVocab::Kml23) ++fOwnTracks;
    }
    if (fTagLast == '/') EndElement();
  }

  // One character of a start tag outside a quoted value: the names of its
  // attributes are followed so that namespace declarations are taken.
  void AttrChar(char c) {
    if (IsBlank(c) || c == '/') {
      if (fAttr == TAttr::Name) fAttr = TAttr::AfterName;
    } else if (c == '=') {
      // "xmlns" declares the default namespace, "xmlns:p" the prefix p.
      const bool decl = fAttr != TAttr::None && (fAttrName == "xmlns" || fAttrName.rfind("xmlns:", 0) == 0);
      fAttr = decl ? TAttr::Equals : TAttr::None;
    } else {
      if (fAttr != TAttr::Name) fAttrName.clear();
      fAttr = TAttr::Name;
      fAttrName += c;
    }
  }

  // The rest of a tag, its attributes' values quoted; a coordinates tag
  // that is not empty opens the element's text.
  const char* TagRest(const char* p, const char* end) {
    for (; p < end; ++p) {
      const char c = *p;
      if (fQuote != 0) {
        if (c != fQuote) {
          if (fAttr == TAttr::Value) fAttrValue += c;
          continue;
        }
        fQuote = 0;
        if (fAttr == TAttr::Value) {
          const size_t colon = fAttrName.find(':');
          const std::string_view prefix =
              colon == std::string::npos ? std::string_view() : std::string_view(fAttrName).substr(colon + 1);
          fBindings.push_back(TBinding{fDepth + 1, std::string(prefix), VocabOf(fAttrValue)});
        }
        fAttr = TAttr::None;
        continue;
      }
      if (c == '"' || c == '\'') {
        fQuote = c;
        if (fAttr == TAttr::Equals) {
          fAttr = TAttr::Value;
          fAttrValue.clear();
        } else {
          fAttr = TAttr::None;
        }
      } else if (c == '>') {
        fMode = TMode::Text;
        if (fStartTag) StartTagEnd();
        if (fCoordsTag) {
          ++fElements;
          if (fTagLast != '/') {
            fMode = TMode::Coords;
            fOneLine = true;
            fPts.clear();
            fTuples.Reset();
          }
        }
        return p + 1;
      } else if (fStartTag) {
        AttrChar(c);
      }
      fTagLast = c;
    }
    return end;
  }

  const char* Past(const char* p, const char* end, std::string_view Close) {
    const size_t at = std::string_view(p, size_t(end - p)).find(Close);
    if (at == std::string_view::npos) return end;
    fMode = TMode::Text;
    return p + at + Close.size();
  }

  // Text of a coordinates element up to its end tag or the end of the
  // line; other markup inside it is passed over.
  const char* CoordsText(const char* p, const char* end) {
    const char* lt = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
    if (lt == nullptr) {
      fTuples.Piece(std::string_view(p, size_t(end - p)), fPts);
      return end;
    }
    const std::string_view text(p, size_t(lt - p));
    const char* n = lt + 1 < end && lt[1] == '/' ? NameEnd(lt + 2, end) : nullptr;
    if (n == nullptr || !LocalNameIs(std::string_view(lt + 2, size_t(n - lt - 2)), "coordinates")) {
      fTuples.Piece(text, fPts);
      fOneLine = false;
      const char* gt = static_cast<const char*>(std::memchr(lt, '>', size_t(end - lt)));
      return gt == nullptr ? end : gt + 1;
    }
    if (fOneLine && fKind <= 1) {
      OneLinePoint(text);
    } else {
      fTuples.Piece(text, fPts);
      fTuples.End(fPts);
      fValuesLeft += fTuples.TakeLeft();
      fValuesGuessed += fTuples.TakeGuessed();
      WriteElement();
    }
    fMode = TMode::Tag;
    fCoordsTag = false;
    fTrackTag = false;
    fStartTag = false;
    fQuote = 0;
    EndElement();
    return n;
  }

  // A coordinates element on one line with no line or ring tag before it:
  // inside a Point its first two words are the point; with no geometry tag
  // met yet nothing is written.
  void OneLinePoint(std::string_view text) {
    if (fKind != 1) return;
    const std::string norm = NormalizeSeparators(text);
    const std::vector<std::string_view> w = Words(norm);
    double lon = 0, lat = 0;
    if (w.size() < 2 || !Number(w[0], lon) || !Number(w[1], lat)) {
      // No point of what the element holds: all of it is left.
      fValuesLeft += int64_t(w.size());
      return;
    }
    fPts.assign(1, TPointDouble{lat, lon});
    WriteElement();
  }

  // The points of the element as one object of the kind: a point, a line,
  // or a closed area.
  void WriteElement() {
    if (fSurveyOnly) {
      fPts.clear();
      return;
    }
    WorkMetric->Clear();
    // An element without any point describes no object: nothing is written.
    if (fPts.empty()) return;
    if (!WorkMetric->AddSubObj(fPts.data(), int(fPts.size())) || (fKind == 3 && !WorkMetric->LockMetric()))
      fFailed = true;
    else
      Write(fKind == 2 ? fLine : fKind == 3 ? fArea : fPoint);
    WorkMetric->Clear();
    fPts.clear();
  }

  void Write(const std::string& Code) {
    if (WorkMap->AddObjToMem(Code.c_str(), fKind, nullptr, nullptr, WorkMetric, nullptr))
      ++fWritten;
    else
      fFailed = true;
  }

  // A declaration split over more lines than this is not one.
  static constexpr int kDeclarationLines = 8;

  std::string fPoint, fLine, fArea;
  bool fConvert;
  int32_t fKind = 0;  // carried from file to file
  int32_t fWritten = 0;
  int32_t fElements = 0;  // coordinates elements of the file being read
  // Its track elements, whose points are not read: gx:Track, KML 2.3's Track.
  int64_t fGxTracks = 0, fOwnTracks = 0;
  int64_t fValuesLeft = 0;     // values of its coordinates put into no point
  int64_t fValuesGuessed = 0;  // lone values split into tuples by a guess
  bool fSurveyOnly = false;    // reading a file's whole tuples ahead: nothing is written
  // The elements open around the text being read, and the namespace
  // declarations in force there, each with the depth of the element that
  // made it.
  struct TBinding {
    int32_t Level;
    std::string Prefix;
    TVocab Vocab;
  };
  int32_t fDepth = 0;
  std::vector<TBinding> fBindings;
  // The attribute of the start tag being read: in its name, after it, at
  // the '=' of a namespace declaration, or in that declaration's value.
  enum class TAttr : uint8_t { None, Name, AfterName, Equals, Value };
  TAttr fAttr = TAttr::None;
  std::string fAttrName, fAttrValue;
  bool fStartTag = false;   // the tag being read is a start tag
  bool fTrackTag = false;   // it is a track's, of the prefix fTrackPrefix
  std::string fTrackPrefix;
  bool fFailed = false;
  TMode fMode = TMode::Text;
  bool fCoordsTag = false;         // the tag being read opens a coordinates element
  char fTagLast = 0;               // the tag's last character before '>' ('/': empty element)
  char fQuote = 0;                 // the quote of the attribute value being read, or 0
  bool fOneLine = false;           // the coordinates element was opened on the line being read
  std::vector<TPointDouble> fPts;  // the points of the element being read, kept from element to element
  kml::TTupleReader fTuples;
  TLineReader fLines;
};

}  // namespace

bool ReadKmlFiles(const std::vector<std::string>& Files, const std::string& SfName, const std::string& PointCode,
                  const std::string& LineCode, const std::string& AreaCode, bool ConvertLines,
                  std::vector<std::string>* Unread, std::vector<std::string>* PartlyRead) {
  if (Unread != nullptr) Unread->clear();
  if (PartlyRead != nullptr) PartlyRead->clear();
  if (Files.empty() || SfName.empty() || PointCode.empty() || LineCode.empty() || WorkMap == nullptr ||
      WorkMetric == nullptr)
    return false;
  // A map that is open in the window is never replaced.
  if (IsOpenMap(SfName)) return false;
  // The map is built beside its name and replaces an earlier one only when
  // whole: a failed reading leaves that as it was and nothing of itself.
  TNewMapBuild build(WorkMap, SfName);
  if (!build.Start() || !WorkMap->Reset()) return false;  // the false reports the failure
  TKmlReader reader(PointCode, LineCode, AreaCode, ConvertLines);
  std::string why, left;
  for (const std::string& f : Files) {
    if (!reader.File(f, why, left)) {
      if (Unread != nullptr) Unread->push_back(f + " - " + why);
    } else if (!left.empty() && PartlyRead != nullptr) {
      PartlyRead->push_back(f + " - " + left);
    }
  }
  // Nothing read makes no map.
  bool ok = !reader.Failed() && reader.Written() > 0 && WorkMap->FinishWriteFromMemToFile();
  if (ok && !IsMapEmpty(WorkMap)) ok = RecalcMapFrame(WorkMap) && FrameInOwnCoordinates(WorkMap);
  ok = ok && build.Commit();
  build.Drop();
  WorkMetric->Clear();
  return ok;
}
