// Writes the expected outputs of the template escaping comparison test
// (tests/unit/templating/reference_outputs.json): a corpus of templates, each rendered
// with hostile values in every place of a page, by the reference engine of the same
// template language (html/template of Debian's golang-go). The test itself needs no Go.
//
// Regenerate from the repository root after changing the corpus:
//
//	apt-get install golang-go
//	(cd tests/tools/template-reference && go run main.go) > tests/unit/templating/reference_outputs.json
//
// Where our engine deliberately writes something else, a case names a reference template
// (and a fix-up of its output) giving the output we want, with the reason; the test lists
// those reasons.
package main

import (
	"encoding/json"
	"fmt"
	"html/template"
	"os"
	"strings"
)

type Case struct {
	Name     string         `json:"name"`
	Template string         `json:"template"`
	Data     map[string]any `json:"data"`
	Want     string         `json:"want"`
	Fails    bool           `json:"fails,omitempty"`
	Differs  string         `json:"differs,omitempty"`
}

// A place of the page; {{.V}} stands where the hostile value goes.
type Context struct {
	name     string
	template string
	// When set: the template the reference renders instead, the fix-up of its output, and why.
	reference string
	fixup     func(string) string
	differs   string
	refused   bool // we refuse the template where the reference renders it
}

var hostile = []any{
	"<script>alert(1)</script>",
	"\"><img src=x onerror=alert(1)>",
	"' onmouseover='alert(1)' x='",
	"javascript:alert(1)",
	" JavaScript:alert(1)",
	"data:text/html,<script>alert(1)</script>",
	"vbscript:msgbox(1)",
	"';alert(1);//",
	"\";alert(1);//",
	"`;alert(1);//",
	"${alert(1)}",
	"</script><script>alert(1)</script>",
	"</style><script>alert(1)</script>",
	"</title><script>alert(1)</script>",
	"</textarea><script>alert(1)</script>",
	"expression(alert(1))",
	"red;background:url(javascript:alert(1))",
	"-->\n<script>alert(1)</script>",
	"*/alert(1)/*",
	"\u2028alert(1)",
	"\ralert(1)",
	"\nalert(1)",
	"&quot;&#34;&lt;&#x22&grave;",
	"{{.V}}",
	"onclick",
	"onerror=alert(1)",
	"title",
	"srcdoc",
	"x y",
	"",
	"/",
	"\\",
	"a=b",
	"a+b-c",
	"%0a%3Cscript%3E",
	"http://example.com/a b?x=1&y=<2>#f",
	"Привет, мир",
	"\x00",
	"1",
	42,
	-7,
	true,
	nil,
}

func commentFix(before, insert string) func(string) string {
	return func(s string) string { return strings.Replace(s, before, before+insert, 1) }
}

const keptComments = "comments in the template's own text are kept (the reference removes them); the values after the comment's end are written, as a browser ends the comment there"

var contexts = []Context{
	{name: "text", template: `<p>{{.V}}</p>`},
	{name: "attr-dq", template: `<p title="{{.V}}">x</p>`},
	{name: "attr-sq", template: `<p title='{{.V}}'>x</p>`},
	{name: "attr-unquoted", template: `<p title={{.V}}>x</p>`},
	{name: "url-dq", template: `<a href="{{.V}}">x</a>`},
	{name: "url-query", template: `<a href="/s?q={{.V}}">x</a>`},
	{name: "url-unquoted", template: `<a href={{.V}}>x</a>`},
	{name: "url-src", template: `<img src='{{.V}}'>`},
	{name: "url-svg", template: `<svg><a xlink:href="{{.V}}">x</a></svg>`},
	{name: "js-value", template: `<script>var x = {{.V}};</script>`},
	{name: "js-dq", template: `<script>var x = "{{.V}}";</script>`},
	{name: "js-sq", template: `<script>var x = '{{.V}}';</script>`},
	{name: "js-regexp", template: `<script>var x = /{{.V}}/;</script>`},
	{name: "js-object", template: `<script>var o = {a: {{.V}}, b: "{{.V}}"};</script>`},
	{name: "onclick-value", template: `<button onclick="f({{.V}})">x</button>`},
	{name: "onclick-string", template: `<button onclick='f("{{.V}}")'>x</button>`},
	{name: "style-value", template: `<div style="color: {{.V}}">x</div>`},
	{name: "style-url", template: `<div style="background: url('{{.V}}')">x</div>`},
	{name: "style-element", template: `<style>p { color: {{.V}} }</style>`},
	{name: "style-string", template: `<style>p { font-family: "{{.V}}" }</style>`},
	{name: "textarea", template: `<textarea>{{.V}}</textarea>`},
	{name: "title", template: `<title>{{.V}}</title>`},
	{name: "srcdoc", template: `<iframe srcdoc="{{.V}}"></iframe>`, reference: `<iframe src="{{.V}}"></iframe>`,
		fixup:   func(s string) string { return strings.Replace(s, "src=", "srcdoc=", 1) },
		differs: "srcdoc holds a whole document: its value is treated like a URL, since the reference's HTML escaping is undone by the browser and the markup runs in the frame"},
	{name: "meta-content", template: `<meta http-equiv="refresh" content="0;url={{.V}}">`},
	{name: "attr-name", template: `<input {{.V}}>`},
	{name: "attr-name-value", template: `<input {{.V}}="1">`},
	{name: "all-attributes", template: `<a href="{{.V}}" onclick="{{.V}}" style="{{.V}}" title="{{.V}}">{{.V}}</a>`},
	// Quotes written as character references inside event handlers.
	{name: "ref-quot-no-semicolon", template: `<button onclick="a=&quot;{{.V}}&quot">x</button>`},
	{name: "ref-QUOT", template: `<button onclick="a=&QUOT;{{.V}}&QUOT;">x</button>`},
	{name: "ref-34-no-semicolon", template: `<button onclick="a=&#34{{.V}}&#34">x</button>`},
	{name: "ref-x22-no-semicolon", template: `<button onclick="a=&#x22{{.V}}&#x22">x</button>`},
	{name: "ref-39-no-semicolon", template: `<button onclick="a=&#39{{.V}}&#39">x</button>`},
	{name: "ref-long-numeric", template: `<button onclick="a=&#00000000000000000034;{{.V}}&#x000000000022;">x</button>`},
	{name: "ref-apos", template: `<button onclick='a=&apos;{{.V}}&apos;'>x</button>`},
	{name: "ref-grave", template: "<button onclick=\"a=&grave;{{.V}}&grave;\">x</button>"},
	{name: "ref-DiacriticalGrave", template: "<button onclick=\"a=&DiacriticalGrave;{{.V}}&DiacriticalGrave;\">x</button>"},
	{name: "ref-96-no-semicolon", template: "<button onclick=\"a=&#96{{.V}}&#96\">x</button>"},
	{name: "ref-in-style", template: `<div style="font-family: &quot;{{.V}}&quot;">x</div>`},
	// Template literals: no value may stand inside a substitution.
	{name: "js-template-substitution", template: "<script>var a = `${ {{.V}} }`;</script>"},
	{name: "js-template-nested-substitution", template: "<script>var a = `${ f({b: `${ {{.V}} }`}) }`;</script>", refused: true,
		differs: "template literals nested in substitutions are followed (the reference loses track of them and takes the value for script code)"},
	{name: "js-after-template-literal", template: "<script>var a = `${ {b: 1}.b }`; var c = {{.V}};</script>"},
	// End tags of script and style read as the browser reads them.
	{name: "script-end-not-a-tag", template: `<script>var s = "</script" + ">"; var t = {{.V}};</script><p>{{.V}}</p>`},
	{name: "script-end-longer-name", template: `<script>var s = "</scripty>"; var t = '{{.V}}';</script>`},
	{name: "style-end-longer-name", template: `<style>p:after { content: "</stylex>" } p { color: {{.V}} }</style>`},
	{name: "script-end-blank", template: `<script>var a = 1;</script ><p title={{.V}}>`},
	{name: "script-end-tab-upper", template: "<script>var a = 1;</SCRIPT\t><a href=\"{{.V}}\">x</a>"},
	{name: "script-end-slash", template: `<script>var a = 1;</script/><a href="{{.V}}">x</a>`},
	{name: "script-end-cr", template: "<script>var a = 1;</script\r><a href=\"{{.V}}\">x</a>",
		reference: "<script>var a = 1;</script\n><a href=\"{{.V}}\">x</a>",
		fixup:     func(s string) string { return strings.Replace(s, "</script\n>", "</script\r>", 1) },
		differs:   "a CR after the name of an end tag ends the element, as the browser reads CR as a line feed"},
	{name: "title-end-longer-name", template: `<title></titles>{{.V}}</title><a href="{{.V}}">x</a>`,
		fixup:   func(s string) string { return strings.Replace(s, "&lt;/titles>", "</titles>", 1) },
		differs: "the template's own text inside title and textarea is written as it stands (the reference escapes its \"<\")"},
	// A "<" just before an action or a branch.
	{name: "lt-before-action", template: `<{{.V}}>`},
	{name: "lt-in-text-before-action", template: `<p>a <{{.V}}</p>`},
	{name: "lt-before-branch", template: `<{{if .B}}img{{end}} src=x onerror="{{.V}}">`},
	{name: "lt-slash-before-action", template: `</{{.V}}>`},
	{name: "lt-in-script-before-value", template: `<script>var b = 1 <{{.V}};</script>`},
	// Dynamic attribute names.
	{name: "missing-name-before-value", template: `<button onclick {{.K}}={{.V}}>x</button>`},
	{name: "name-continued", template: `<input o{{.V}}="1">`, reference: `<input oZgotmplZ="1">`,
		differs: "a value continuing an attribute name already begun is refused (ZgotmplZ): it could complete any name, such as on+click"},
	// Comments ended as a browser ends them.
	{name: "comment-empty", template: `<!-->{{.V}}`, reference: `{{raw "<!-->"}}{{.V}}`, differs: keptComments},
	{name: "comment-empty-dash", template: `<!--->{{.V}}`, reference: `{{raw "<!--->"}}{{.V}}`, differs: keptComments},
	{name: "comment-bang-end", template: `<!-- a --!>{{.V}}`, reference: `{{raw "<!-- a --!>"}}{{.V}}`, differs: keptComments},
	{name: "comment-usual", template: `<!-- {{.V}} -->{{.V}}`, reference: `{{raw "<!--  -->"}}{{.V}}`, differs: keptComments},
	{name: "js-line-comment-lf", template: "<script>// c\n{{.V}}</script>", reference: "<script>\n{{.V}}</script>",
		fixup: commentFix("<script>", "// c"), differs: keptComments},
	{name: "js-line-comment-cr", template: "<script>// c\r{{.V}}</script>", reference: "<script>\r{{.V}}</script>",
		fixup: commentFix("<script>", "// c"), differs: keptComments},
	{name: "js-line-comment-u2028", template: "<script>// c\u2028{{.V}}</script>", reference: "<script>\u2028{{.V}}</script>",
		fixup: commentFix("<script>", "// c"), differs: keptComments},
	{name: "js-block-comment", template: "<script>/* {{.V}} */{{.V}}</script>", reference: "<script>{{.V}}</script>",
		fixup: commentFix("<script>", "/*  */"), differs: keptComments},
}

// Names written where an attribute name stands, with a hostile value after them.
var attributeNames = []any{"title", "class", "checked", "onclick", "ONLOAD", "href", "src", "style", "type", "content",
	"form", "srcdoc", "http-equiv", "action", "formaction", "xmlns", "value", "rel", "sandbox", "data", "dataurl",
	"pattern", "method", "charset", "accept", "alt", "name", "x y", "", nil}

func render(text string, data map[string]any) (string, bool) {
	t, err := template.New("t").Funcs(template.FuncMap{"raw": func(s string) template.HTML { return template.HTML(s) }}).Parse(text)
	if err != nil {
		return "", true
	}
	var b strings.Builder
	if err := t.Execute(&b, data); err != nil {
		return "", true
	}
	return b.String(), false
}

func main() {
	var cases []Case
	add := func(name, text, reference string, fixup func(string) string, differs string, refused bool, data map[string]any) {
		if reference == "" {
			reference = text
		}
		out, fails := render(reference, data)
		if fixup != nil && !fails {
			out = fixup(out)
		}
		if refused {
			out, fails = "", true
		}
		cases = append(cases, Case{Name: name, Template: text, Data: data, Want: out, Fails: fails, Differs: differs})
	}
	for _, c := range contexts {
		for i, v := range hostile {
			data := map[string]any{"V": v, "B": true}
			add(fmt.Sprintf("%s/%d", c.name, i), c.template, c.reference, c.fixup, c.differs, c.refused, data)
		}
	}
	for i, k := range attributeNames {
		data := map[string]any{"K": k, "V": "alert(1)"}
		add(fmt.Sprintf("attribute-name/%d", i), `<input {{.K}}="{{.V}}"><p {{.K}}={{.V}}>`, "", nil, "", false, data)
	}
	// printf with precisions far beyond any fixed buffer.
	for _, verb := range []string{"e", "E", "f", "F", "g", "G", "v"} {
		for _, precision := range []int{0, 17, 600, 1000} {
			for i, v := range []float64{1e308, 1e-300, -1.5, 5e-324} {
				data := map[string]any{"V": v, "P": precision}
				add(fmt.Sprintf("printf-%s-%d/%d", verb, precision, i), "{{printf \"%.*"+verb+"|%10.*"+verb+"\" .P .V .P .V}}", "", nil, "", false, data)
			}
		}
	}
	enc := json.NewEncoder(os.Stdout)
	enc.SetEscapeHTML(false)
	enc.SetIndent("", " ")
	if err := enc.Encode(cases); err != nil {
		panic(err)
	}
}
