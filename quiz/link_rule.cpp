/*
 * Decides whether a link text may be opened and, if not, returns the problem and the byte where it
 * lies. CheckLink first refuses any blank or control byte, then picks a checker by a
 * case-insensitive prefix. Web links go to CheckWebAddress, which checks the host with
 * CheckHostName and the rest with CheckAddressPart. Mail links go to CheckMailLink, which checks
 * each address with CheckMailAddress and each parameter's name and value. Each checker stops at
 * the first fault it meets.
 */
#include "quiz/link_rule.h"

#include <algorithm>
#include <cstring>

namespace {

unsigned char ByteAt(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(ByteAt(text, i)) != ByteAt(prefix, i)) return false;
  }
  return true;
}

bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// The letters of code page 1252's upper half: À to ÿ without × and ÷.
bool IsAccentedLetter(unsigned char c) { return c >= 0xC0 && c != 0xD7 && c != 0xF7; }
bool IsHexDigit(unsigned char c) { return (c >= '0' && c <= '9') || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f'); }

bool IsHostCharacter(unsigned char c) { return IsAsciiLetterOrDigit(c) || c == '-' || IsAccentedLetter(c); }

// What an address carries as it is: its unreserved and reserved characters,
// and letters, which the opener encodes. "[" and "]" belong to hosts alone.
bool IsAddressCharacter(unsigned char c) {
  // The c != 0 test matters because strchr also finds the string's own terminating null.
  return IsAsciiLetterOrDigit(c) || IsAccentedLetter(c) || (c != 0 && std::strchr("-._~:/?#@!$&'()*+,;=", c) != nullptr);
}

bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7F || c == 0xA0; }

// A %XX escape at `i`, or one address character: the length it takes, 0 when neither.
std::size_t AddressUnit(std::string_view text, std::size_t i) {
  const unsigned char c = ByteAt(text, i);
  if (c != '%') return IsAddressCharacter(c) ? 1 : 0;
  // Both hex digits must lie inside the text: for a final "%4", i + 2 is not below the size, so
  // the result is 0 and the '%' is reported.
  return i + 2 < text.size() && IsHexDigit(ByteAt(text, i + 1)) && IsHexDigit(ByteAt(text, i + 2)) ? 3 : 0;
}

// Characters from `from` up to `end`, each an address character or an escape.
LinkCheck CheckAddressPart(std::string_view link, std::size_t from, std::size_t end) {
  for (std::size_t i = from; i < end;) {
    const std::size_t n = AddressUnit(link.substr(0, end), i);
    if (n == 0) return {LinkProblem::BadCharacter, i};
    i += n;
  }
  return {};
}

// Dot-separated labels from `from`; `*end` receives where they stop.
LinkCheck CheckHostName(std::string_view link, std::size_t from, std::size_t* end) {
  std::size_t i = from;
  std::size_t labelStart = from;
  while (i < link.size() && (IsHostCharacter(ByteAt(link, i)) || link[i] == '.')) {
    if (link[i] == '.') {
      if (i == labelStart) return {LinkProblem::BadHost, i};
      labelStart = i + 1;
    }
    ++i;
  }
  // If nothing was taken, an unusable byte there is BadHost at that byte, while running into the
  // end of the text is NoHost.
  if (i == from) return {i < link.size() ? LinkProblem::BadHost : LinkProblem::NoHost, i};
  if (i == labelStart) return {LinkProblem::BadHost, i};  // ends with a dot
  *end = i;
  return {};
}

// A web address's host, an optional port, then nothing or "/", "?", "#" and the rest.
LinkCheck CheckWebAddress(std::string_view link, std::size_t hostStart) {
  if (hostStart == link.size()) return {LinkProblem::NoHost, hostStart};
  std::size_t i = 0;
  if (const LinkCheck host = CheckHostName(link, hostStart, &i); host.problem != LinkProblem::None) return host;
  if (i < link.size() && link[i] == ':') {
    const std::size_t digits = ++i;
    while (i < link.size() && link[i] >= '0' && link[i] <= '9' && i - digits < 5) ++i;
    if (i == digits) return {LinkProblem::BadHost, i};
  }
  if (i == link.size()) return {};
  if (link[i] != '/' && link[i] != '?' && link[i] != '#') return {LinkProblem::BadHost, i};
  return CheckAddressPart(link, i, link.size());
}

bool IsMailNameCharacter(unsigned char c) { return IsAsciiLetterOrDigit(c) || std::strchr("._+-", c) != nullptr; }

LinkCheck CheckMailAddress(std::string_view link, std::size_t from, std::size_t end) {
  std::size_t i = from;
  while (i < end && IsMailNameCharacter(ByteAt(link, i))) ++i;
  // i == end is tested before link[i] is read, so a name that fills the whole part never reads the
  // byte at `end`.
  if (i == from || i == end || link[i] != '@') return {LinkProblem::BadMailAddress, i};
  std::size_t hostEnd = 0;
  // Cut at `end`, the host stops at the comma or '?' that closes this address; any host problem,
  // NoHost included, is reported as BadMailAddress.
  const LinkCheck host = CheckHostName(link.substr(0, end), i + 1, &hostEnd);
  if (host.problem != LinkProblem::None) return {LinkProblem::BadMailAddress, host.at};
  if (hostEnd != end) return {LinkProblem::BadMailAddress, hostEnd};
  return {};
}

bool IsAllowedMailParameter(std::string_view name) {
  for (std::string_view allowed : {"subject", "body", "cc", "bcc"}) {
    if (name.size() == allowed.size() && StartsWithNoCase(name, allowed)) return true;
  }
  return false;
}

// ADDRESS[,ADDRESS...][?NAME=VALUE[&NAME=VALUE...]] from `from`.
LinkCheck CheckMailLink(std::string_view link, std::size_t from) {
  const std::size_t query = std::min(link.find('?', from), link.size());
  if (query == from) return {LinkProblem::NoHost, from};
  for (std::size_t start = from; start < query;) {
    const std::size_t comma = std::min(link.find(',', start), query);
    if (const LinkCheck address = CheckMailAddress(link, start, comma); address.problem != LinkProblem::None) {
      return address;
    }
    start = comma + 1;
    if (comma + 1 == query) return {LinkProblem::BadMailAddress, query};
  }
  // This loop runs only when a '?' exists, and each pass takes one NAME=VALUE up to the next '&'.
  // A bare '?' or a trailing '&' leaves an empty name at the end, which fails as MailParameter.
  for (std::size_t start = query + 1; start <= link.size() && query < link.size();) {
    const std::size_t amp = std::min(link.find('&', start), link.size());
    const std::size_t equals = std::min(link.find('=', start), amp);
    if (!IsAllowedMailParameter(link.substr(start, equals - start))) return {LinkProblem::MailParameter, start};
    // The value check starts at the '=' itself, which is an address character, so "subject=%zz"
    // fails as BadCharacter at the '%'.
    if (const LinkCheck value = CheckAddressPart(link, equals, amp); value.problem != LinkProblem::None) return value;
    start = amp + 1;
  }
  return {};
}

}  // namespace

LinkCheck CheckLink(std::string_view link) {
  for (std::size_t i = 0; i < link.size(); ++i) {
    if (IsBlankOrControl(ByteAt(link, i))) return {LinkProblem::BlankOrControl, i};
  }
  if (StartsWithNoCase(link, "http://")) return CheckWebAddress(link, 7);
  if (StartsWithNoCase(link, "https://")) return CheckWebAddress(link, 8);
  // The whole of "www.example.org" is the host name.
  if (StartsWithNoCase(link, "www.")) return link.size() == 4 ? LinkCheck{LinkProblem::NoHost, 4} : CheckWebAddress(link, 0);
  if (StartsWithNoCase(link, "mailto:")) return CheckMailLink(link, 7);
  return {LinkProblem::UnknownStart, 0};
}
