#pragma once
// A posting rule's mapping source («Товары.Номенклатура», «"Склад 1"», «Сумма»), read once:
// what kind of source it is, its parts, and which of them name references of the document,
// so that resolving it for each movement only looks at the data.
#include <string>

#include "core/value.h"

namespace vorn {

class MappingSource {
 public:
  MappingSource() = default;
  // Reads `source` as a source of the registered object `document`.
  MappingSource(const std::string& source, const std::string& document);

  // The value for one movement (`row` null for a header movement); see ResolveMappingValue.
  Value Resolve(const std::string& document, const Record& data, const Record* row) const;
  // True when the value is the same for every table-part row of a document.
  bool SameForAllRows() const { return kind_ != Kind::kPath; }

 private:
  enum class Kind { kPresentation, kConstant, kField, kPath };
  Kind kind_ = Kind::kField;
  Value constant_;           // kConstant
  std::string first_;        // kField: the field; kPath: the part before the first dot
  std::string second_;       // kPath: the part after it
  bool two_parts_ = false;   // kPath: exactly one dot
  bool known_ = false;       // kField: a field of the document even when the data lacks it
  std::string first_target_, second_target_;  // the objects `first_`/`second_` refer to, "" for none
};

}  // namespace vorn
