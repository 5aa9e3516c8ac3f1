// Keeps golden fixtures in line with the reference parser.
//
//   node golden_from_reference.mjs DIR          write NAME.out for every NAME.go the reference rejects
//   node golden_from_reference.mjs --check DIR  report fixtures whose .out disagrees with the reference
//
// The reference only judges acceptance and error text, so a fixture that parses
// needs its JSON written by hand; the check then only asks that it is a document.
// Files without a package clause are left alone: the reference tries other
// forms of source for them.
import { readdirSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { refOutcome } from "./refparse.mjs";

const args = process.argv.slice(2);
const check = args[0] === "--check";
const dir = check ? args[1] : args[0];
if (!dir) {
  console.log("usage: node golden_from_reference.mjs [--check] DIR");
  process.exit(2);
}

let problems = 0;
let checked = 0;
for (const file of readdirSync(dir).filter((f) => f.endsWith(".go")).sort()) {
  const name = file.slice(0, -3);
  const outPath = join(dir, name + ".out");
  const existing = existsSync(outPath) ? readFileSync(outPath).toString("latin1") : null;
  if (existing && existing.includes(": expected 'package'")) continue;
  const outcome = refOutcome(readFileSync(join(dir, file)), file);
  const verdict = outcome.kind === "ERR" ? outcome.text : outcome.kind;
  if (outcome.inferred === "bailout") console.log(`${name}: the reference bailed out; its error count is inferred`);
  checked++;
  if (verdict === "CRASH") {
    console.log(`${name}: the reference crashed`);
    problems++;
  } else if (verdict === "OK") {
    if (!existing || !existing.startsWith("[")) {
      console.log(`${name}: parses; its .out must hold the JSON document`);
      problems++;
    }
  } else if (check) {
    if (existing !== verdict + "\n") {
      console.log(`${name}: .out ${JSON.stringify(existing)} but the reference says ${JSON.stringify(verdict)}`);
      problems++;
    }
  } else if (existing !== verdict + "\n") {
    writeFileSync(outPath, Buffer.from(verdict + "\n", "latin1"));
    console.log(`${name}: wrote ${JSON.stringify(verdict)}`);
  }
}
console.log(`${checked - problems} passed, ${problems} failed`);
process.exitCode = problems ? 1 : 0;
