#pragma once
// The form descriptor builder: turns one configured object (and optionally one record) into
// the page descriptor the list and form pages render: an input element per field, the table
// component per table part, button elements, the defaults of a new record (its number field
// left empty, with the number it would get as a hint: the number is taken at save), reference
// fields prepared for the search box, dates in display form and the document status badge.
// It writes nothing to storage.
//
// A builder lives for one request: create it, optionally set Descriptor.Data to the record,
// call BuildFromMetadata once, read Descriptor. The object's declared layout is copied
// before anything is changed, so builders of concurrent requests share nothing.
#include <functional>
#include <string>
#include <vector>

#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn {

// What the builder needs from storage, passed in so this layer stays below the pages.
// An unset function counts as answering the empty text.
struct FormBuilderServices {
  // The number a new record of the object would get, not reserved (GenerateNextNumber);
  // shown as the hint of the empty number field.
  std::function<std::string(const ObjectMetadata& object)> next_number;
  // The display name of record `id` of `object`, or the empty text (GetSingleName).
  std::function<std::string(const std::string& object, const Value& id)> single_name;
};

struct UIBuilder {
  UIDescriptor Descriptor;
  FormBuilderServices services;

  // Fills Descriptor.Elements from the object's Layout (layout mode) or from its fields,
  // table parts and buttons (auto mode); fills the defaults when no data was set; then
  // fillRefOptions and FinalizeData. Table elements inside containers are rendered as
  // table components too.
  void BuildFromMetadata(const ObjectMetadata& object);
  // Shows the record's stored dates in display form and sets the document status badge.
  void FinalizeData(const ObjectMetadata& object);
  // Prepares reference elements (nested ones included) for the search box: placeholder,
  // RefTo, FilterCategory, and the current value as the only option "id|name".
  void fillRefOptions(std::vector<UIElement>& elements, const ObjectMetadata& object);
};

// A builder with Title "Форма: <name>", ObjectType "FORM", ObjectName and the browser script
// of the object's on-change rules.
UIBuilder NewFormBuilder(const ObjectMetadata& object, FormBuilderServices services = {});

}  // namespace vorn
