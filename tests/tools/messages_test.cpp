// ploxa-pack's messages: which language the environment selects, the French
// table's wordings against their English keys, plurals in both languages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "tests/tools/locale_variables.h"
#include "tools/pack/messages.h"

namespace {

// One row of the language table: the value given to LC_ALL, LC_MESSAGES and LANG, where `unset`
// removes that variable from the environment, and the language MessageLanguage must report under
// them.
struct LanguageCase {
  const char* name;
  std::optional<std::string> all, messages, lang;
  Language expected;
};

// gtest finds this overload beside LanguageCase, so a failing row is printed by its name and not
// as raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class LanguageSelection : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageSelection, FirstSetVariableDecides) {
  const LanguageCase& c = GetParam();
  // The variables are set only for this test body and put back when `locale` is destroyed, so no
  // row changes the environment of the next row or of later tests.
  LocaleVariables locale(c.all, c.messages, c.lang);
  EXPECT_EQ(MessageLanguage(), c.expected);
}

// The rows give the order of precedence: LC_ALL over LC_MESSAGES over LANG, with an empty value
// treated as if the variable were unset. French follows the language part (fr_CA, fr_BE, fr_CH),
// not a French country code: en_FR stays English. The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Environment, LanguageSelection,
    ::testing::Values(LanguageCase{"nothing_set", unset, unset, unset, Language::English},
                      LanguageCase{"lang_french", unset, unset, "fr_FR.UTF-8", Language::French},
                      LanguageCase{"lang_c", unset, unset, "C", Language::English},
                      LanguageCase{"lang_other_french_country", unset, unset, "fr_CA", Language::French},
                      LanguageCase{"lc_all_over_lang", "C.UTF-8", unset, "fr_FR.UTF-8", Language::English},
                      LanguageCase{"lc_all_french_over_lang", "fr_BE.UTF-8", unset, "en_GB.UTF-8", Language::French},
                      LanguageCase{"lc_messages_over_lang", unset, "fr_CH", "C", Language::French},
                      LanguageCase{"lc_all_over_lc_messages", "en_US", "fr_FR", "fr_FR", Language::English},
                      LanguageCase{"empty_lc_all_is_unset", "", unset, "fr_FR.UTF-8", Language::French},
                      LanguageCase{"empty_lc_messages_is_unset", "", "", "fr_FR", Language::French},
                      LanguageCase{"french_elsewhere_in_the_name", unset, unset, "en_FR.UTF-8", Language::English}),
    [](const auto& row) { return std::string(row.param.name); });

// The "{n}" of a wording, each as often as it stands there.
std::multiset<char> Placeholders(const std::string& text) {
  std::multiset<char> found;
  // `i + 2 < size` keeps text[i + 2] in range, so a text under three characters finds nothing.
  // Only one digit from 1 to 9 counts: "{1} of {2}" gives {'1','2'}, while "{10}" and "{x}" give
  // nothing.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '{' && text[i + 2] == '}' && text[i + 1] >= '1' && text[i + 1] <= '9') found.insert(text[i + 1]);
  }
  return found;
}

// The ASSERT keeps the loop from passing on an empty table. Comparing multisets means a French
// wording may reorder its values but may not drop, add or repeat one.
TEST(FrenchTable, EveryWordingKeepsItsValuesAndIsListedOnce) {
  std::set<std::string> seen;
  ASSERT_FALSE(FrenchTranslations().empty());
  for (const Translation& t : FrenchTranslations()) {
    // insert's `second` is false when the key is already in the set, so a duplicate English key is
    // reported at its second listing.
    EXPECT_TRUE(seen.insert(t.english).second) << "listed twice: " << t.english;
    EXPECT_FALSE(std::string(t.french).empty()) << t.english;
    EXPECT_EQ(Placeholders(t.english), Placeholders(t.french)) << t.english << "\n" << t.french;
  }
}

// The call is held in a std::function so it runs only after the test has set LANG; `lang` is the
// only locale variable each case sets.
struct SayCase {
  const char* name;
  const char* lang;
  std::function<std::string()> say;
  const char* expected;
};

// The cases cover three things. A value is filled in once, so a value holding "{2}" stays as it
// is. A wording missing from the table comes out in English. Plurals follow each language: English
// uses the singular only for 1 ("0 questions"), French also for 0 ("0 question").
const SayCase SAY_CASES[] = {
    {"english_values_in_place", "C", [] { return Say("cannot read {1}: {2}", {"\"q.toml\"", "gone"}); },
     "cannot read \"q.toml\": gone"},
    {"french_values_in_place", "fr_FR.UTF-8", [] { return Say("cannot read {1}: {2}", {"\"q.toml\"", "gone"}); },
     "impossible de lire \"q.toml\" : gone"},
    {"value_holding_braces_is_not_filled_again", "C", [] { return Say("unknown option {1}", {"{2}"}); },
     "unknown option {2}"},
    {"unknown_wording_said_in_english", "fr_FR", [] { return Say("not in the table {1}", {"x"}); },
     "not in the table x"},
    {"english_none", "C", [] { return Count(0, "{1} question", "{1} questions"); }, "0 questions"},
    {"english_one", "C", [] { return Count(1, "{1} question", "{1} questions"); }, "1 question"},
    {"english_two", "C", [] { return Count(2, "{1} question", "{1} questions"); }, "2 questions"},
    {"french_none", "fr_FR", [] { return Count(0, "{1} question", "{1} questions"); }, "0 question"},
    {"french_one", "fr_FR", [] { return Count(1, "{1} error", "{1} errors"); }, "1 erreur"},
    {"french_two", "fr_FR", [] { return Count(2, "{1} error", "{1} errors"); }, "2 erreurs"},
};

TEST(Say, FillsValuesAndCountsByTheLanguagesRule) {
  for (const SayCase& c : SAY_CASES) {
    // The scope is inside the loop, so each case's LANG is restored before the next case sets its
    // own.
    LocaleVariables locale(unset, unset, c.lang);
    EXPECT_EQ(c.say(), c.expected) << c.name;
  }
}

TEST(Say, RecordsWhatTheFrenchTableLacks) {
  LocaleVariables locale(unset, unset, "fr_FR");
  // A French lookup that misses is recorded. "{1} error" is in the table, as french_one shows, so
  // it is not recorded.
  Say("a wording nobody translated");
  EXPECT_EQ(MissingTranslations().count("a wording nobody translated"), 1u);
  EXPECT_EQ(MissingTranslations().count("{1} error"), 0u);
}

}  // namespace
