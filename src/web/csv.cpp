#include "web/csv.h"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "core/numbers.h"
#include "core/unicode.h"

namespace vorn::web {
namespace {

constexpr char kSeparator = ';';
constexpr char kQuote = '"';

// The bytes that end a run of a cell's text: of a plain cell, and of a quoted one.
using ByteSet = std::array<bool, 256>;
constexpr ByteSet Bytes(std::string_view bytes) {
  ByteSet set{};
  for (char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr ByteSet kPlainStops = Bytes(";\"\r\n");
constexpr ByteSet kQuotedStops = Bytes("\"\r\n");

// The first position from `at` holding a byte of `stops`, or the end of `text`.
size_t FindStop(std::string_view text, size_t at, const ByteSet& stops) {
  while (at < text.size() && !stops[static_cast<unsigned char>(text[at])]) ++at;
  return at;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<std::vector<CSVRecord>> ReadAll() {
    std::vector<CSVRecord> records;
    records.reserve(recordsAtMost());
    while (pos_ < text_.size()) {
      if (size_t end = lineEnd(pos_)) {  // an empty line
        pos_ += end;
        ++line_;
        continue;
      }
      record_line_ = line_;
      auto record = readRecord(records.size() + 1);
      if (!record) return std::unexpected(record.error());
      if (!records.empty() && record->size() != records.front().size())
        return Fail(fmt::format("{}: полей {}, а в заголовке {}", where(records.size() + 1), record->size(),
                                records.front().size()));
      cells_ = records.empty() ? record->size() : cells_;
      records.push_back(std::move(*record));
    }
    return records;
  }

 private:
  // A record per line that is not empty at most, so that the list never grows while it is
  // read; empty lines are not counted, so that a file of line breaks reserves nothing.
  size_t recordsAtMost() const {
    size_t lines = 1;
    for (size_t at = text_.find('\n'); at != std::string_view::npos; at = text_.find('\n', at + 1))
      if (at + 1 < text_.size() && text_[at + 1] != '\n' && text_[at + 1] != '\r') ++lines;
    return lines;
  }

  // The length of the line break at `at`: 2 for CR LF, 1 for LF or a CR that ends the
  // text, 0 for anything else.
  size_t lineEnd(size_t at) const {
    if (at >= text_.size()) return 0;
    if (text_[at] == '\n') return 1;
    if (text_[at] == '\r') {
      if (at + 1 == text_.size()) return 1;
      if (text_[at + 1] == '\n') return 2;
    }
    return 0;
  }

  std::string where(size_t record) const { return fmt::format("запись {} (строка {})", record, record_line_); }

  // Reads one record from pos_ up to and including its line break.
  Result<CSVRecord> readRecord(size_t number) {
    CSVRecord cells;
    cells.reserve(cells_);
    while (true) {
      std::optional<std::string> problem;
      std::string cell = pos_ < text_.size() && text_[pos_] == kQuote ? quotedCell(problem) : plainCell(problem);
      if (problem) return Fail(fmt::format("{}, поле {}: {}", where(number), cells.size() + 1, *problem));
      cells.push_back(std::move(cell));
      if (pos_ >= text_.size()) return cells;
      if (text_[pos_] == kSeparator) {
        ++pos_;
        continue;
      }
      pos_ += lineEnd(pos_);  // the cell readers stop only at a separator or a line break
      ++line_;
      return cells;
    }
  }

  std::string plainCell(std::optional<std::string>& problem) {
    size_t start = pos_;
    while (true) {
      pos_ = FindStop(text_, pos_, kPlainStops);
      if (pos_ == text_.size() || text_[pos_] == kSeparator || lineEnd(pos_)) break;
      if (text_[pos_] == kQuote) {
        problem = "кавычка внутри поля без кавычек (поле с кавычками должно начинаться с неё)";
        return {};
      }
      ++pos_;  // a carriage return within the cell
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  std::string quotedCell(std::optional<std::string>& problem) {
    std::string cell;
    ++pos_;  // the opening quote
    while (true) {
      if (pos_ >= text_.size()) {
        problem = "нет закрывающей кавычки";
        return {};
      }
      char c = text_[pos_];
      if (c == kQuote) {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == kQuote) {
          // The doubled quote goes in as one, with the run after it.
          const size_t run_end = FindStop(text_, pos_ + 2, kQuotedStops);
          cell.append(text_.substr(pos_ + 1, run_end - pos_ - 1));
          pos_ = run_end;
          continue;
        }
        ++pos_;
        break;
      }
      if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        // Carriage returns just before the break belong to it: a cell never holds CR LF,
        // which would read back as LF once written.
        while (!cell.empty() && cell.back() == '\r') cell.pop_back();
        cell += '\n';
        pos_ += 2;
        ++line_;
        continue;
      }
      if (c == '\n') ++line_;
      // The run up to the next quote or line break goes in at once.
      const size_t run_end = FindStop(text_, pos_ + 1, kQuotedStops);
      cell.append(text_.substr(pos_, run_end - pos_));
      pos_ = run_end;
    }
    if (pos_ < text_.size() && text_[pos_] != kSeparator && !lineEnd(pos_))
      problem = "после закрывающей кавычки ожидается \";\" или конец строки (кавычки внутри поля удваиваются)";
    return cell;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t record_line_ = 1;
  size_t cells_ = 0;  // of the first record
};

bool needsQuotes(const std::string& cell) {
  if (cell.empty()) return false;
  if (cell.find_first_of(";\"\r\n") != std::string::npos) return true;
  // The first code point: its bytes lie within the first four.
  std::u32string first = DecodeUtf8(std::string_view(cell).substr(0, 4));
  return IsSpace(first.front());
}

}  // namespace

Result<std::vector<CSVRecord>> ReadCSV(std::string_view text) { return Reader(text).ReadAll(); }

void WriteCSVRecord(std::string& out, const CSVRecord& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += kSeparator;
    const std::string& cell = cells[i];
    if (!needsQuotes(cell)) {
      out += cell;
      continue;
    }
    out += kQuote;
    for (char c : cell) {
      if (c == kQuote) out += kQuote;
      out += c;
    }
    out += kQuote;
  }
  out += '\n';
}

namespace {

constexpr std::string_view kFormulaStarts = "=+-@\t\r";

bool StartsWithAny(std::string_view text, std::string_view characters) {
  return !text.empty() && characters.find(text.front()) != std::string_view::npos;
}

}  // namespace

std::string SpreadsheetSafeText(const std::string& text) {
  if (text.starts_with('\'')) return "'" + text;
  if (!StartsWithAny(text, kFormulaStarts) || ParseReal(text)) return text;
  return "'" + text;
}

std::string TextFromSpreadsheet(std::string cell) {
  if (cell.size() > 1 && cell.front() == '\'' &&
      (cell[1] == '\'' || StartsWithAny(std::string_view(cell).substr(1), kFormulaStarts)))
    cell.erase(0, 1);
  return cell;
}

}  // namespace vorn::web
