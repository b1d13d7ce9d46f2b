/*
 * Turns a link text and a footer text into the fixed-size coded link record: the two are joined
 * into one plain text, LZW-encoded, checked against the record size and zero-padded.
 * CodedLinkRecordSize runs the same encoding without any checks, so a caller can measure texts
 * before building the record.
 */
#include "tools/link_record_writer.h"

#include "quiz/link_record.h"
#include "quiz/quiz_state.h"
#include "tools/lzw_encoder.h"

namespace {

LzwEncodeResult Coded(const std::string& link, const std::string& footer) {
  // The two leading blanks fill the two bytes the reader skips, and each text is closed by "|",
  // which is why CodeLinkRecord refuses texts that hold one.
  const std::string plain = "  " + link + "|" + footer + "|";
  return LzwEncode({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
}

}  // namespace

std::size_t CodedLinkRecordSize(const std::string& link, const std::string& footer) {
  return Coded(link, footer).coded.size();
}

std::vector<std::uint8_t> CodeLinkRecord(const std::string& link, const std::string& footer, std::string* error) {
  auto fail = [&](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return std::vector<std::uint8_t>{};
  };
  if (link.find('|') != std::string::npos || footer.find('|') != std::string::npos) {
    return fail("the link and footer texts cannot hold \"|\"");
  }
  if (link.size() > LINK_TEXT_SIZE - 1) {
    return fail("the link text has " + std::to_string(link.size()) + " bytes, at most " +
                std::to_string(LINK_TEXT_SIZE - 1) + " fit");
  }
  if (footer.size() > FOOTER_TEXT_SIZE - 1) {
    return fail("the footer text has " + std::to_string(footer.size()) + " bytes, at most " +
                std::to_string(FOOTER_TEXT_SIZE - 1) + " fit");
  }
  const LzwEncodeResult coded = Coded(link, footer);
  if (coded.coded.size() > LINK_RECORD_SIZE) {
    // Example: a coded size of 73 against a record of 70 reports that it needs 73 bytes, 3 more
    // than its 70.
    return fail("the coded link record needs " + std::to_string(coded.coded.size()) + " bytes, " +
                std::to_string(coded.coded.size() - LINK_RECORD_SIZE) + " more than its " +
                std::to_string(LINK_RECORD_SIZE) + "; shorten the link or the footer");
  }
  std::vector<std::uint8_t> record = coded.coded;
  record.resize(LINK_RECORD_SIZE, 0);
  return record;
}
