// What ploxa-pack says, in the author's language: French when the locale is
// French, English otherwise.
//
// Every text the packer prints goes through Say(). Its English wording is both
// what an English reader sees and the key of the French table in messages.cpp;
// "{1}", "{2}"... stand for the values, which each language may place where it
// needs them:
//
//   err << Say("{1} needs a value", {option});
//   Error(at, Say("holds \"|\" (character {1}), which ends a text", {std::to_string(i)}));
//
// A count of things goes through Count(), which picks the singular or plural
// wording by the language's own rule ("1 question", "2 questions"; French keeps
// the singular for 0 as well):
//
//   Count(n, "{1} question", "{1} questions")
//
// Adding a message: write it in English at its call, and add its French line
// to the table (keeping every "{n}"). A wording the table lacks is printed in
// English; MissingTranslations() lists those asked for in French so far, so a
// test running a command in French can tell that none was left out.
//
// The language is read from the environment at each call, as the C library
// reads it: the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty; French when it starts with "fr".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <string_view>

enum class Language { English, French };

Language MessageLanguage();

// `english` in the current language, with "{n}" replaced by the n-th value.
std::string Say(const char* english, std::initializer_list<std::string_view> values = {});
// `one` or `many` by `count`, said with the count as "{1}".
std::string Count(std::uint64_t count, const char* one, const char* many);

// The wordings looked up in French that the table does not hold.
const std::set<std::string>& MissingTranslations();

struct Translation {
  const char* english;
  const char* french;
};
// The French table, in its file's order (for tests of the table itself).
std::span<const Translation> FrenchTranslations();
