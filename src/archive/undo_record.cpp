/*
 * Stores the record as text lines in a fixed order and reads them back by taking each field off
 * the front, so writer and parser must change together. cut_back_length joins the pieces: it reads
 * the file, parses it and compares the recorded identity with the file now at the recorded path. A
 * run asks it first, cuts the archive, calls remove_left, then write, and drop at the end. The
 * written_ flag keeps drop from deleting a record this object did not write.
 */
#include "archive/undo_record.h"

#include <charconv>

#include "platform/file_identity.h"
#include "platform/small_files.h"

namespace logweed {

namespace {

// Version 2 adds the source's birth time; a record of version 1, left by
// an earlier program, is read as one without.
constexpr std::string_view kFirstLine = "logweed undo record 2\n";
constexpr std::string_view kFirstLineOfOne = "logweed undo record 1\n";
// Far more than a record with the longest path needs.
constexpr std::size_t kMostRecordBytes = std::size_t{64} * 1024;

// Parses "key value\n" at the front of text: returns the value and advances
// text past the line.
std::optional<std::string_view> take_field(std::string_view& text, std::string_view key) {
  // The size test comes before the index, and the blank after the key keeps a longer key from
  // matching. On failure text is left as it was.
  if (text.substr(0, key.size()) != key || text.size() <= key.size() || text[key.size()] != ' ') return std::nullopt;
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return std::nullopt;
  const std::string_view value = text.substr(key.size() + 1, lf - key.size() - 1);
  text.remove_prefix(lf + 1);
  return value;
}

// Takes an optional so that a missing field passes straight through as nothing. The digits must
// fill the whole text: "12x", "-1" and a value beyond 64 bits are all refused.
std::optional<std::uint64_t> number(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, err] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (err != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// Signed because a birth time before 1970 is negative.
std::optional<std::int64_t> signed_number(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, err] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (err != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

}  // namespace

std::string undo_record_name(const std::string& archive_name) { return archive_name + ".undo"; }

std::string undo_record_text(const UndoRecord& r) {
  std::string text(kFirstLine);
  text += "archive-length " + std::to_string(r.archive_length) + "\n";
  text += "source-device " + std::to_string(r.source_device) + "\n";
  text += "source-inode " + std::to_string(r.source_inode) + "\n";
  text += "source-birth " + std::to_string(r.source_birth_ns) + "\n";
  // A path may contain newlines, so it is length-prefixed.
  text += "source-path " + std::to_string(r.source_path.size()) + " " + r.source_path + "\n";
  return text;
}

std::optional<UndoRecord> parse_undo_record(std::string_view text) {
  const bool with_birth = text.substr(0, kFirstLine.size()) == kFirstLine;
  if (!with_birth && text.substr(0, kFirstLineOfOne.size()) != kFirstLineOfOne) return std::nullopt;
  // Both first lines have the same length, so one size serves for either version.
  text.remove_prefix(kFirstLine.size());
  UndoRecord r;
  // These calls must stay in the order of the lines, since each moves text on to the next field.
  const auto length = number(take_field(text, "archive-length"));
  const auto device = number(take_field(text, "source-device"));
  const auto inode = number(take_field(text, "source-inode"));
  // For version 1 the birth time becomes 0, the value that stands for a file system that keeps
  // none.
  const auto birth = with_birth ? signed_number(take_field(text, "source-birth")) : std::optional<std::int64_t>(0);
  if (!birth) return std::nullopt;
  constexpr std::string_view kPathKey = "source-path ";
  if (!length || !device || !inode || text.substr(0, kPathKey.size()) != kPathKey) return std::nullopt;
  text.remove_prefix(kPathKey.size());
  // The length, not a newline, ends the path: in "source-path 8 /var/log\n" the 8 is read up to
  // the blank, and nine bytes must then remain, the path and its closing newline.
  const std::size_t blank = text.find(' ');
  const auto path_length =
      number(blank == std::string_view::npos ? std::nullopt : std::optional(text.substr(0, blank)));
  if (!path_length || *path_length == 0) return std::nullopt;
  text.remove_prefix(blank + 1);
  if (text.size() != *path_length + 1 || text.back() != '\n') return std::nullopt;
  const std::string_view path = text.substr(0, *path_length);
  r.archive_length = *length;
  r.source_device = *device;
  r.source_inode = *inode;
  r.source_birth_ns = *birth;
  r.source_path = std::string(path);
  return r;
}

platform::Result<std::optional<std::uint64_t>> UndoRecordFile::cut_back_length(std::uint64_t archive_length,
                                                                               bool follow_links) const {
  using Cut = std::optional<std::uint64_t>;
  auto text = platform::read_small_found_file(*dir_, name_, kMostRecordBytes, rules_);
  if (!text) return std::move(text).error();
  if (!*text) return Cut();
  const auto record = parse_undo_record(**text);
  // An unreadable text counts as no record. With 1000 recorded, an archive of 1500 bytes may be
  // cut to 1000, while one of 1000 or fewer has nothing to cut.
  if (!record || record->archive_length >= archive_length) return Cut();
  const auto now = record->source_path.find('/') == std::string::npos
                       ? platform::identity_of(*dir_, record->source_path)
                       : platform::identity_of(record->source_path, follow_links);
  const platform::FileIdentity recorded{record->source_device, record->source_inode, 0, record->source_birth_ns};
  // If the source is gone or is another file, the appended bytes may be the only copy of its
  // lines, so the archive is kept whole.
  if (!now || !now->is_as_recorded(recorded)) return Cut();
  return Cut(record->archive_length);
}

void UndoRecordFile::remove_left() const { dir_->remove(name_).ignore(); }

platform::Status UndoRecordFile::write(const UndoRecord& record) {
  platform::Status written = platform::write_new_file_durably(*dir_, name_, undo_record_text(record));
  // Stays false when the write is refused because an older record is in the way, so drop() leaves
  // that record alone.
  written_ = written.ok();
  return written;
}

void UndoRecordFile::drop() {
  if (!written_) return;
  // One that stays is weighed, and removed, by the next run that opens
  // the archive, as any record an ended run left.
  dir_->remove(name_).ignore();
  written_ = false;
}

}  // namespace logweed
