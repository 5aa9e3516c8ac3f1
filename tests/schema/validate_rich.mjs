// node validate_rich.mjs MODULES DOCUMENT_SCHEMA RICH_SCHEMA LINE_SCHEMA LINES
// Validates every line of LINES (declsift-batch --form rich's output)
// against LINE_SCHEMA and the file of every success line against
// RICH_SCHEMA, using the ajv under MODULES. First RICH_SCHEMA must accept
// and reject the FILEs of the tables below, each invalid one breaking a
// single rule; and LINES must hold a success and a parse failure, every
// DECL kind and every type form at least once.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";

const [modules, documentSchema, richSchema, lineSchema, linesPath] = process.argv.slice(2);
const require = createRequire(join(modules, "resolve-from-here.js"));
const Ajv2020 = require("ajv/dist/2020");
// The rich schema meets every strict rule, as ajv's command line applies them
// with --strict=true; the line schema is compiled as validate_lines.mjs does.
const ajv = new Ajv2020({ strict: true, allErrors: true });
const validateFile = ajv.compile(JSON.parse(readFileSync(richSchema, "utf8")));
const lineAjv = new Ajv2020({ strict: true, strictTuples: false, strictRequired: false, allErrors: true });
lineAjv.addSchema(JSON.parse(readFileSync(documentSchema, "utf8")));
lineAjv.addSchema(JSON.parse(readFileSync(richSchema, "utf8")));
const validateLine = lineAjv.compile(JSON.parse(readFileSync(lineSchema, "utf8")));

const pos = (line) => `[${line},1,${10 * line}]`;
const span = (line) => `[${pos(line)},${pos(line + 1)}]`;
const at = (line) => `"pos":${pos(line)},"span":${span(line)}`;
const file = (...decls) => `{"package":"p","decls":[${decls.join(",")}]}`;

const then =
  '{"name":"Then","kind":"method","exported":true,' +
  '"signature":"func (t *Transaction[T]) Then(exec func(T) (T, error), onRollback func(T) T) *Transaction[T]",' +
  `${at(11)},"body_span":${span(11)},"doc":"Then adds a step.",` +
  '"receiver":{"name":"t","type":"*Transaction[T]","base":"Transaction","pointer":true,"type_params":["T"]},' +
  '"params":[{"name":"exec","type":"func(T) (T, error)"},{"name":"onRollback","type":"func(T) T"}],' +
  '"results":[{"name":"","type":"*Transaction[T]"}]}';
const readWriter =
  `{"name":"ReadWriter","kind":"type","exported":true,"signature":"type ReadWriter interface{ ... }",${at(128)},` +
  `"decl_span":${span(128)},"form":"interface","embeds":["Reader","Writer"]}`;
const stateActive =
  `{"name":"StateActive","kind":"const","exported":true,"signature":"const StateActive ConnState",${at(2890)},` +
  `"decl_span":${span(2872)},"type":"ConnState","type_implied":true,"group":{"index":1,"size":5,"iota":1}}`;
const box =
  `{"name":"Box","kind":"type","exported":true,"signature":"type Box struct{ ... }",${at(5)},"decl_span":${span(5)},` +
  '"form":"struct","fields":[{"name":"Size","type":"int","tag":"unit","exported":true,"pos":[6,2,40]},' +
  '{"name":"Base","type":"*Base","embedded":true,"exported":true,"pos":[7,2,60]}]}';
const counter = `{"name":"counter","kind":"var","signature":"var counter int",${at(3)},"decl_span":${span(3)},"type":"int"}`;
const fn = `{"name":"f","kind":"func","signature":"func f()",${at(3)}}`;

const valid = [
  ["a package alone", '{"package":"p"}'],
  ["every FILE member", '{"package":"p","package_doc":"Package p.","generated":true,"build":"linux && (amd64 || !cgo)",' +
    `"imports":[{"path":"fmt","pos":${pos(3)}},{"path":"os","name":"_","pos":${pos(4)}}],"generate":["stringer",""],` +
    `"decls":[${fn}]}`],
  ["the issue's examples", file(then, readWriter, stateActive, box, counter)],
  ["an alias", file(`{"name":"A","kind":"type","signature":"type A = B",${at(3)},"decl_span":${span(3)},` +
    '"alias":true,"form":"name","type":"B"}')],
  ["a var in a group", file(`{"name":"v","kind":"var","signature":"var v",${at(3)},"decl_span":${span(2)},` +
    '"group":{"index":0,"size":1}}')],
];

const replace = (text, from, to) => {
  if (!text.includes(from)) throw new Error(`no ${from} in ${text}`);
  return text.replace(from, to);
};
const invalid = [
  ["no package", `{"decls":[${fn}]}`],
  ["an empty package name", '{"package":""}'],
  ["an extra FILE member", '{"package":"p","path":"a.go"}'],
  ["generated false", '{"package":"p","generated":false}'],
  ["an empty build", '{"package":"p","build":""}'],
  ["empty decls", '{"package":"p","decls":[]}'],
  ["an import without pos", '{"package":"p","imports":[{"path":"fmt"}]}'],
  ["an import with an empty name", `{"package":"p","imports":[{"path":"fmt","name":"","pos":${pos(3)}}]}`],
  ["a decl without span", file(`{"name":"f","kind":"func","signature":"func f()","pos":${pos(3)}}`)],
  ["an unknown kind", file(replace(fn, '"kind":"func"', '"kind":"function"'))],
  ["exported false", file(replace(fn, '"kind":"func"', '"kind":"func","exported":false'))],
  ["an extra DECL member", file(replace(fn, '"signature"', '"full_name":"f","signature"'))],
  ["a POS of two integers", file(replace(fn, `"pos":${pos(3)}`, '"pos":[3,1]'))],
  ["a POS of four integers", file(replace(fn, `"pos":${pos(3)}`, '"pos":[3,1,30,0]'))],
  ["a column from 0", file(replace(fn, `"pos":${pos(3)}`, '"pos":[3,0,30]'))],
  ["a SPAN of one POS", file(replace(fn, `"span":${span(3)}`, `"span":[${pos(3)}]`))],
  ["a POS as an object", file(replace(fn, `"pos":${pos(3)}`, '"pos":{"line":3,"column":1,"offset":30}'))],
  ["an empty doc", file(replace(fn, '"signature"', '"doc":"","signature"'))],
  ["a func with a receiver", file(replace(fn, "}", ',"receiver":{"type":"T","base":"T"}}'))],
  ["a method without receiver", file(replace(then, then.match(/"receiver":\{[^}]*\},/)[0], ""))],
  ["a func with a decl_span", file(replace(fn, "}", `,"decl_span":${span(3)}}`))],
  ["a func with a form", file(replace(fn, "}", ',"form":"func"}'))],
  ["a func signature without func", file(replace(fn, '"signature":"func f()"', '"signature":"f()"'))],
  ["a receiver without base", file(replace(then, '"base":"Transaction",', ""))],
  ["pointer false", file(replace(then, '"pointer":true', '"pointer":false'))],
  ["a param without name", file(replace(then, '{"name":"","type":"*Transaction[T]"}', '{"type":"*Transaction[T]"}'))],
  ["a type without decl_span", file(replace(readWriter, `"decl_span":${span(128)},`, ""))],
  ["a type without form", file(replace(readWriter, '"form":"interface",', ""))],
  ["an unknown form", file(replace(readWriter, '"form":"interface"', '"form":"iface"'))],
  ["a type of the interface form", file(replace(readWriter, '"form":"interface"', '"form":"interface","type":"interface{Reader; Writer}"'))],
  ["a named type without type", file(replace(readWriter, '"form":"interface","embeds":["Reader","Writer"]', '"form":"name"'))],
  ["embeds outside the interface form", file(replace(readWriter, '"form":"interface"', '"form":"name","type":"X"'))],
  ["fields outside the struct form", file(replace(box, '"form":"struct"', '"form":"pointer","type":"*B"'))],
  ["a type with a value", file(replace(readWriter, '"form"', '"value":"1","form"'))],
  ["a type with a body_span", file(replace(readWriter, '"form"', `"body_span":${span(128)},"form"`))],
  ["a field without pos", file(replace(box, ',"pos":[6,2,40]', ""))],
  ["embedded false", file(replace(box, '"embedded":true', '"embedded":false'))],
  ["an empty tag", file(replace(box, '"tag":"unit"', '"tag":""'))],
  ["a method signature without func", file(replace(readWriter, '"embeds":["Reader","Writer"]',
    `"methods":[{"name":"Read","signature":"Read(p []byte) (int, error)","pos":${pos(129)}}]`))],
  ["an empty embed", file(replace(readWriter, '["Reader","Writer"]', '["Reader",""]'))],
  ["a const group without iota", file(replace(stateActive, ',"iota":1', ""))],
  ["a group without size", file(replace(stateActive, '"size":5,', ""))],
  ["type_implied false", file(replace(stateActive, '"type_implied":true', '"type_implied":false'))],
  ["type_implied without type", file(replace(stateActive, '"type":"ConnState",', ""))],
  ["a var with iota", file(replace(counter, "}", ',"group":{"index":0,"size":1,"iota":0}}'))],
  ["a var with a value", file(replace(counter, "}", ',"value":"1"}'))],
  ["a var with type_implied", file(replace(counter, "}", ',"type_implied":true}'))],
  ["a const signature on a var", file(replace(counter, '"signature":"var counter int"', '"signature":"const counter int"'))],
  ["a directive that is no comment", file(replace(fn, "}", ',"directives":["go:noinline"]}'))],
];

let failures = 0;
const fail = (what, detail) => {
  failures++;
  console.log(`FAIL ${what}${detail ? `\n  ${detail}` : ""}`);
};
const explain = (validate) => ajv.errorsText(validate.errors, { separator: "\n  " });
for (const [what, text] of valid) if (!validateFile(JSON.parse(text))) fail(`schema rejects ${what}`, explain(validateFile));
for (const [what, text] of invalid) if (validateFile(JSON.parse(text))) fail(`schema accepts ${what}`, text);

const lines = readFileSync(linesPath, "utf8").split("\n").slice(0, -1);
const seen = new Set();
let decls = 0;
for (const line of lines) {
  const parsed = JSON.parse(line);
  seen.add(`status ${parsed.status}`);
  if (!validateLine(parsed)) fail(line.slice(0, 200), explain(validateLine));
  if (parsed.status !== 0) continue;
  if (!("file" in parsed)) fail(`a success line without file: ${line.slice(0, 200)}`);
  else if (!validateFile(parsed.file)) fail(line.slice(0, 200), explain(validateFile));
  for (const decl of parsed.file?.decls ?? []) {
    decls++;
    seen.add(`kind ${decl.kind}`);
    if (decl.form) seen.add(`form ${decl.form}`);
  }
}
const wanted = ["status 0", "status 2", "status 3", ...["func", "method", "type", "const", "var"].map((k) => `kind ${k}`),
  ...["struct", "interface", "func", "map", "slice", "array", "chan", "pointer", "paren", "name"].map((f) => `form ${f}`)];
for (const what of wanted) if (!seen.has(what)) fail(`no line with ${what}`);
console.log(`${lines.length} lines (${decls} decls) checked, ${valid.length + invalid.length} schema cases, ${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
