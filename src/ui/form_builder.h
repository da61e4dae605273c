#pragma once
// The form descriptor builder: turns one configured object (and optionally one record) into
// the page descriptor the list and form pages render: an input element per field, the table
// component per table part, button elements, the defaults of a new record (its number field
// left empty, with the number it would get as a hint: the number is taken at save), reference
// fields prepared for the search box, dates in display form and the document status badge.
// It writes nothing to storage.
//
// A builder lives for one request: create it, optionally set Descriptor.Data to the record,
// call BuildFromMetadata once, read Descriptor. The object's layout (FormLayout) is copied
// before anything is changed, so builders of concurrent requests change nothing shared.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/value.h"
#include "metadata/metadata.h"
#include "ui/table_renderer.h"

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

// What every form of one object shows whatever its record, user and moment, made from
// the object's configuration alone: pages build it once per configured object and share
// it read-only between requests.
struct FormLayout {
  std::string LogicJS;  // the browser script of the object's on-change rules
  // The declared (layout mode) or generated (auto mode) elements, date-only inputs marked,
  // reference elements prepared for the search box without a current value, and table
  // elements without their block, which each record gets from `Tables`.
  std::vector<UIElement> Elements;
  struct Table {
    std::vector<size_t> path;  // the element's index at each level of Elements
    TablePartMetadata part;
    TableComponentFrame frame;
  };
  std::vector<Table> Tables;
};

// Logs what it lays out ("[UIBuilder] Processing Layout for ...", "Adding Button ...").
// A page may add to the layout before it shares it.
std::shared_ptr<FormLayout> BuildFormLayout(const ObjectMetadata& object);

struct UIBuilder {
  UIDescriptor Descriptor;
  FormBuilderServices services;
  // The object's layout; made by BuildFromMetadata when not given.
  std::shared_ptr<const FormLayout> Layout;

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
// The same with the object's layout made before (BuildFormLayout of the same object).
UIBuilder NewFormBuilder(const ObjectMetadata& object, std::shared_ptr<const FormLayout> layout,
                         FormBuilderServices services = {});

}  // namespace vorn
