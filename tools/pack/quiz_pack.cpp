/*
 * Checks a quiz description and turns it into the records and resources a program file carries.
 * Packer::Run drives the work: the Check steps convert each text to code page 1252 into header_,
 * entries_, reveals_ and codes_, report errors and warnings with line and field through
 * Diagnostics, and queue each shown text for a width check at the end. Run then joins the answer
 * texts with the reveal mode and theme colour into the answers record, LZW-codes it and the codes
 * record, and adds them, then each question's pictures or clips, to packed.resources while
 * counting the bundle's size. An error during Run empties `packed` and makes it return false;
 * warnings do not.
 */
#include "tools/pack/quiz_pack.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "quiz/link_record.h"
#include "quiz/link_rule.h"
#include "quiz/lzw_decoder.h"
#include "quiz/quiz_loader.h"
#include "quiz/quiz_state.h"
#include "quiz/clip_type.h"
#include "panels/text_room.h"
#include "tools/link_record_writer.h"
#include "tools/lzw_encoder.h"
#include "tools/pack/messages.h"
#include "tools/pack/picture_check.h"
#include "tools/pack/picture_shrink.h"
#include "tools/pack/text_widths.h"
#include "tools/pack/text_1252.h"

namespace {

// The bytes a record text may take: one less than TEXT_FIELD_SIZE.
constexpr std::size_t TEXT_ROOM = TEXT_FIELD_SIZE - 1;
// Ends each text in the answers record, so Text refuses it inside a text unless barAllowed.
constexpr char TEXT_END = '|';

// Where a message points: the description's line and the field as the message names it.
struct Where {
  int line;
  std::string field;
};

// Keeps references to the caller's description, file name, folder, options and diagnostics, so it
// lives only for one PackQuiz call.
class Packer {
 public:
  Packer(const QuizDescription& quiz, const std::string& file, const std::filesystem::path& folder,
         const PackOptions& options, Diagnostics& d)
      : quiz_(quiz), file_(file), folder_(folder), options_(options), d_(d) {}

  bool Run(PackedQuiz& packed);

 private:
  void Error(const Where& at, const std::string& message) { d_.Error(file_, at.line, at.field, message); }
  void Warning(const Where& at, const std::string& message) { d_.Warning(file_, at.line, at.field, message); }

  int TopLine(const char* key) const {
    auto found = quiz_.lines.find(key);
    return found == quiz_.lines.end() ? 1 : found->second;
  }
  // A field that was not written is placed at its question's [[question]] header.
  static int LineIn(const QuestionDescription& q, const char* key) {
    auto found = q.lines.find(key);
    return found == q.lines.end() ? q.line : found->second;
  }

  std::string Text(const std::string& utf8, std::size_t room, const Where& at, bool barAllowed = false);
  void CheckHeader();
  void CheckQuestions();
  void CheckDuplicates();
  // An empty text has no width to check and is not queued.
  void Shown(const std::string& cp1252, const Where& at, ShownFont font, int room, const char* control) {
    if (!cp1252.empty()) shown_.push_back({cp1252, at, font, room, control});
  }
  void CheckWidths();
  void CheckCodes();
  void CheckLink(PackedQuiz& packed);
  std::shared_ptr<const InputFile> OpenMedia(const std::string& name, const Where& at);
  void AddToBundle(PackedResource resource, const Where& at, PackedQuiz& packed);
  std::vector<std::uint8_t> ShrinkIfFarLarger(const std::string& name, std::span<const std::uint8_t> bytes,
                                              const std::string& format, const Where& at);
  void AddPicture(int n, const std::string& name, bool reveal, const Where& at, PackedQuiz& packed);
  void AddClip(int n, const std::string& name, const Where& at, PackedQuiz& packed);
  std::vector<std::uint8_t> Code(const std::string& plain, const char* what, const Where& at);

  const QuizDescription& quiz_;
  const std::string& file_;
  const std::filesystem::path& folder_;
  const PackOptions& options_;
  Diagnostics& d_;

  // The record's texts, converted as they are checked.
  std::string header_;
  // Per question: the answer, the second answer when there are two, then the prompt, each ended by
  // "|".
  std::string entries_;
  // Per question, the reveal text when the mode reveals text, each ended by "|".
  std::string reveals_;
  // The code lines, each ended by CR LF.
  std::string codes_;
  // The texts as the player shows them, each with its room.
  struct ShownText {
    std::string cp1252;
    Where at;
    ShownFont font;
    int room;
    const char* control;
  };
  // Filled by the checks; CheckWidths reads it once they are all done.
  std::vector<ShownText> shown_;
  // What the bundle takes so far: its trailer, and each resource's bytes and entry.
  std::uint64_t bundleSize_ = bundle::kTrailerSize;
};

// Converts a text for a field of `room` bytes, reporting each way it cannot go in.
std::string Packer::Text(const std::string& utf8, std::size_t room, const Where& at, bool barAllowed) {
  std::string bytes;
  std::string problem;
  // The empty string stands in the record; the error recorded here already makes Run fail, so that
  // record is thrown away.
  if (!Utf8ToCp1252(utf8, &bytes, &problem)) {
    Error(at, Say("{1}; the player's texts are code page 1252", {problem}));
    return "";
  }
  // Every offending byte is reported, not only the first; each code page 1252 byte is one
  // character, so i + 1 is the character's position.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == TEXT_END && !barAllowed) {
      Error(at, Say("holds \"|\" (character {1}), which ends a text in the quiz records", {std::to_string(i + 1)}));
    } else if (c == '\r' || c == '\n') {
      Error(at, Say(c == '\r' ? "holds a carriage return (CR) at character {1}; a text is one line"
                               : "holds a line feed (LF) at character {1}; a text is one line",
                    {std::to_string(i + 1)}));
    } else if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "U+%04X", c);
      Error(at, Say("holds the control character {1} at character {2}", {code, std::to_string(i + 1)}));
    }
  }
  // A text that is too long is reported but returned whole, so the later checks still see all of
  // it; nothing is cut.
  if (bytes.size() > room) {
    Error(at, Say("is {1} bytes in code page 1252, its field holds {2} ({3} too many)",
                  {std::to_string(bytes.size()), std::to_string(room), std::to_string(bytes.size() - room)}));
  }
  return bytes;
}

void Packer::CheckHeader() {
  const int count = static_cast<int>(quiz_.questions.size());
  if (quiz_.kind == KIND_TEXT && quiz_.answersPerQuestion == 2) {
    Error({TopLine("answers_per_question"), "answers_per_question"},
          Say("a text quiz has one answer per question; two answers need the pictures, sound or video kind"));
  }
  // The header's layout: this byte, kind + 1, the question count, answers per question, then
  // title, author, explanation and two answer labels, each ended by "|".
  header_ += '\0';  // not read by the player
  header_ += static_cast<char>(quiz_.kind + 1);
  // A count past MAX_QUESTIONS does not fit the byte and is written as 0; CheckQuestions reports
  // it.
  header_ += static_cast<char>(count > MAX_QUESTIONS ? 0 : count);
  header_ += static_cast<char>(quiz_.answersPerQuestion);
  const std::string title = Text(quiz_.title, TEXT_ROOM, {TopLine("title"), "title"});
  // The title's room is in pixels: the header panel's start width less the label's margin, checked
  // by CheckWidths.
  Shown(title, {TopLine("title"), "title"}, ShownFont::Title, HEADER_PANEL_START_WIDTH - TITLE_LABEL_MARGIN,
        "the title label");
  header_ += title + TEXT_END;
  header_ += Text(quiz_.author, TEXT_ROOM, {TopLine("author"), "author"}) + TEXT_END;
  const std::string explanation = Text(quiz_.explanation, TEXT_ROOM, {TopLine("explanation"), "explanation"});
  // Two lines: it may take twice the label's width when it breaks well at blanks.
  Shown(explanation, {TopLine("explanation"), "explanation"}, ShownFont::Gui,
        EXPLANATION_LINES * (HEADER_PANEL_START_WIDTH - EXPLANATION_LABEL_MARGIN), "the explanation label's two lines");
  // The explanation goes into the record as converted, however its two lines would break.
  header_ += explanation + TEXT_END;
  // Both labels are always written, even empty, so the header always holds five texts.
  for (int k = 0; k < 2; ++k) {
    header_ += Text(quiz_.answerLabels[k], TEXT_ROOM,
                    {TopLine("answer_labels"), "answer_labels[" + std::to_string(k + 1) + "]"}) +
               TEXT_END;
  }

  const std::string& theme = quiz_.theme;
  // The theme must be "#" and six hex digits, such as "#5A5F96"; Run appends its three bytes only
  // when all six digits read.
  bool themeOk = theme.size() == 7 && theme[0] == '#';
  for (std::size_t i = 1; themeOk && i < 7; ++i) themeOk = std::isxdigit(static_cast<unsigned char>(theme[i])) != 0;
  if (!themeOk) Error({TopLine("theme"), "theme"}, Say("\"{1}\" is not a colour written #RRGGBB, like \"#3366FF\"", {theme}));
}

void Packer::CheckQuestions() {
  const int count = static_cast<int>(quiz_.questions.size());
  // Only a warning: the mode byte is still written and the player just has nowhere to show it.
  if (quiz_.kind == KIND_TEXT && quiz_.reveal != Reveal::Nothing) {
    Warning({TopLine("reveal"), "reveal"},
            Say("\"{1}\" is never shown in a text quiz: its rows have no place for a reveal text or picture",
                {RevealName(quiz_.reveal)}));
  }
  if (count == 0) Error({1, "question"}, Say("the quiz has no question; add [[question]] tables"));
  if (count > MAX_QUESTIONS) {
    // Points at the first question past the limit, the one with index MAX_QUESTIONS.
    Error({quiz_.questions[MAX_QUESTIONS].line, "question " + std::to_string(MAX_QUESTIONS + 1)},
          Say("the quiz has {1}, at most {2} fit ({3} too many)",
              {Count(count, "{1} question", "{1} questions"), std::to_string(MAX_QUESTIONS),
               std::to_string(count - MAX_QUESTIONS)}));
  }
  // Every kind but text shows its answers in cells, which hold CELL_ANSWER_LIMIT bytes instead of
  // TEXT_ROOM.
  const bool cells = quiz_.kind != KIND_TEXT;
  const std::size_t answerRoom = cells ? CELL_ANSWER_LIMIT : TEXT_ROOM;
  // The answer field's pixel width: sound cells have their own width, and with two answers each
  // field gives SECOND_ANSWER_VERDICT_ROOM to the verdict.
  const int cellField = quiz_.kind == KIND_SOUND ? SOUND_CELL_FIELD_WIDTH : CELL_FIELD_WIDTH;
  const int fieldWidth = !cells ? TEXT_ANSWER_FIELD_WIDTH
                         : quiz_.answersPerQuestion == 2 ? cellField - SECOND_ANSWER_VERDICT_ROOM
                                                         : cellField;
  // AllTextsAtEnd also puts a reveal text in the record.
  const bool revealsText = quiz_.reveal == Reveal::Text || quiz_.reveal == Reveal::TextAndPicture ||
                           quiz_.reveal == Reveal::AllTextsAtEnd;
  const bool revealsPicture = quiz_.reveal == Reveal::Picture || quiz_.reveal == Reveal::TextAndPicture;

  for (int i = 0; i < count; ++i) {
    const QuestionDescription& q = quiz_.questions[static_cast<std::size_t>(i)];
    const std::string name = "question " + std::to_string(i + 1);
    auto at = [&](const char* key) { return Where{LineIn(q, key), name + ", " + key}; };
    // Each answer is first checked against TEXT_ROOM; the narrower cell limit is reported only for
    // texts that fit TEXT_ROOM, so no answer gets both size errors.
    auto checkAnswer = [&](const std::string& text, const char* key) {
      std::string bytes = Text(text, TEXT_ROOM, at(key));
      Shown(bytes, at(key), ShownFont::Answer, fieldWidth, "its answer field");
      if (cells && bytes.size() > CELL_ANSWER_LIMIT && bytes.size() <= TEXT_ROOM) {
        Error(at(key), Say("is {1} characters; an answer field of the {2} kind takes {3} ({4} too many)",
                           {std::to_string(bytes.size()), Say(KindName(quiz_.kind)), std::to_string(answerRoom),
                            std::to_string(bytes.size() - CELL_ANSWER_LIMIT)}));
      }
      // Checked on the UTF-8 text: empty or blanks only.
      if (text.find_first_not_of(' ') == std::string::npos) {
        Warning(at(key), Say("is empty, so no typed answer can ever be judged right"));
      }
      return bytes;
    };

    entries_ += checkAnswer(q.answer, "answer") + TEXT_END;
    if (quiz_.answersPerQuestion == 2) {
      // A missing second answer still gets its "|", so the entry keeps its count of texts.
      if (q.hasAnswer2) {
        entries_ += checkAnswer(q.answer2, "answer2") + TEXT_END;
      } else {
        Error({q.line, name}, Say("has no answer2, and the quiz has two answers per question"));
        entries_ += TEXT_END;
      }
    } else if (q.hasAnswer2) {
      Error(at("answer2"), Say(quiz_.kind == KIND_TEXT ? "a text quiz has one answer per question"
                                                       : "answers_per_question is 1; set it to 2 for a second answer"));
    }
    // The prompt is written for every kind, but only a text quiz shows it, so only there is its
    // width checked.
    const std::string prompt = Text(q.prompt, TEXT_ROOM, at("prompt"));
    if (!cells) Shown(prompt, at("prompt"), ShownFont::Answer, PROMPT_LABEL_WIDTH, "its prompt label");
    entries_ += prompt + TEXT_END;

    // Without a text-revealing mode no reveal text enters the record, and reveals_ stays empty.
    if (revealsText) {
      reveals_ += Text(q.revealText, TEXT_ROOM, at("reveal_text")) + TEXT_END;
      // The player reads a second text per question in this mode and keeps none of it.
      if (quiz_.reveal == Reveal::TextAndPicture) reveals_ += TEXT_END;
    }
    // The text quiz warning comes first, so a reveal text gets one warning at most.
    if (!q.revealText.empty() && !cells) {
      Warning(at("reveal_text"), Say("is never shown in a text quiz: its rows have no place for a reveal text"));
    } else if (!q.revealText.empty() && !revealsText) {
      Warning(at("reveal_text"),
              Say("is left out: with reveal = \"{1}\" the player shows no reveal text", {RevealName(quiz_.reveal)}));
    }

    if (quiz_.kind == KIND_PICTURES) {
      // Whether a picture is given is judged by the field being written; an empty name is reported
      // later, when OpenMedia finds it names no file.
      if (q.lines.count("picture") == 0) Error({q.line, name}, Say("has no picture, and this is a picture quiz"));
      if (!q.revealPicture.empty() && !revealsPicture) {
        Warning(at("reveal_picture"), Say("is never shown with reveal = \"{1}\"", {RevealName(quiz_.reveal)}));
      }
    } else {
      if (q.lines.count("picture") != 0) Error(at("picture"), Say("a {1} quiz has no pictures", {Say(KindName(quiz_.kind))}));
      if (q.lines.count("reveal_picture") != 0) {
        Error(at("reveal_picture"), Say("reveal pictures belong to picture quizzes"));
      }
    }
    const bool clips = quiz_.kind == KIND_SOUND || quiz_.kind == KIND_VIDEO;
    if (clips && q.lines.count("clip") == 0) {
      Error({q.line, name}, Say("has no clip, and this is a {1} quiz", {Say(KindName(quiz_.kind))}));
    }
    // Clips are checked by the field being written, as pictures are.
    if (!clips && q.lines.count("clip") != 0) Error(at("clip"), Say("clips belong to sound and video quizzes"));
  }
}

// A question asked twice: the same prompt, answers, picture and clip, blanks
// around them aside.
void Packer::CheckDuplicates() {
  // Only spaces are trimmed, not tabs.
  auto trimmed = [](const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
  };
  std::map<std::vector<std::string>, std::size_t> seen;
  for (std::size_t i = 0; i < quiz_.questions.size(); ++i) {
    const QuestionDescription& q = quiz_.questions[i];
    // The key leaves out the reveal text and reveal picture, so questions differing only there are
    // still reported; file names are compared as written.
    std::vector<std::string> key = {trimmed(q.prompt), trimmed(q.answer), trimmed(q.answer2), q.picture, q.clip};
    // emplace keeps the first index, so each repeat names the earliest question like it, not the
    // one just before.
    const auto [found, added] = seen.emplace(std::move(key), i);
    if (added) continue;
    const QuestionDescription& first = quiz_.questions[found->second];
    Warning({q.line, "question " + std::to_string(i + 1)},
            Say("repeats question {1} (line {2}): the same prompt, answers, picture and clip",
                {std::to_string(found->second + 1), std::to_string(first.line)}));
  }
}

// Every text wider than the control that shows it: the player cuts its end.
void Packer::CheckWidths() {
  for (const ShownText& text : shown_) {
    // Measured in pixels in the control's font and compared with its room; a wider text is only a
    // warning.
    const int width = ShownWidth(text.cp1252, text.font);
    if (width <= text.room) continue;
    Warning(text.at, Say("is {1} pixels wide in the player's font, and {2} is {3}: the end is cut",
                         {std::to_string(width), Say(text.control), std::to_string(text.room)}));
  }
}

void Packer::CheckCodes() {
  const std::size_t count = quiz_.questions.size();
  for (std::size_t i = 0; i < quiz_.codes.size(); ++i) {
    // A code line's own line when it is known, otherwise that of the codes field.
    const int line = i < quiz_.codeLines.size() ? quiz_.codeLines[i] : TopLine("codes");
    // A code line ends at CR LF, so "|" may stand in it.
    const Where at{line, "codes[" + std::to_string(i + 1) + "]"};
    // barAllowed is true for code lines: "|" may stand in them.
    const std::string code = Text(quiz_.codes[i], TEXT_ROOM, at, true);
    Shown(code, at, ShownFont::Gui, CODE_FIELD_WIDTH, "the code field");
    codes_ += code + "\r\n";
  }
  // The count is checked only when the codes field was written.
  if (quiz_.codes.size() != count && quiz_.lines.count("codes") != 0) {
    Error({TopLine("codes"), "codes"},
          Say("{1} for {2}; give one per number of questions found (line k shows once k questions are found)",
              {Count(quiz_.codes.size(), "{1} code line", "{1} code lines"), Count(count, "{1} question", "{1} questions")}));
  }
}

// Why the player's link label would not open `link` (code page 1252), or "".
std::string WhyNotOpened(const std::string& link) {
  const LinkCheck check = CheckLink(link);
  // check.at counts from 0; messages count characters from 1.
  const std::string at = std::to_string(check.at + 1);
  switch (check.problem) {
    case LinkProblem::None:
      return "";
    case LinkProblem::UnknownStart:
      return Say("the player opens only links that start with http://, https://, www. or mailto:");
    case LinkProblem::NoHost:
      return Say("no address follows its start");
    case LinkProblem::BlankOrControl:
      return Say("it holds a blank at character {1}; write a blank in an address as %20", {at});
    case LinkProblem::BadHost:
      return Say("character {1} does not belong in a host name (letters, digits, \"-\" and dots, then \"/\", \"?\" or "
                 "\"#\")",
                 {at});
    case LinkProblem::BadCharacter:
      return Say("character {1} is not written as an address writes it; write it as %XX", {at});
    case LinkProblem::BadMailAddress:
      return Say("the mail address at character {1} is not written NAME@HOST", {at});
    case LinkProblem::MailParameter:
      return Say("a mail link takes only the subject, body, cc and bcc parameters (character {1}); some mail programs "
                 "attach the file another parameter names",
                 {at});
  }
  // Reached only for a value the switch does not list.
  return "";
}

void Packer::CheckLink(PackedQuiz& packed) {
  const Where linkAt{TopLine("link"), "link"};
  const Where footerAt{TopLine("footer"), "footer"};
  // Errors are counted from here, so the link is tried for opening only when it converted cleanly,
  // and the record is coded only when neither the link nor the footer brought an error.
  const std::size_t before = d_.ErrorCount();
  // The link's room is one byte less than LINK_TEXT_SIZE.
  const std::string link = Text(quiz_.link, LINK_TEXT_SIZE - 1, linkAt);
  if (d_.ErrorCount() == before && !link.empty()) {
    if (const std::string why = WhyNotOpened(link); !why.empty()) {
      Error(linkAt, Say("\"{1}\" would not open: {2}", {quiz_.link, why}));
    }
  }
  const std::string footer = Text(quiz_.footer, FOOTER_TEXT_SIZE - 1, footerAt);
  Shown(link, linkAt, ShownFont::Link, LINK_LABEL_WIDTH, "the link label");
  Shown(footer, footerAt, ShownFont::Gui, FOOTER_LABEL_WIDTH, "the footer label");
  if (d_.ErrorCount() != before) return;
  std::string problem;
  // An empty result is taken as a coded record over LINK_RECORD_SIZE; CodedLinkRecordSize gives
  // the size for the message.
  packed.linkRecord = CodeLinkRecord(link, footer, &problem);
  if (packed.linkRecord.empty()) {
    const std::size_t size = CodedLinkRecordSize(link, footer);
    Error(linkAt, Say("the coded link record needs {1} bytes, {2} more than its {3}; shorten the link or the footer",
                      {std::to_string(size), std::to_string(size - LINK_RECORD_SIZE), std::to_string(LINK_RECORD_SIZE)}));
  }
}

std::shared_ptr<const InputFile> Packer::OpenMedia(const std::string& name, const Where& at) {
  if (name.empty()) {
    Error(at, Say("names no file"));
    return nullptr;
  }
  // u8path reads the name as UTF-8 whatever the locale; a relative name resolves against folder_,
  // while an absolute one stands alone.
  const std::filesystem::path path = folder_ / std::filesystem::u8path(name);
  std::string problem;
  // InputFile::Open refuses a file over kMaxResourceSize and puts the given phrase in its message.
  std::optional<InputFile> file =
      InputFile::Open(path, bundle::kMaxResourceSize, "a program file holds for one picture or clip", &problem);
  if (!file) {
    Error(at, problem);
    return nullptr;
  }
  // An empty file is refused here, before it reaches the bundle.
  if (file->Size() == 0) {
    Error(at, Say("\"{1}\" is empty", {path.string()}));
    return nullptr;
  }
  // Shared, so the resource that holds it keeps the file open until the program file is written.
  return std::make_shared<const InputFile>(std::move(*file));
}

// The bundle's sizes and offsets are 32-bit: the resource that would pass them is refused.
void Packer::AddToBundle(PackedResource resource, const Where& at, PackedQuiz& packed) {
  // Each resource adds its bytes and one directory entry to a total that started at the trailer's
  // size; the total must stay at or under UINT32_MAX.
  const std::uint64_t after = bundleSize_ + resource.Size() + bundle::kEntrySize;
  if (after > UINT32_MAX) {
    Error(at, Say("\"{1}\" brings the quiz's pictures and clips to {2}, over the 4 GiB a program file holds",
                  {resource.file ? resource.file->Path().string() : Say("record"), ReadableSize(after)}));
    // A refused resource leaves bundleSize_ unchanged, so the resources after it are still
    // measured from the right total.
    return;
  }
  bundleSize_ = after;
  packed.resources.push_back(std::move(resource));
}

void Packer::AddPicture(int n, const std::string& name, bool reveal, const Where& at, PackedQuiz& packed) {
  std::shared_ptr<const InputFile> file = OpenMedia(name, at);
  if (!file) return;
  std::string problem;
  std::string format;
  // Stays empty unless ShrinkIfFarLarger makes a smaller picture.
  std::vector<std::uint8_t> shrunk;
  {
    // Checked whole, then let go: the program is written from the file.
    std::vector<std::uint8_t> bytes;
    // The whole picture is read, in a block of its own so its bytes are freed before the resource
    // is added.
    if (!file->ReadAll(bytes, &problem)) {
      Error(at, problem);
      return;
    }
    // CheckPicture gives "" for a picture it accepts, and only such a picture is considered for
    // shrinking.
    problem = CheckPicture(bytes);
    format = PictureFormat(bytes);
    if (problem.empty()) shrunk = ShrinkIfFarLarger(name, bytes, format, at);
  }
  if (!problem.empty()) {
    Error(at, Say("\"{1}\": {2}", {name, problem}));
    return;
  }
  // Each question's picture gets its base plus the question number, and reveal pictures have a
  // base of their own.
  const std::uint32_t id = (reveal ? REVEAL_PICTURE_ID_BASE : PICTURE_ID_BASE) + static_cast<std::uint32_t>(n);
  // Pictures with ids above EXCHANGED_IDS_ABOVE are stored with their nibbles exchanged, unless
  // they are PNG.
  const bool exchanged = id > EXCHANGED_IDS_ABOVE;
  if (!shrunk.empty()) {
    // Kept in memory, stored as the file would be.
    format = PictureFormat(shrunk);
    // A shrunk picture is exchanged here, in memory, and its format is taken from the shrunk
    // bytes, which may differ from the file's.
    if (format != "PNG" && exchanged) ExchangeNibbles(shrunk);
    // Dropping the file makes the shrunk bytes what is written.
    file = nullptr;
  }
  // PNG goes to the data resources the player's own PNG decoder reads, as it is;
  // the other formats to "IMG", exchanged above id 10000.
  const bool exchangedAsCopied = exchanged && file != nullptr;
  if (format == "PNG") {
    AddToBundle({bundle::ResourceType::Numbered(RT_RCDATA_NUMBER), id, std::move(shrunk), std::move(file), false}, at,
                packed);
  } else {
    AddToBundle({bundle::ResourceType::Named(PICTURE_TYPE), id, std::move(shrunk), std::move(file), exchangedAsCopied},
                at, packed);
  }
}

// A picture more than four times its shown size on both sides: the player
// reads it whole to show a fraction of it. Said, or with --shrink-pictures
// made twice its shown size; empty when it is kept as it is.
std::vector<std::uint8_t> Packer::ShrinkIfFarLarger(const std::string& name, std::span<const std::uint8_t> bytes,
                                                    const std::string& format, const Where& at) {
  const PictureDimensions own = PictureOwnSize(bytes);
  if (!IsFarLargerThanShown(own)) return {};
  const PictureDimensions shown = PictureShownSize(own);
  const PictureDimensions smaller = ShrunkSize(own);
  auto size = [](PictureDimensions s) { return std::to_string(s.width) + " \u00D7 " + std::to_string(s.height); };
  if (!options_.shrinkPictures) {
    Warning(at, Say("\"{1}\" is {2} pixels, more than four times the {3} the player shows; --shrink-pictures stores it "
                    "at {4}",
                    {name, size(own), size(shown), size(smaller)}));
    return {};
  }
  std::vector<std::uint8_t> shrunk = ShrinkPicture(bytes, format, smaller);
  if (shrunk.empty() || CheckPicture(shrunk) != "" || shrunk.size() >= bytes.size()) return {};
  return shrunk;
}

void Packer::AddClip(int n, const std::string& name, const Where& at, PackedQuiz& packed) {
  std::shared_ptr<const InputFile> file = OpenMedia(name, at);
  if (!file) return;
  // The type is told from the first bytes alone.
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), 16)));
  std::string problem;
  if (!file->ReadAt(0, head, &problem)) {
    Error(at, problem);
    return;
  }
  // "XXX" stands for a type ClipExtension does not recognise; the clip is still packed, with a
  // warning.
  if (std::strcmp(ClipExtension(head), "XXX") == 0) {
    Warning(at, Say("\"{1}\": the player does not recognise this clip's type by its first bytes and writes it as a "
                    ".XXX file; WAV, MP3 with an ID3 tag, AVI, WMV and MPEG are recognised",
                    {name}));
  }
  // Clips are copied from their files under PICTURE_TYPE at PICTURE_ID_BASE plus the question
  // number, never exchanged.
  AddToBundle({bundle::ResourceType::Named(PICTURE_TYPE), PICTURE_ID_BASE + static_cast<std::uint32_t>(n), {},
               std::move(file), false},
              at, packed);
}

std::vector<std::uint8_t> Packer::Code(const std::string& plain, const char* what, const Where& at) {
  const LzwEncodeResult result = LzwEncode({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
  // The coded bytes only on success; on any failure an error is recorded and an empty vector
  // returned.
  switch (result.status) {
    case LzwEncodeStatus::Ok:
      return result.coded;
    case LzwEncodeStatus::Empty:
      Error(at, Say("the {1} is empty", {Say(what)}));
      break;
    case LzwEncodeStatus::PlainTooLong:
      // The amount over the limit is reported as plain.size() less LZW_MAX_OUTPUT.
      Error(at, Say("the {1} decodes to {2} bytes, {3} more than the {4} the player decodes; shorten its texts",
                    {Say(what), std::to_string(plain.size()), std::to_string(plain.size() - LZW_MAX_OUTPUT),
                     std::to_string(LZW_MAX_OUTPUT)}));
      break;
    case LzwEncodeStatus::CodedTooLong:
      Error(at, Say("the coded {1} takes {2} bytes, {3} more than the {4} the player reads; shorten its texts",
                    {Say(what), std::to_string(result.coded.size()), std::to_string(result.coded.size() - LZW_MAX_INPUT),
                     std::to_string(LZW_MAX_INPUT)}));
      break;
  }
  return {};
}

bool Packer::Run(PackedQuiz& packed) {
  // Only errors recorded during this Run count; earlier ones in the same Diagnostics do not make
  // it fail.
  const std::size_t before = d_.ErrorCount();
  // The order matters: the checks fill header_, entries_, reveals_ and codes_ in record order,
  // CheckLink sets packed.linkRecord, and CheckWidths comes last so every queued text is in
  // shown_.
  CheckHeader();
  CheckQuestions();
  CheckDuplicates();
  CheckCodes();
  CheckLink(packed);
  CheckWidths();

  // The answers record: header, entries, the reveal mode byte, the reveal texts, then the theme's
  // red, green and blue bytes.
  std::string answers = header_ + entries_;
  answers += static_cast<char>(quiz_.reveal);
  answers += reveals_;
  unsigned red = 0, green = 0, blue = 0;
  // "#5A5F96" appends the bytes 0x5A, 0x5F and 0x96; a theme that does not read adds none, and
  // CheckHeader has already reported it.
  if (std::sscanf(quiz_.theme.c_str(), "#%2x%2x%2x", &red, &green, &blue) == 3) {
    answers += static_cast<char>(red);
    answers += static_cast<char>(green);
    answers += static_cast<char>(blue);
  }
  const int firstQuestion = quiz_.questions.empty() ? 1 : quiz_.questions.front().line;
  std::vector<std::uint8_t> codedAnswers = Code(answers, "answers record", {firstQuestion, "question"});
  std::vector<std::uint8_t> codedCodes = Code(codes_, "codes record", {TopLine("codes"), "codes"});
  // Both records go into the bundle ahead of every picture and clip.
  AddToBundle({bundle::ResourceType::Named(PATCH_TYPE), ANSWERS_RECORD_ID, std::move(codedAnswers), nullptr, false},
              {firstQuestion, "question"}, packed);
  AddToBundle({bundle::ResourceType::Named(PATCH_TYPE), CODES_RECORD_ID, std::move(codedCodes), nullptr, false},
              {TopLine("codes"), "codes"}, packed);

  // Questions past MAX_QUESTIONS were already reported; pictures and clips are added only for
  // those that fit.
  const int count = std::min(static_cast<int>(quiz_.questions.size()), MAX_QUESTIONS);
  for (int i = 0; i < count; ++i) {
    const QuestionDescription& q = quiz_.questions[static_cast<std::size_t>(i)];
    const int n = i + 1;
    const std::string name = "question " + std::to_string(n);
    // A field of the wrong type was reported as such; it names no file to look for.
    auto given = [&](const char* key) { return q.lines.count(key) != 0 && q.mistyped.count(key) == 0; };
    // Only picture, sound and video quizzes carry files; a text quiz adds nothing here.
    if (quiz_.kind == KIND_PICTURES) {
      if (given("picture")) AddPicture(n, q.picture, false, {LineIn(q, "picture"), name + ", picture"}, packed);
      if (given("reveal_picture")) {
        AddPicture(n, q.revealPicture, true, {LineIn(q, "reveal_picture"), name + ", reveal_picture"}, packed);
      }
    } else if (quiz_.kind == KIND_SOUND || quiz_.kind == KIND_VIDEO) {
      if (given("clip")) AddClip(n, q.clip, {LineIn(q, "clip"), name + ", clip"}, packed);
    }
  }
  // Any error during Run, those from pictures and clips included, discards everything packed so
  // far.
  if (d_.ErrorCount() != before) {
    packed = {};
    return false;
  }
  return true;
}

}  // namespace

void ExchangeNibbles(std::span<std::uint8_t> bytes) {
  // Exchanges each byte's high and low four bits in place, so 0x5A becomes 0xA5; applying it twice
  // gives the bytes back.
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>((b << 4) | (b >> 4));
}

bool PackQuiz(const QuizDescription& quiz, const std::string& file, const std::filesystem::path& folder,
              PackedQuiz& packed, Diagnostics& diagnostics, const PackOptions& options) {
  // A fresh Packer per call, so no converted text or bundle size carries over from an earlier
  // quiz.
  Packer packer(quiz, file, folder, options, diagnostics);
  return packer.Run(packed);
}
