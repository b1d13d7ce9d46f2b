// Which links the header's link label opens. The player checks its link text
// with this before handing it to the opener, and the packer refuses at build
// time every link it would not open, so both follow one rule.
//
// The text is the link as the player holds it (code page 1252). Openable:
//   http://HOST[:PORT][REST], https://HOST[:PORT][REST]  (scheme in any case)
//   www.HOST[REST]                                        (opened as http://www....)
//   mailto:ADDRESS[,ADDRESS...][?PARAMETERS]
// where HOST is dot-separated labels of letters, digits and "-" (letters of
// code page 1252 count), REST starts with "/", "?" or "#" and holds only
// characters an address may carry (others written %XX), and the parameters of
// a mail link are subject, body, cc and bcc alone: some mail programs attach
// a file named by any other. Nothing else opens: no blank, no control
// character (DEL included), no user name before the host, no bare scheme.
#pragma once

#include <cstddef>
#include <string_view>

enum class LinkProblem {
  None,
  UnknownStart,     // not http://, https://, www. or mailto:
  NoHost,           // the scheme or "www." and nothing usable after it
  BlankOrControl,   // a blank or a control character
  BadHost,          // a character that no host name holds, or an empty label
  BadCharacter,     // a character an address never holds unencoded, or a bad %XX
  BadMailAddress,   // a mail address that is not NAME@HOST
  MailParameter,    // a mail parameter other than subject, body, cc and bcc
};

struct LinkCheck {
  LinkProblem problem = LinkProblem::None;
  std::size_t at = 0;  // the byte where the problem is
};

LinkCheck CheckLink(std::string_view link);
inline bool IsOpenableLink(std::string_view link) { return CheckLink(link).problem == LinkProblem::None; }
