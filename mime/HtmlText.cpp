/*
 * Converts HTML to plain text in two passes. The first pass walks the input once: it drops
 * comments and tags, skips the content of script, style, head and title, writes line breaks for
 * block tags, and keeps a pending blank so that a run of white space becomes one space. It also
 * resolves numeric references and a fixed set of named references to UTF-8. The second pass
 * squeezes runs of line breaks.
 */
#include "mime/HtmlText.h"

#include "mime/IdMessageStrings.h"
#include "platform/CodePage.h"

#include <cstdint>
#include <cstdlib>

namespace mv {
namespace {
// A reference to no character (NUL, a surrogate, past the last plane) stands
// for the replacement character.
void AppendReferenced(std::string &out, std::uint32_t code) {
  // These codes cannot be written as a character, so U+FFFD is written in their place.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    code = 0xFFFD;
  AppendUtf8(out, code);
}

// The references mail programs write; others stay as written.
bool AppendNamedReference(std::string &out, std::string_view name) {
  static const std::pair<std::string_view, std::uint32_t> kNames[] = {
      {"amp", '&'},       {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
      {"nbsp", 0xA0},     {"laquo", 0xAB},   {"raquo", 0xBB},   {"mdash", 0x2014}, {"ndash", 0x2013},
      {"hellip", 0x2026}, {"copy", 0xA9},    {"reg", 0xAE},     {"euro", 0x20AC},  {"bdquo", 0x201E},
      {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"numero", 0x2116}};
  // The names are compared case-sensitively, so "&AMP;" is not matched and stays in the text as
  // written.
  for (const auto &[known, code] : kNames)
    if (known == name) {
      AppendReferenced(out, code);
      return true;
    }
  return false;
}

// A tag name that ends a line of text where it stands.
bool BreaksLine(std::string_view tag) {
  static const std::string_view kBlocks[] = {
      "br", "p",   "/p", "div", "/div",   "tr",         "/tr",         "li", "/li", "h1",  "/h1",
      "h2", "/h2", "h3", "/h3", "/table", "blockquote", "/blockquote", "hr", "pre", "/pre"};
  for (std::string_view block : kBlocks)
    if (tag == block)
      return true;
  return false;
}

void TrimLineEnd(std::string &out) {
  while (!out.empty() && out.back() == ' ')
    out.pop_back();
}
} // namespace

std::string HtmlToText(std::string_view html) {
  std::string out;
  bool blank = false; // a blank is pending between words
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      // A comment without "-->" drops the rest of the input.
      if (html.substr(i, 4) == "<!--") {
        const std::size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      const std::size_t close = html.find('>', i);
      const std::string_view inside =
          html.substr(i + 1, (close == std::string_view::npos ? html.size() : close) - i - 1);
      std::size_t nameEnd = 0;
      while (nameEnd < inside.size() && inside[nameEnd] != ' ' && inside[nameEnd] != '\t' &&
             inside[nameEnd] != '\r' && inside[nameEnd] != '\n' && inside[nameEnd] != '/')
        ++nameEnd;
      // For a closing tag, the first loop stops at the '/', so here the name is taken with its
      // slash: "/p" gives "/p". A self-closing "br/" still gives "br".
      if (nameEnd == 0 && !inside.empty() && inside[0] == '/') {
        nameEnd = 1;
        while (nameEnd < inside.size() && inside[nameEnd] != ' ' && inside[nameEnd] != '>')
          ++nameEnd;
      }
      const std::string name = msg::LowerAscii(inside.substr(0, nameEnd));
      i = close == std::string_view::npos ? html.size() : close + 1;
      // The content of these elements is never shown. The search for "</name" ignores case, and
      // skipping goes to the '>' after it, or to the end of the input when there is none.
      if (name == "script" || name == "style" || name == "head" || name == "title") {
        const std::string lower = msg::LowerAscii(html.substr(i));
        const std::size_t end = lower.find("</" + name);
        if (end == std::string::npos) {
          i = html.size();
        } else {
          const std::size_t endClose = html.find('>', i + end);
          i = endClose == std::string_view::npos ? html.size() : endClose + 1;
        }
        continue;
      }
      if (BreaksLine(name)) {
        TrimLineEnd(out);
        // Opening block tags put an empty line between the block and the text before it, while br
        // and closing tags end only the line: "a<p>b" gives "a\n\nb", and "a<br>b" gives "a\nb".
        if (!out.empty() && !(name == "br" || name.starts_with('/')) && out.back() != '\n')
          out += '\n';
        out += '\n';
        blank = false;
      } else if (name == "td" || name == "th") {
        // A table cell is set off from text on the same line by a blank.
        blank = !out.empty() && out.back() != '\n';
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // A blank is kept pending only after text on the line, so blanks at the start of a line and
      // at the start of the output are dropped.
      blank = !out.empty() && out.back() != '\n';
      ++i;
      continue;
    }
    if (blank) {
      out += ' ';
      blank = false;
    }
    if (c == '&') {
      const std::size_t semi = html.find(';', i);
      // The name or number between '&' and ';' may be at most 9 characters long; a longer
      // reference, or a '&' with no ';', is copied as text.
      if (semi != std::string_view::npos && semi - i <= 10) {
        const std::string_view ref = html.substr(i + 1, semi - i - 1);
        bool done = false;
        if (ref.size() > 1 && ref[0] == '#') {
          const bool hex = ref[1] == 'x' || ref[1] == 'X';
          const std::string digits(ref.substr(hex ? 2 : 1));
          char *end = nullptr;
          const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
          // Every digit has to be used up: "&#65;" gives "A", while "&#x4G;" stays as written.
          if (!digits.empty() && end && *end == '\0') {
            AppendReferenced(out, static_cast<std::uint32_t>(code));
            done = true;
          }
        } else {
          done = AppendNamedReference(out, ref);
        }
        if (done) {
          i = semi + 1;
          continue;
        }
      }
    }
    // A '&' that does not begin a resolved reference is copied as an ordinary character.
    out += c;
    ++i;
  }
  TrimLineEnd(out);
  // At most one empty line in a row, none at the ends.
  std::string text;
  int breaks = 0;
  for (char ch : out) {
    if (ch == '\n') {
      ++breaks;
      continue;
    }
    // Breaks are written only before a character, and at most two of them, so "\n\na\n\n\n\nb\n"
    // becomes "a\n\nb".
    if (!text.empty())
      text.append(std::min(breaks, 2), '\n');
    breaks = 0;
    text += ch;
  }
  return text;
}
} // namespace mv
