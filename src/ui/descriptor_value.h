#pragma once
// Page descriptors as template data: records whose keys are the member names the page
// templates use ({{.Title}}, {{range .Elements}}, {{.ID}}, {{.RawHTML}} ...).
#include "core/value.h"
#include "metadata/metadata.h"

namespace vorn {

// ID, Type, Label, Value (null when absent), Placeholder, Required, ReadOnly, Style, Options
// (texts), Columns (records Name, Label, Type, RefTo, FilterCategory), Elements, AutoLookup,
// DisableFolderSelect, RefTo, FilterCategory, RawHTML, IsRaw. The element's texts are
// moved into the record: pass a copy to keep the element.
Value ElementValue(UIElement element);
// The elements as a list of such records.
Value ElementsValue(std::vector<UIElement> elements);

// The values of a form layout's elements, made once and shared read-only by the requests
// that draw the layout. Of(elements) gives what ElementsValue(elements) gives, taking the
// made value of each element equal to the layout's element it stands for (most are: only
// table blocks, reference options, a number hint and dropped buttons differ per request).
class KnownElements {
 public:
  KnownElements() = default;
  explicit KnownElements(const std::vector<UIElement>& layout);
  Value Of(std::vector<UIElement> elements) const;

 private:
  struct Known {
    UIElement element;
    Value value;
    std::vector<Known> inner;  // the element's own elements
  };
  static std::vector<Known> Make(const std::vector<UIElement>& layout);
  static Value Of(std::vector<UIElement> elements, const std::vector<Known>& known);
  std::vector<Known> known_;
};

// Title, ObjectType, ObjectName, Elements, LogicJS, Data, StatusLabel, StatusColor, Uptime;
// a page adds its own members (HasPrintTemplate, AllDocuments, ...) to the record. The
// elements take the values of `known` where they equal its layout's.
Record DescriptorRecord(UIDescriptor descriptor, const KnownElements& known = {});

}  // namespace vorn
