/*
 * Looks up each message's French wording when the environment asks for French, fills in its "{n}"
 * placeholders, and records every wording asked for in French that the table lacks. The lookup
 * table is built from the included translations on first use. Say, Count and MessageLanguage read
 * the environment on every call, so a change of locale takes effect at the next message.
 */
#include "tools/pack/messages.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

// The French wording of every message, keyed by its English wording.
constexpr Translation FRENCH[] = {
#include "tools/pack/messages_fr.inc"
};

const std::unordered_map<std::string_view, const char*>& FrenchTable() {
  // Built on the first call and never freed, so lookups stay valid for the whole run, even during
  // static destruction; its keys view the table's own literals.
  static const auto* table = [] {
    auto* map = new std::unordered_map<std::string_view, const char*>();
    for (const Translation& t : FRENCH) map->emplace(t.english, t.french);
    return map;
  }();
  return *table;
}

std::set<std::string>& Missing() {
  static std::set<std::string> missing;
  return missing;
}

// Replaces "{1}" to "{9}" by the values; any other brace is kept as it is.
std::string Fill(std::string_view wording, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(wording.size());
  for (std::size_t i = 0; i < wording.size(); ++i) {
    // "{0}" is not a placeholder, and one beyond the values given is copied as written: "{1} and
    // {3}" with {"a", "b"} gives "a and {3}".
    if (wording[i] == '{' && i + 2 < wording.size() && wording[i + 2] == '}' && wording[i + 1] >= '1' &&
        wording[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(wording[i + 1] - '1');
      if (n < values.size()) {
        out += values.begin()[n];
        i += 2;
        continue;
      }
    }
    out += wording[i];
  }
  return out;
}

const char* FrenchOf(const char* english) {
  const auto& table = FrenchTable();
  // The const char* becomes a string_view, so a wording matches by its text, not by its pointer.
  const auto found = table.find(english);
  return found == table.end() ? nullptr : found->second;
}

}  // namespace

Language MessageLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // Only the first variable that is set and not empty counts: LC_ALL=C together with LANG=fr_FR
    // gives English.
    return std::string_view(value).substr(0, 2) == "fr" ? Language::French : Language::English;
  }
  return Language::English;
}

std::span<const Translation> FrenchTranslations() { return FRENCH; }

std::string Say(const char* english, std::initializer_list<std::string_view> values) {
  const char* wording = english;
  if (MessageLanguage() == Language::French) {
    if (const char* french = FrenchOf(english)) {
      wording = french;
    } else {
      Missing().insert(english);
    }
  }
  return Fill(wording, values);
}

std::string Count(std::uint64_t count, const char* one, const char* many) {
  // In English 0 takes the plural ("0 questions"); in French 0 and 1 both take the singular.
  const bool singular = MessageLanguage() == Language::French ? count <= 1 : count == 1;
  return Say(singular ? one : many, {std::to_string(count)});
}

const std::set<std::string>& MissingTranslations() { return Missing(); }
