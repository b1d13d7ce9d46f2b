/*
 * Builds and takes apart program files. A program file is a player executable whose link record
 * block holds the quiz's record, followed by a bundle of resources and their directory. LoadPlayer
 * maps a player, cuts off any quiz already bundled and finds its link record. WriteProgramFile
 * writes the player around the new record, then each resource, then the directory from
 * BundleDirectory. ReadProgram goes the other way: it decodes the link, answers and codes records
 * into a QuizState, and fills a quiz description, the files to extract and a listing of every
 * resource.
 */
#include "tools/pack/program_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "quiz/link_record.h"
#include "quiz/lzw_decoder.h"
#include "quiz/quiz_loader.h"
#include "quiz/quiz_services.h"
#include "quiz/quiz_state.h"
#include "quiz/clip_type.h"
#include "tools/pack/picture_check.h"
#include "tools/pack/standalone_file.h"
#include "tools/pack/text_1252.h"
#include "tools/pack/messages.h"

namespace {

// The loader's parsers want services for the theme brush; nothing is drawn here.
class NoPlatform : public QuizServices {
 public:
  // Each of the six overrides returns nothing or does nothing, so the parsers get null handles.
  std::span<const std::uint8_t> PatchResource(int) override { return {}; }
  void ShowMessage(const char*, const char*) override {}
  HFONT CreateFont(const FontSpec&) override { return nullptr; }
  HBRUSH CreateSolidBrush(std::uint32_t) override { return nullptr; }
  void DeleteFont(HFONT) override {}
  void DeleteBrush(HBRUSH) override {}
};

// Each byte is cast to unsigned char first, since tolower is undefined for negative char values.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "JPEG" becomes "jpg", the other formats their lower-case names, and an unknown format "bin".
std::string PictureExtension(std::span<const std::uint8_t> bytes) {
  const std::string format = PictureFormat(bytes);
  if (format.empty()) return "bin";
  return format == "JPEG" ? "jpg" : Lower(format);
}

// ClipExtension's "XXX" for an unknown type becomes "bin".
std::string ClipFileExtension(std::span<const std::uint8_t> bytes) {
  const std::string type = ClipExtension(bytes);
  return type == "XXX" ? "bin" : Lower(type);
}

// Prefix 'q', 7 and "png" give "q07.png"; 123 gives "q123.png".
std::string Numbered(char prefix, int n, const std::string& extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%c%02d.%s", prefix, n, extension.c_str());
  return name;
}

// Succeeds only on LZW_OK; callers reuse one `decoded` buffer across records.
bool DecodeRecord(std::span<const std::uint8_t> coded, std::vector<std::uint8_t>& decoded) {
  std::int32_t length = 0;
  return LzwDecode(coded, decoded, length) == LZW_OK;
}

// Entry offsets count from the start of the whole file.
std::span<const std::uint8_t> BytesOf(std::span<const std::uint8_t> file, const bundle::Entry& entry) {
  return file.subspan(entry.offset, entry.size);
}

// The first bytes of a resource as its file held them, the exchange undone:
// enough to tell its format.
std::vector<std::uint8_t> Head(std::span<const std::uint8_t> bytes, bool exchanged) {
  // Sixteen bytes covers the longest signature PictureFormat tests, which is PNG's eight. The
  // exchange is undone on a copy, leaving `bytes` as it is.
  const std::span<const std::uint8_t> first = bytes.first(std::min<std::size_t>(bytes.size(), 16));
  std::vector<std::uint8_t> head(first.begin(), first.end());
  if (exchanged) ExchangeNibbles(head);
  return head;
}

}  // namespace

// Exactly one occurrence of PROGRAM_WORDS before `end` is accepted, and none or several is an
// error. `offset` is set just past the words, where the link record starts. The whole record must
// also end by `end`.
bool FindLinkRecord(std::span<const std::uint8_t> file, std::size_t end, std::size_t* offset, std::string* error) {
  const auto* words = reinterpret_cast<const std::uint8_t*>(PROGRAM_WORDS);
  const auto last = file.begin() + static_cast<std::ptrdiff_t>(std::min(end, file.size()));
  std::size_t found = 0;
  std::size_t at = 0;
  // Restarting one byte after each match counts overlapping occurrences too.
  for (auto it = file.begin(); (it = std::search(it, last, words, words + PROGRAM_WORDS_SIZE)) != last; ++it) {
    if (++found == 1) at = static_cast<std::size_t>(it - file.begin());
  }
  if (found != 1) {
    *error = found == 0 ? Say("its link record block was not found: not a Ploxa player")
                        : Say("its link record block occurs {1} times; it must occur once", {std::to_string(found)});
    return false;
  }
  if (at + PROGRAM_WORDS_SIZE + LINK_RECORD_SIZE > end) {
    *error = Say("its link record block is cut short");
    return false;
  }
  *offset = at + PROGRAM_WORDS_SIZE;
  return true;
}

bool LoadPlayer(const std::filesystem::path& path, PlayerImage& player, std::string* error) {
  std::string why;
  // A program file serves as a player too, so its quiz may take what a bundle holds.
  player.file = MappedInput::Open(path, MAX_PLAYER_SIZE + UINT32_MAX, "a player with its quiz may take", &why);
  if (!player.file) {
    *error = Say("player: {1}", {why});
    return false;
  }
  player.bytes = player.file->Bytes();
  // Its quiz is left behind.
  if (const auto existing = bundle::ReadBundle(player.bytes)) player.bytes = player.bytes.first(existing->start);
  // The size limit is checked only after any bundle has been cut off.
  if (player.bytes.size() > MAX_PLAYER_SIZE) {
    *error = Say("player \"{1}\" is {2} without a quiz, over the {3} of any player: not a Ploxa player",
                 {path.string(), ReadableSize(player.bytes.size()), ReadableSize(MAX_PLAYER_SIZE)});
    return false;
  }
  if (!FindLinkRecord(player.bytes, player.bytes.size(), &player.linkOffset, &why)) {
    *error = Say("player \"{1}\": {2}", {path.string(), why});
    return false;
  }
  return true;
}

std::optional<MappedInput> OpenProgram(const std::filesystem::path& path, std::string* error) {
  return MappedInput::Open(path, MAX_PLAYER_SIZE + UINT32_MAX, "a program file may take", error);
}

// Each entry holds the type name, zero-padded to kTypeNameSize and cut to one less so a zero
// always ends it, then type number, id, offset and size. A trailer follows with the magic,
// version, count, directory offset, total bundle length and two zeros. Offsets count from the
// first resource. Resources of 10 and 20 bytes get offsets 0 and 10, and a directory offset of 30.
std::vector<std::uint8_t> BundleDirectory(const std::vector<PackedResource>& resources) {
  std::vector<std::uint8_t> out;
  // Writes the low 32 bits little-endian; any higher bits are dropped.
  auto put32 = [&out](std::uint64_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  std::uint64_t offset = 0;
  for (const PackedResource& r : resources) {
    char name[bundle::kTypeNameSize] = {};
    std::memcpy(name, r.type.name.data(), std::min(r.type.name.size(), bundle::kTypeNameSize - 1));
    out.insert(out.end(), name, name + bundle::kTypeNameSize);
    put32(r.type.number);
    put32(r.id);
    put32(offset);
    put32(r.Size());
    offset += r.Size();
  }
  out.insert(out.end(), bundle::kMagic, bundle::kMagic + sizeof bundle::kMagic);
  put32(bundle::kFormatVersion);
  put32(resources.size());
  put32(offset);  // the directory follows the resources' bytes
  put32(offset + resources.size() * bundle::kEntrySize + bundle::kTrailerSize);
  put32(0);
  put32(0);
  return out;
}

namespace {

// One MiB.
constexpr std::size_t COPY_PIECE = 1 << 20;

// Copies `size` bytes of `file` into `out` a piece at a time.
bool CopyFile(const InputFile& file, bool exchanged, OutputFile& out, std::string* error) {
  // The buffer is at most one piece. An empty file gives a zero-length buffer, and the loop never
  // runs.
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), COPY_PIECE)));
  for (std::uint64_t at = 0; at < file.Size(); at += piece.size()) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(file.Size() - at, piece.size()));
    const std::span<std::uint8_t> part(piece.data(), length);
    if (!file.ReadAt(at, part, error)) return false;
    if (exchanged) ExchangeNibbles(part);
    if (!out.Write(part, error)) return false;
  }
  return true;
}

// Pages of the mapped program file once written out: read again if needed, so
// extracting a large quiz holds no more of it than one piece at a time.
void LetGo(std::span<const std::uint8_t> mapped) {
  // Both ends are rounded down to page multiples: with 4096-byte pages, a span from 5000 to 13000
  // gives 4096 to 12288.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped.data()) / page * page;
  const auto end = reinterpret_cast<std::uintptr_t>(mapped.data() + mapped.size()) / page * page;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

// A bare file name gives ".", so the current folder is opened.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

bool WriteProgramFile(const std::filesystem::path& path, const PlayerImage& player, const PackedQuiz& quiz,
                      std::uint64_t* written, std::string* error) {
  // Any failed step returns before Commit below.
  const std::optional<OutputFolder> folder = OutputFolder::Open(FolderOf(path), error);
  if (!folder) return false;
  std::optional<OutputFile> out = OutputFile::Create(*folder, path.filename().string(), OutputFile::Kind::Program, error);
  if (!out) return false;
  // The player's bytes are kept except the LINK_RECORD_SIZE bytes at the link offset, which the
  // quiz's record takes.
  const std::span<const std::uint8_t> before = player.bytes.first(player.linkOffset);
  const std::span<const std::uint8_t> after = player.bytes.subspan(player.linkOffset + LINK_RECORD_SIZE);
  if (!out->Write(before, error) || !out->Write(quiz.linkRecord, error) || !out->Write(after, error)) return false;
  if (!WriteQuizBundle(*out, quiz, error)) return false;
  *written = out->Written();
  return out->Commit(error);
}

bool WriteQuizBundle(OutputFile& out, const PackedQuiz& quiz, std::string* error) {
  for (const PackedResource& r : quiz.resources) {
    // Resources backed by a file are streamed through CopyFile with their exchange applied; the
    // others are written from memory.
    if (r.file ? !CopyFile(*r.file, r.exchanged, out, error) : !out.Write(r.bytes, error)) return false;
  }
  // The directory goes last, and its offsets assume the resources were written in this order.
  return out.Write(BundleDirectory(quiz.resources), error);
}

bool WriteExtractedFile(const OutputFolder& folder, const std::string& name, const ExtractedFile& file,
                        std::string* error) {
  std::optional<OutputFile> out = OutputFile::Create(folder, name, OutputFile::Kind::Document, error);
  if (!out) return false;
  std::vector<std::uint8_t> piece;
  // The mapped bytes are const, so exchanged pieces are copied into `piece` first. LetGo then
  // drops each piece's pages once written.
  for (std::size_t at = 0; at < file.bytes.size(); at += COPY_PIECE) {
    const std::span<const std::uint8_t> part = file.bytes.subspan(at, std::min(COPY_PIECE, file.bytes.size() - at));
    if (file.exchanged) {
      piece.assign(part.begin(), part.end());
      ExchangeNibbles(piece);
    }
    if (!out->Write(file.exchanged ? std::span<const std::uint8_t>(piece) : part, error)) return false;
    LetGo(part);
  }
  return out->Commit(error);
}

bool ReadProgram(std::span<const std::uint8_t> file, ProgramContents& contents, std::string* error) {
  const std::optional<bundle::Bundle> found = bundle::ReadBundle(file);
  if (!found) {
    *error = Say("no quiz resources: this is not a built program file (or its bundle is damaged)");
    return false;
  }
  const bundle::Bundle& resources = *found;
  // Before its bundle, a program file holds a player, which is searched for its link record.
  if (resources.start > MAX_PLAYER_SIZE) {
    *error = Say("the part before its quiz resources is {1}, over the {2} of any player: not a built program file",
                 {ReadableSize(resources.start), ReadableSize(MAX_PLAYER_SIZE)});
    return false;
  }
  // Pictures may be under the named IMG type or the numbered data type.
  const bundle::ResourceType patch = bundle::ResourceType::Named(PATCH_TYPE);
  const bundle::ResourceType img = bundle::ResourceType::Named(PICTURE_TYPE);
  const bundle::ResourceType data = bundle::ResourceType::Numbered(RT_RCDATA_NUMBER);

  std::size_t linkOffset = 0;
  std::string why;
  // The search stops at the bound LinkBlockSearchEnd gives for the part before the bundle.
  if (!FindLinkRecord(file, LinkBlockSearchEnd(file, resources.start), &linkOffset, &why)) {
    *error = why;
    return false;
  }
  std::vector<std::uint8_t> decoded;
  LinkTexts link{};
  // The link record is LZW-coded; `decoded` is reused for the records after it.
  if (!DecodeRecord({file.data() + linkOffset, LINK_RECORD_SIZE}, decoded) || !ParseLinkRecord(decoded, link)) {
    *error = Say("the link record does not decode");
    return false;
  }

  const bundle::Entry* answers = resources.Find(patch, ANSWERS_RECORD_ID);
  if (answers == nullptr || answers->size == 0) {
    *error = Say("no answers record (PATCH 104): the player would play its built-in test quiz");
    return false;
  }
  NoPlatform platform;
  auto state = std::make_unique<QuizState>();
  InitQuizState(state.get(), platform);
  // Runs ReleaseQuizState on every return after InitQuizState, failures included. Declared after
  // `platform` and `state`, it is destroyed before them.
  struct Release {
    QuizState* s;
    NoPlatform* p;
    ~Release() { ReleaseQuizState(s, *p); }
  } release{state.get(), &platform};
  if (!DecodeRecord(BytesOf(file, *answers), decoded) || !ParseAnswersRecord(decoded, state.get(), platform)) {
    *error = Say("the answers record (PATCH 104) does not decode");
    return false;
  }
  const bundle::Entry* codes = resources.Find(patch, CODES_RECORD_ID);
  if (codes == nullptr || !DecodeRecord(BytesOf(file, *codes), decoded) || !ParseCodesRecord(decoded, state.get())) {
    *error = Say("the codes record (PATCH 105) is missing or does not decode");
    return false;
  }

  QuizDescription& quiz = contents.quiz;
  quiz.kind = state->quizKind;
  quiz.standalone = IsStandaloneFile(file, resources.start);
  quiz.title = Cp1252ToUtf8(state->title);
  quiz.author = Cp1252ToUtf8(state->author);
  quiz.explanation = Cp1252ToUtf8(state->explanation);
  quiz.answersPerQuestion = state->answersPerQuestion;
  quiz.answerLabels = {Cp1252ToUtf8(state->answerLabel1), Cp1252ToUtf8(state->answerLabel2)};
  // Values 0 to 4 map straight onto Reveal; any other value only adds a note.
  if (state->revealMode >= 0 && state->revealMode <= 4) {
    quiz.reveal = static_cast<Reveal>(state->revealMode);
  } else {
    contents.notes.push_back(Say("reveal mode {1} has no name; the player reveals nothing with it",
                                 {std::to_string(state->revealMode)}));
  }
  char theme[8];
  // Red 255, green 128 and blue 0 give "#FF8000"; eight bytes hold '#', six digits and the
  // terminator.
  std::snprintf(theme, sizeof theme, "#%02X%02X%02X", state->themeRed, state->themeGreen, state->themeBlue);
  quiz.theme = theme;
  quiz.link = Cp1252ToUtf8(link.linkText);
  quiz.footer = Cp1252ToUtf8(link.footerText);

  const int count = state->questionCount;
  for (int i = 0; i < count; ++i) {
    quiz.codes.push_back(Cp1252ToUtf8(state->codes[i]));
    const QuestionNode* node = FindQuestion(state.get(), i);
    QuestionDescription q;
    q.prompt = Cp1252ToUtf8(node->prompt);
    q.answer = Cp1252ToUtf8(node->answer1);
    q.hasAnswer2 = quiz.answersPerQuestion == 2;
    if (q.hasAnswer2) q.answer2 = Cp1252ToUtf8(node->answer2);
    q.revealText = Cp1252ToUtf8(node->revealText);

    // Resource ids count from 1: question index 0 uses PICTURE_ID_BASE + 1 and the file name q01.
    const int n = i + 1;
    const auto questionId = PICTURE_ID_BASE + static_cast<std::uint32_t>(n);
    const auto revealId = REVEAL_PICTURE_ID_BASE + static_cast<std::uint32_t>(n);
    if (quiz.kind == KIND_PICTURES) {
      // The player looks for "IMG" first and falls back to the data resource.
      const bundle::Entry* picture = resources.Find(img, questionId);
      if (picture == nullptr) picture = resources.Find(data, questionId);
      if (picture != nullptr) {
        const auto bytes = BytesOf(file, *picture);
        q.picture = Numbered('q', n, PictureExtension(bytes));
        contents.files[q.picture] = {bytes, false};
      }
      ExtractedFile reveal;
      // A reveal picture under IMG is nibble-exchanged; one under the data type is plain.
      if (const bundle::Entry* exchanged = resources.Find(img, revealId)) {
        reveal = {BytesOf(file, *exchanged), true};
      } else if (const bundle::Entry* png = resources.Find(data, revealId)) {
        reveal = {BytesOf(file, *png), false};
      }
      // Stays empty when neither type holds a reveal picture.
      if (!reveal.bytes.empty()) {
        // Head undoes the exchange so the signature reads correctly.
        q.revealPicture = Numbered('r', n, PictureExtension(Head(reveal.bytes, reveal.exchanged)));
        contents.files[q.revealPicture] = reveal;
      }
    } else if (quiz.kind == KIND_SOUND || quiz.kind == KIND_VIDEO) {
      // Clips are looked for under IMG only.
      if (const bundle::Entry* clip = resources.Find(img, questionId)) {
        const auto bytes = BytesOf(file, *clip);
        q.clip = Numbered('c', n, ClipFileExtension(bytes));
        contents.files[q.clip] = {bytes, false};
      }
    }
    quiz.questions.push_back(std::move(q));
  }

  // Every entry is listed, including those not extracted.
  for (const bundle::Entry& entry : resources.entries) {
    ResourceListing listing{entry.type.Describe(), entry.id, entry.size, ""};
    const auto bytes = BytesOf(file, entry);
    if (entry.type.Matches(patch)) {
      // PATCH ids other than the answers and codes records are listed as "?".
      listing.kind = entry.id == ANSWERS_RECORD_ID ? "answers record" : entry.id == CODES_RECORD_ID ? "codes record" : "?";
    } else if (entry.type.Matches(img) && entry.id > EXCHANGED_IDS_ABOVE) {
      const std::string format = PictureFormat(Head(bytes, true));
      listing.kind = "reveal picture, " + (format.empty() ? std::string("unknown format") : format) + ", nibble-exchanged";
    } else if (entry.type.Matches(img) && (quiz.kind == KIND_SOUND || quiz.kind == KIND_VIDEO)) {
      listing.kind = std::string("clip, ") + ClipExtension(bytes);
    } else {
      const std::string format = PictureFormat(bytes);
      listing.kind = (entry.id > EXCHANGED_IDS_ABOVE ? "reveal picture, " : "picture, ") +
                     (format.empty() ? std::string("unknown format") : format);
    }
    contents.resources.push_back(std::move(listing));
  }
  return true;
}
