/*
 * Reads a quiz description written in TOML into a QuizDescription, and writes one back out.
 * ReadDescription first refuses text that is not UTF-8, then parses it with toml++. It hands the
 * root table and each [[question]] table to a TableReader, which fetches typed fields, records the
 * line of every field present, and reports wrong types and unknown keys to Diagnostics without
 * stopping. Only an encoding or syntax failure marks the result unreadable. WriteDescription emits
 * the same fields as TOML basic strings through Quoted, and KINDS and REVEALS turn names into
 * numbers by their position.
 */
#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "tools/pack/messages.h"
#include "tools/pack/quiz_description.h"

namespace {

const std::vector<std::string> KINDS = {"text", "pictures", "sound", "video"};
const std::vector<std::string> REVEALS = {"nothing", "picture", "text", "text and picture", "all texts at the end"};

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Joins names for messages: {"a","b","c"} gives "a", "b" or "c", with the " or " passed through
// Say.
std::string OneOf(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? Say(" or ") : ", ";
    out += '"' + names[i] + '"';
  }
  return out;
}

// Reads the fields of one table, each with the line it is on.
class TableReader {
 public:
  TableReader(const toml::table& table, std::string file, std::string prefix, FieldLines& lines, Diagnostics& d,
              MistypedFields* mistyped = nullptr)
      : table_(table), file_(std::move(file)), prefix_(std::move(prefix)), lines_(lines), d_(d), mistyped_(mistyped) {}

  // As with Integer and Boolean, a missing key returns false with no message, and a key of the
  // wrong type returns false after an error. Only this getter also adds the key to the mistyped
  // set.
  bool String(const char* key, std::string& out) {
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    if (const auto* s = node->as_string()) {
      out = s->get();
      return true;
    }
    d_.Error(file_, LineOf(*node), prefix_ + key, Say("must be a text between quotes"));
    if (mistyped_ != nullptr) mistyped_->insert(key);
    return false;
  }

  bool Integer(const char* key, std::int64_t& out) {
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    if (const auto* i = node->as_integer()) {
      out = i->get();
      return true;
    }
    d_.Error(file_, LineOf(*node), prefix_ + key, Say("must be a whole number"));
    return false;
  }

  bool Boolean(const char* key, bool& out) {
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    if (const auto* b = node->as_boolean()) {
      out = b->get();
      return true;
    }
    d_.Error(file_, LineOf(*node), prefix_ + key, Say("must be true or false"));
    return false;
  }

  // A list of texts; `lines` receives each item's line.
  bool Strings(const char* key, std::vector<std::string>& out, std::vector<int>* lines = nullptr) {
    // An item that is not a text is reported with its 1-based position, as in codes[2], and
    // skipped. `out` then holds the valid items even though the result is false. An item whose own
    // line is 0 takes the list's line.
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    const toml::array* array = node->as_array();
    if (array == nullptr) {
      d_.Error(file_, LineOf(*node), prefix_ + key, Say("must be a list of texts, like [\"a\", \"b\"]"));
      return false;
    }
    out.clear();
    bool ok = true;
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& item = *array->get(i);
      const auto* s = item.as_string();
      if (s == nullptr) {
        d_.Error(file_, LineOf(item), prefix_ + key + "[" + std::to_string(i + 1) + "]",
                 Say("must be a text between quotes"));
        ok = false;
        continue;
      }
      out.push_back(s->get());
      if (lines != nullptr) lines->push_back(LineOf(item) > 0 ? LineOf(item) : LineOf(*node));
    }
    return ok;
  }

  // Every key not asked for is a mistake (most often a misspelt one).
  void ReportUnknown(const std::vector<std::string>& known) {
    // Every direct key is checked, including keys whose values are tables or arrays. A top-level
    // "question" array is accepted only because TOP_FIELDS lists it.
    for (auto&& [key, node] : table_) {
      bool found = false;
      for (const std::string& k : known) found = found || k == key.str();
      if (!found) {
        d_.Error(file_, LineOf(node), prefix_ + std::string(key.str()),
                 Say("unknown field; the fields here are {1}", {OneOf(known)}));
      }
    }
  }

 private:
  // The line is recorded whenever the key exists, whatever its type. Callers can then tell an
  // absent field (no entry in the lines map) from a mistyped one that was already reported, and
  // need not call the latter missing.
  const toml::node* Find(const char* key) {
    const toml::node* node = table_.get(key);
    if (node != nullptr) lines_[key] = LineOf(*node);
    return node;
  }

  const toml::table& table_;
  std::string file_;
  std::string prefix_;
  FieldLines& lines_;
  Diagnostics& d_;
  MistypedFields* mistyped_;
};

const std::vector<std::string> TOP_FIELDS = {"kind",   "title",  "author", "explanation", "answers_per_question",
                                             "answer_labels", "reveal", "theme", "link", "footer", "codes", "question",
                                             "standalone"};
const std::vector<std::string> QUESTION_FIELDS = {"prompt",      "answer",  "answer2",        "reveal_text",
                                                  "picture",     "reveal_picture", "clip"};

void ReadQuestion(const toml::table& table, int number, const std::string& file, QuestionDescription& q,
                  Diagnostics& d) {
  q.line = LineOf(table);
  // The prefix makes messages read like "question 3, prompt".
  TableReader r(table, file, "question " + std::to_string(number) + ", ", q.lines, d, &q.mistyped);
  r.String("prompt", q.prompt);
  r.String("answer", q.answer);
  // hasAnswer2 is true whenever answer2 is present as a text, even an empty one, and
  // WriteDescription relies on it to write the field back.
  q.hasAnswer2 = r.String("answer2", q.answer2);
  r.String("reveal_text", q.revealText);
  r.String("picture", q.picture);
  r.String("reveal_picture", q.revealPicture);
  r.String("clip", q.clip);
  r.ReportUnknown(QUESTION_FIELDS);
  // This checks the lines map rather than the text, so an answer of the wrong type, already
  // reported, does not also count as missing.
  if (q.lines.count("answer") == 0) d.Error(file, q.line, "question " + std::to_string(number), Say("has no answer"));
}

// TOML basic string: quotes, backslashes and control characters escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

// Where `text` first stops being UTF-8 (overlong forms, surrogates and values
// past U+10FFFF included), or npos.
std::size_t FirstNonUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Leads C0 and C1 could only start overlong two-byte forms, and 80 to BF are continuation
    // bytes. Both fall to the final else, as do F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07u;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text stops here, as does any following byte outside 80
    // to BF. For "caf", then 0xE9, then a blank, 0xE9 announces three bytes, the blank fails, and
    // 3 is returned.
    if (text.size() - i < length) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return i;
      value = (value << 6) | (next & 0x3Fu);
    }
    const std::uint32_t least = length == 3 ? 0x800 : 0x10000;
    // Two-byte forms are already at least 0x80 because of the lead check. Longer forms must reach
    // 0x800 or 0x10000, stay at most 0x10FFFF and avoid the surrogates, so ED A0 80 (0xD800) and
    // E0 80 80 (0) are both refused.
    if (length > 2 && (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))) return i;
    i += length;
  }
  return std::string::npos;
}

// Refuses a description that is not UTF-8, naming the first byte that is not.
bool IsUtf8(const std::string& text, const std::string& file, Diagnostics& d) {
  const std::size_t bad = FirstNonUtf8(text);
  if (bad == std::string::npos) return true;
  const std::size_t newline = text.rfind('\n', bad);
  const std::size_t lineStart = newline == std::string::npos ? 0 : newline + 1;
  // Line and column are counted in bytes from the start of the text: for "a\nbc" followed by 0xFF,
  // bad is 4, the line is 2 and the column is 3.
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n'));
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[bad])));
  d.Error(file, line, "",
          Say("byte {1} at column {2} is not UTF-8 (the description may be in Latin-1 or Windows-1252); save the "
              "description as UTF-8",
              {byte, std::to_string(bad - lineStart + 1)}));
  return false;
}

}  // namespace

std::string QuotedText(const std::string& text) { return Quoted(text); }

std::size_t FirstNonUtf8Byte(const std::string& text) { return FirstNonUtf8(text); }

// A kind's position in KINDS is its number; any value outside 0 to 3 is named "?".
const char* KindName(int quizKind) { return quizKind >= 0 && quizKind < 4 ? KINDS[quizKind].c_str() : "?"; }

int KindFromName(const std::string& name) {
  for (std::size_t i = 0; i < KINDS.size(); ++i) {
    if (KINDS[i] == name) return static_cast<int>(i);
  }
  return -1;
}

const char* RevealName(Reveal reveal) { return REVEALS[static_cast<std::size_t>(reveal)].c_str(); }

bool RevealFromName(const std::string& name, Reveal* reveal) {
  for (std::size_t i = 0; i < REVEALS.size(); ++i) {
    if (REVEALS[i] == name) {
      *reveal = static_cast<Reveal>(i);
      return true;
    }
  }
  return false;
}

const std::vector<std::string>& RevealNames() { return REVEALS; }
const std::vector<std::string>& KindNames() { return KINDS; }

QuizDescription ReadDescription(const std::string& text, const std::string& file, Diagnostics& d) {
  QuizDescription quiz;
  // The encoding is checked before parsing, so the message can name the offending byte and its
  // column.
  if (!IsUtf8(text, file, d)) {
    quiz.readable = false;
    return quiz;
  }
  toml::table root;
  try {
    root = toml::parse(text, file);
  } catch (const toml::parse_error& error) {
    d.Error(file, static_cast<int>(error.source().begin.line), "", std::string(error.description()));
    quiz.readable = false;
    return quiz;
  }

  TableReader r(root, file, "", quiz.lines, d);
  std::string kind;
  if (r.String("kind", kind)) {
    quiz.kind = KindFromName(kind);
    if (quiz.kind < 0) {
      d.Error(file, quiz.lines["kind"], "kind", Say("\"{1}\" is not a kind; use {2}", {kind, OneOf(KINDS)}));
      // An unknown kind is reported and replaced by 0, so later steps still see a kind within
      // range.
      quiz.kind = 0;
    }
  } else if (quiz.lines.count("kind") == 0) {
    d.Error(file, 1, "kind", Say("missing; say which kind of quiz this is: {1}", {OneOf(KINDS)}));
  }
  if (!r.String("title", quiz.title) && quiz.lines.count("title") == 0) d.Error(file, 1, "title", Say("missing"));
  r.String("author", quiz.author);
  r.String("explanation", quiz.explanation);
  std::int64_t answers = 1;
  if (r.Integer("answers_per_question", answers)) {
    // A value other than 1 or 2 is reported, and answersPerQuestion keeps the value it had.
    if (answers != 1 && answers != 2) {
      d.Error(file, quiz.lines["answers_per_question"], "answers_per_question", Say("must be 1 or 2"));
    } else {
      quiz.answersPerQuestion = static_cast<int>(answers);
    }
  }
  std::vector<std::string> labels;
  if (r.Strings("answer_labels", labels)) {
    // More than two labels are reported, yet the first two are still kept.
    if (labels.size() > 2) {
      d.Error(file, quiz.lines["answer_labels"], "answer_labels",
              Say("holds {1} labels; a question has at most 2 answer fields", {std::to_string(labels.size())}));
    }
    for (std::size_t i = 0; i < labels.size() && i < 2; ++i) quiz.answerLabels[i] = labels[i];
  }
  std::string reveal;
  if (r.String("reveal", reveal) && !RevealFromName(reveal, &quiz.reveal)) {
    d.Error(file, quiz.lines["reveal"], "reveal", Say("\"{1}\" is not known; use {2}", {reveal, OneOf(REVEALS)}));
  }
  r.String("theme", quiz.theme);
  r.String("link", quiz.link);
  r.String("footer", quiz.footer);
  r.Boolean("standalone", quiz.standalone);
  // codeLines receives one line per code, for messages about a particular code line.
  if (!r.Strings("codes", quiz.codes, &quiz.codeLines) && quiz.lines.count("codes") == 0) {
    d.Error(file, 1, "codes", Say("missing; give one code line per number of questions found"));
  }

  if (const toml::node* node = root.get("question")) {
    const toml::array* list = node->as_array();
    // is_array_of_tables ensures that as_table below is non-null for every item. A single
    // [question] table or a list of plain values is refused with one message.
    if (list == nullptr || !list->is_array_of_tables()) {
      d.Error(file, LineOf(*node), "question", Say("write each question as a [[question]] table"));
    } else {
      for (std::size_t i = 0; i < list->size(); ++i) {
        QuestionDescription q;
        ReadQuestion(*list->get(i)->as_table(), static_cast<int>(i + 1), file, q, d);
        quiz.questions.push_back(std::move(q));
      }
    }
  }
  // Unknown top-level keys are reported last, after every known field has been read.
  r.ReportUnknown(TOP_FIELDS);
  return quiz;
}

std::string WriteDescription(const QuizDescription& quiz) {
  std::ostringstream out;
  out << "kind = " << Quoted(KindName(quiz.kind)) << '\n';
  out << "title = " << Quoted(quiz.title) << '\n';
  out << "author = " << Quoted(quiz.author) << '\n';
  out << "explanation = " << Quoted(quiz.explanation) << '\n';
  out << "answers_per_question = " << quiz.answersPerQuestion << '\n';
  out << "answer_labels = [" << Quoted(quiz.answerLabels[0]) << ", " << Quoted(quiz.answerLabels[1]) << "]\n";
  out << "reveal = " << Quoted(RevealName(quiz.reveal)) << '\n';
  out << "theme = " << Quoted(quiz.theme) << '\n';
  out << "link = " << Quoted(quiz.link) << '\n';
  out << "footer = " << Quoted(quiz.footer) << '\n';
  // standalone is written only when true, and answer2 below whenever hasAnswer2 is set, so reading
  // the output back gives the same flags. The optional question texts are written only when
  // non-empty.
  if (quiz.standalone) out << "standalone = true\n";
  out << "codes = [\n";
  // Each code goes on its own line with a trailing comma, which TOML arrays accept.
  for (const std::string& code : quiz.codes) out << "  " << Quoted(code) << ",\n";
  out << "]\n";
  for (const QuestionDescription& q : quiz.questions) {
    out << "\n[[question]]\n";
    out << "prompt = " << Quoted(q.prompt) << '\n';
    out << "answer = " << Quoted(q.answer) << '\n';
    if (q.hasAnswer2) out << "answer2 = " << Quoted(q.answer2) << '\n';
    if (!q.revealText.empty()) out << "reveal_text = " << Quoted(q.revealText) << '\n';
    if (!q.picture.empty()) out << "picture = " << Quoted(q.picture) << '\n';
    if (!q.revealPicture.empty()) out << "reveal_picture = " << Quoted(q.revealPicture) << '\n';
    if (!q.clip.empty()) out << "clip = " << Quoted(q.clip) << '\n';
  }
  return out.str();
}
