// node validate.mjs MODULES SCHEMA FILE...
// Validates every FILE that holds an output document (its text begins with
// "[") against the JSON Schema SCHEMA, using the ajv found under the
// node_modules directory MODULES. First it makes sure the schema is strict
// enough to matter: it must accept the documented example and reject each
// document in the table below, every one breaking a single rule.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";

const [modules, schemaPath, ...files] = process.argv.slice(2);
const require = createRequire(join(modules, "resolve-from-here.js"));
const Ajv2020 = require("ajv/dist/2020");

// Every strict rule, as ajv's command line applies them with --strict=true:
// a schema that only warns is a schema that users cannot validate with.
const ajv = new Ajv2020({ strict: true, allErrors: true });
const validate = ajv.compile(JSON.parse(readFileSync(schemaPath, "utf8")));

const geo =
  '[{"name":"package","type":"package","doc_comment":"Package geo has \\"shapes\\" \\u0026 \\u003clines\\u003e.","start_line":1,"end_line":1},' +
  '{"name":"Box","type":"struct","fields":["Size \\"unit\\"","Count \\"unit\\"","*Base"],"doc_comment":"Box is a place.","start_line":5,"end_line":8},' +
  '{"name":"Grow","type":"method","receiver":"*Box","full_name":"(*Box).Grow","doc_comment":"Grow makes b larger.\\nIt returns nothing.","start_line":12,"end_line":12}]';

const valid = [
  ["no records", "[]"],
  ["the geo example", geo],
  ["every plain kind", '[{"name":"F","type":"func","full_name":"F","start_line":3,"end_line":4},' +
    '{"name":"I","type":"interface","methods":["Close"],"start_line":5,"end_line":5},' +
    '{"name":"T","type":"type","start_line":9223372036854775807,"end_line":9223372036854775807},' +
    '{"name":"_","type":"var","start_line":0,"end_line":0}]'],
];

const var1 = '"name":"v","type":"var"';
const invalid = [
  ["not an array", `{${var1},"start_line":1,"end_line":1}`],
  ["an empty object", "[{}]"],
  ["no end_line", `[{${var1},"start_line":1}]`],
  ["no name", '[{"type":"var","start_line":1,"end_line":1}]'],
  ["an unknown kind", '[{"name":"f","type":"function","full_name":"f","start_line":1,"end_line":1}]'],
  ["an extra member", `[{${var1},"file":"a.go","start_line":1,"end_line":1}]`],
  ["a line as a string", `[{${var1},"start_line":"1","end_line":1}]`],
  ["a fractional line", `[{${var1},"start_line":1.5,"end_line":1}]`],
  ["a negative line", `[{${var1},"start_line":-1,"end_line":1}]`],
  ["an empty doc_comment", `[{${var1},"doc_comment":"","start_line":1,"end_line":1}]`],
  ["a null doc_comment", `[{${var1},"doc_comment":null,"start_line":1,"end_line":1}]`],
  ["empty fields", '[{"name":"S","type":"struct","fields":[],"start_line":1,"end_line":1}]'],
  ["a field that is no string", '[{"name":"S","type":"struct","fields":[1],"start_line":1,"end_line":1}]'],
  ["empty methods", '[{"name":"I","type":"interface","methods":[],"start_line":1,"end_line":1}]'],
  ["fields on an interface", '[{"name":"I","type":"interface","fields":["X"],"start_line":1,"end_line":1}]'],
  ["a method without receiver", '[{"name":"M","type":"method","full_name":"(T).M","start_line":1,"end_line":1}]'],
  ["a method full_name without receiver", '[{"name":"M","type":"method","receiver":"T","full_name":"M","start_line":1,"end_line":1}]'],
  ["a func with a receiver", '[{"name":"F","type":"func","receiver":"T","full_name":"F","start_line":1,"end_line":1}]'],
  ["a func without full_name", '[{"name":"F","type":"func","start_line":1,"end_line":1}]'],
  ["a var with full_name", `[{${var1},"full_name":"v","start_line":1,"end_line":1}]`],
  ["a package record without documentation", '[{"name":"package","type":"package","start_line":1,"end_line":1}]'],
  ["a package record off line 1", '[{"name":"package","type":"package","doc_comment":"P.","start_line":2,"end_line":2}]'],
  ["two package records", '[{"name":"package","type":"package","doc_comment":"P.","start_line":1,"end_line":1},' +
    '{"name":"package","type":"package","doc_comment":"P.","start_line":1,"end_line":1}]'],
];

let failures = 0;
const fail = (what, detail) => {
  failures++;
  console.log(`FAIL ${what}${detail ? `\n  ${detail}` : ""}`);
};
const explain = () => ajv.errorsText(validate.errors, { separator: "\n  " });

for (const [what, text] of valid) {
  if (!validate(JSON.parse(text))) fail(`schema rejects ${what}`, explain());
}
for (const [what, text] of invalid) {
  if (validate(JSON.parse(text))) fail(`schema accepts ${what}`, text);
}

let documents = 0;
for (const file of files) {
  const text = readFileSync(file, "utf8");
  if (!text.startsWith("[")) continue;
  documents++;
  let document;
  try {
    document = JSON.parse(text);
  } catch (error) {
    fail(file, `not JSON: ${error.message}`);
    continue;
  }
  if (!validate(document)) fail(file, explain());
}
if (documents === 0) fail("no output documents among the files given");

console.log(`${documents} documents checked, ${valid.length + invalid.length} schema cases, ${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
