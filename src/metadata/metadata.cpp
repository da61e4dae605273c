/*
 * Looks up an object's header fields and table parts by exact, case-sensitive name with a linear
 * scan. The first match wins, and null means there is none.
 */
#include "metadata/metadata.h"

namespace vorn {

const FieldMetadata* ObjectMetadata::FindField(const std::string& name) const {
  for (const auto& field : Fields)
    if (field.Name == name) return &field;
  return nullptr;
}

const TablePartMetadata* ObjectMetadata::FindTablePart(const std::string& name) const {
  for (const auto& part : TableParts)
    if (part.Name == name) return &part;
  return nullptr;
}

}  // namespace vorn
