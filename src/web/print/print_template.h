#pragma once
// Print templates: the ШАБЛОН declarations of the configuration file, written in a small
// Russian directive language ({{ЦИКЛ ПО Товары КАК Стр}}, {{ЕСЛИ Поле}}, {{КОНЕЦ}},
// {{ФОРМАТ(x)}}, {{ПРОПИСЬ(x)}}, {{ВЕРХНИЙ_РЕГИСТР(x)}}, {{НИЖНИЙ_РЕГИСТР(x)}}, {{Поле}}),
// and their translation into the page-template language.
#include <string>
#include <string_view>

namespace vorn::web {

// The body of the declaration "ШАБЛОН <name>..." up to the next line starting with КОНЕЦ,
// trimmed; empty text when there is none. The name matches as a prefix, and a candidate
// without HTML (the ШАБЛОН reference line inside a document declaration) is passed over.
std::string extractTemplateFromDSL(std::string_view text, std::string_view name);

// The template with every directive replaced by its page-template form: loops become
// {{range $v := .List}}, conditions {{if ...}}, ends {{end}}, the functions
// {{format|propis|upper|lower ...}} and values {{.Path}} or {{$loopvar.Path}}.
std::string transpileDSLTemplate(std::string_view text);

}  // namespace vorn::web
