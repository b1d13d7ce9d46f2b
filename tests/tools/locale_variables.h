// Sets the locale variables the packer reads its language from (LC_ALL,
// LC_MESSAGES, LANG) for one scope, and puts the old values back.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

inline const std::nullopt_t unset = std::nullopt;

class LocaleVariables {
 public:
  LocaleVariables(std::optional<std::string> all, std::optional<std::string> messages, std::optional<std::string> lang) {
    const std::pair<const char*, std::optional<std::string>> wanted[] = {
        {"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
    for (const auto& [name, value] : wanted) {
      const char* old = std::getenv(name);
      saved_[name] = old == nullptr ? std::nullopt : std::optional<std::string>(old);
      Set(name, value);
    }
  }
  ~LocaleVariables() {
    for (const auto& [name, value] : saved_) Set(name.c_str(), value);
  }

 private:
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

