// The link rule the player and the packer share: what opens, and for what is
// refused, the reason and the byte it is found at.
#include <gtest/gtest.h>

#include <string>

#include "quiz/link_rule.h"

namespace {

// One table row: a name for the test instance, the link, the expected problem and the byte offset
// where that problem is reported.
struct LinkCase {
  const char* name;
  std::string link;
  LinkProblem problem;
  std::size_t at;  // where the problem is; 0 when there is none
};

// Lets gtest print a row by its name in failure output instead of dumping its bytes.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

const LinkCase LINK_CASES[] = {
    // Opened.
    {"https", "https://example.org/quiz", LinkProblem::None, 0},
    {"http_host_only", "http://example.org", LinkProblem::None, 0},
    {"scheme_in_capitals", "HTTP://EXAMPLE.COM", LinkProblem::None, 0},
    {"mixed_case_www", "WwW.Example.org", LinkProblem::None, 0},
    {"www", "www.example.org", LinkProblem::None, 0},
    {"port_query_fragment", "https://example.org:8080/a/b?x=1&y=%C3%A9#haut", LinkProblem::None, 0},
    {"accented_letters", "https://fr.example.org/Ch\xE2teau_de_Versailles", LinkProblem::None, 0},
    {"mail", "mailto:auteur@example.org", LinkProblem::None, 0},
    {"mail_two_addresses_and_parameters",
     "mailto:a@example.org,b.c+quiz@example.org?Subject=Quiz%20Ploxa&body=Bonjour&cc=d@example.org&bcc=e@example.org",
     LinkProblem::None, 0},
    // Refused.
    {"empty", "", LinkProblem::UnknownStart, 0},
    {"path", "/usr/bin/xterm", LinkProblem::UnknownStart, 0},
    {"file", "file:///etc/passwd", LinkProblem::UnknownStart, 0},
    {"javascript", "javascript:alert(1)", LinkProblem::UnknownStart, 0},
    {"ftp", "ftp://example.org", LinkProblem::UnknownStart, 0},
    {"bare_http", "http:", LinkProblem::UnknownStart, 0},
    {"http_without_slashes", "http:evil", LinkProblem::UnknownStart, 0},
    {"http_example_without_slashes", "http:example.org", LinkProblem::UnknownStart, 0},
    {"bare_http_slashes", "http://", LinkProblem::NoHost, 7},
    {"bare_www", "www.", LinkProblem::NoHost, 4},
    {"bare_mailto", "mailto:", LinkProblem::NoHost, 7},
    {"mail_parameters_only", "mailto:?subject=x", LinkProblem::NoHost, 7},
    {"blank_in_host", "http://a b", LinkProblem::BlankOrControl, 8},
    {"blank_in_path", "https://a.org/x y", LinkProblem::BlankOrControl, 15},
    {"shell_command_after_www", "www.example.com;rm -rf", LinkProblem::BlankOrControl, 18},
    {"semicolon_after_www", "www.example.com;rm", LinkProblem::BadHost, 15},
    {"delete_character", "https://x.y/\x7F", LinkProblem::BlankOrControl, 12},
    {"tab", "https://x.y/\t", LinkProblem::BlankOrControl, 12},
    {"no_break_space", "https://x.y/\xA0", LinkProblem::BlankOrControl, 12},
    {"user_before_host", "http://bank.example@evil.example", LinkProblem::BadHost, 19},
    {"empty_label", "http://example..org", LinkProblem::BadHost, 15},
    {"host_ending_with_dot", "www.example.", LinkProblem::BadHost, 12},
    {"port_without_digits", "http://example.org:/", LinkProblem::BadHost, 19},
    {"quote_in_path", "https://a.org/\"x\"", LinkProblem::BadCharacter, 14},
    {"angle_bracket_in_path", "https://a.org/<script>", LinkProblem::BadCharacter, 14},
    {"bad_escape", "https://a.org/%G1", LinkProblem::BadCharacter, 14},
    {"cut_escape", "https://a.org/%4", LinkProblem::BadCharacter, 14},
    {"curly_quote", "https://a.org/\x93x\x94", LinkProblem::BadCharacter, 14},
    {"mail_without_at", "mailto:auteur", LinkProblem::BadMailAddress, 13},
    {"mail_without_name", "mailto:@example.org", LinkProblem::BadMailAddress, 7},
    {"mail_without_host", "mailto:a@", LinkProblem::BadMailAddress, 9},
    {"mail_trailing_comma", "mailto:a@b.org,?subject=x", LinkProblem::BadMailAddress, 15},
    {"mail_attachment", "mailto:a@b.org?subject=x&attach=/home/eleve/.ssh/id_rsa", LinkProblem::MailParameter, 25},
    {"mail_attachment_in_capitals", "mailto:a@b.org?ATTACHMENT=x", LinkProblem::MailParameter, 15},
    {"mail_to_parameter", "mailto:a@b.org?to=c@d.org", LinkProblem::MailParameter, 15},
};

// Parameterised fixture: each row of LINK_CASES becomes one test instance.
class LinkRule : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRule, OpensOnlyWhatIsSoundAndSaysWhereItIsNot) {
  const LinkCase& c = GetParam();
  const LinkCheck check = CheckLink(c.link);
  EXPECT_EQ(check.problem, c.problem) << c.link;
  // Offsets are compared only for refused links, so the 0 in the rows that open is never checked.
  if (c.problem != LinkProblem::None) {
    EXPECT_EQ(check.at, c.at) << c.link;
  }
  // IsOpenableLink must agree with CheckLink: true exactly when the expected problem is None.
  EXPECT_EQ(IsOpenableLink(c.link), c.problem == LinkProblem::None) << c.link;
}

// Each instance is named after its row, for example
// Links/LinkRule.OpensOnlyWhatIsSoundAndSaysWhereItIsNot/bare_www, which is why the names keep to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Links, LinkRule, ::testing::ValuesIn(LINK_CASES),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
