// node validate_lines.mjs MODULES DOCUMENT_SCHEMA RICH_SCHEMA LINE_SCHEMA LINES
// Validates every line of LINES (declsift-batch's output) against
// LINE_SCHEMA, which refers to DOCUMENT_SCHEMA for its records and to
// RICH_SCHEMA for the file of a rich line, using the
// ajv under MODULES. First the schema must accept and reject the lines of
// the tables below, each invalid one breaking a single rule; and LINES must
// hold each kind of line at least once.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";

const [modules, documentSchema, richSchema, lineSchema, linesPath] = process.argv.slice(2);
const require = createRequire(join(modules, "resolve-from-here.js"));
const Ajv2020 = require("ajv/dist/2020");
const ajv = new Ajv2020({ strict: true, strictTuples: false, strictRequired: false, allErrors: true });
ajv.addSchema(JSON.parse(readFileSync(documentSchema, "utf8")));
ajv.addSchema(JSON.parse(readFileSync(richSchema, "utf8")));
const validate = ajv.compile(JSON.parse(readFileSync(lineSchema, "utf8")));

const records = '[{"name":"F","type":"func","full_name":"F","start_line":3,"end_line":3}]';
const valid = [
  ["records", `{"path":"a.go","status":0,"records":${records}}`],
  ["no records", '{"path":"a.go","status":0,"records":[]}'],
  ["a read failure", '{"path":"a.go","status":2,"error":"open a.go: no such file or directory"}'],
  ["a parse failure", '{"path":"a.go","status":3,"error":"a.go:1:1: expected \'package\', found x"}'],
  ["out of memory", '{"path":"a.go","status":5,"error":"describe a.go: cannot allocate memory"}'],
  ["path bytes", '{"path":"b\\ufffd.go","path_bytes":"Yv8uZ28=","status":0,"records":[]}'],
  ["a rich file", '{"path":"a.go","status":0,"file":{"package":"a"}}'],
];
const invalid = [
  ["no path", '{"status":0,"records":[]}'],
  ["no status", '{"path":"a.go","records":[]}'],
  ["an unknown status", '{"path":"a.go","status":1,"error":"x"}'],
  ["success without records", '{"path":"a.go","status":0}'],
  ["success with an error", '{"path":"a.go","status":0,"records":[],"error":"x"}'],
  ["a failure without error", '{"path":"a.go","status":2}'],
  ["a failure with records", '{"path":"a.go","status":3,"error":"x","records":[]}'],
  ["an empty error", '{"path":"a.go","status":2,"error":""}'],
  ["records that break the document schema", '{"path":"a.go","status":0,"records":[{"name":"F"}]}'],
  ["path bytes that are no base64", '{"path":"a.go","path_bytes":"a.go","status":0,"records":[]}'],
  ["an extra member", '{"path":"a.go","status":0,"records":[],"size":1}'],
  ["both records and a rich file", '{"path":"a.go","status":0,"records":[],"file":{"package":"a"}}'],
  ["a rich file that breaks its schema", '{"path":"a.go","status":0,"file":{}}'],
  ["a failure with a rich file", '{"path":"a.go","status":3,"error":"x","file":{"package":"a"}}'],
];

let failures = 0;
const fail = (what, detail) => {
  failures++;
  console.log(`FAIL ${what}${detail ? `\n  ${detail}` : ""}`);
};
const explain = () => ajv.errorsText(validate.errors, { separator: "\n  " });
for (const [what, text] of valid) if (!validate(JSON.parse(text))) fail(`schema rejects ${what}`, explain());
for (const [what, text] of invalid) if (validate(JSON.parse(text))) fail(`schema accepts ${what}`, text);

const lines = readFileSync(linesPath, "utf8").split("\n").slice(0, -1);
const kinds = new Set();
for (const line of lines) {
  const parsed = JSON.parse(line);
  kinds.add(`${parsed.status}${"path_bytes" in parsed ? " path_bytes" : ""}`);
  if (!validate(parsed)) fail(line.slice(0, 200), explain());
}
for (const kind of ["0", "2", "3", "0 path_bytes"]) if (!kinds.has(kind)) fail(`no line of kind ${kind}`);
console.log(`${lines.length} lines checked, ${valid.length + invalid.length} schema cases, ${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
