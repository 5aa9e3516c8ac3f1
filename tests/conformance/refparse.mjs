// Verdicts of the reference Go parser (the gofmt build of the npm package
// @wasm-fmt/gofmt), printed in the same single-line form that declsift uses.
//
//   node refparse.mjs FILE...          one "FILE<TAB>VERDICT" line per file
//   node refparse.mjs --list LISTFILE  the same for the paths listed one per line ("-" = stdin)
//   node refparse.mjs --stdin [NAME]   the verdict alone for the bytes on stdin, named NAME
//
// VERDICT is "OK", "ERR: <error text as declsift prints it>" or "CRASH" (the
// reference trapped in its parser, on nesting some 180 levels deep; its verdict
// is then unknown). Traps that still tell the verdict are read as such: see
// classifyTrap and recoverBailout. Scripts import refOutcome / refVerdict.
//
// The wasm is driven directly rather than through the package's JS glue: the
// glue encodes a JS string as UTF-8, which would rewrite invalid UTF-8 and lose
// the exact bytes. Verdict strings are "binary" strings: one char per byte.

import { readFileSync, existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

function findWasm() {
  const roots = [process.env.REFPARSER_HOME, join(here, ".cache"), "/opt/refparser"].filter(Boolean);
  for (const root of roots) {
    const candidate = join(root, "node_modules", "@wasm-fmt", "gofmt", "gofmt.wasm");
    if (existsSync(candidate)) return candidate;
  }
  throw new Error("gofmt.wasm not found under: " + roots.join(", "));
}

let wasmModule = null;
let exportsOf = null;

function instantiate() {
  if (!wasmModule) wasmModule = new WebAssembly.Module(readFileSync(findWasm()));
  exportsOf = new WebAssembly.Instance(wasmModule).exports;
  exportsOf._initialize();
}

// Names of the wasm functions on a trap's stack, innermost first (the module
// carries a name section, so V8 prints them).
function trapFrames(err) {
  const frames = [];
  for (const m of String(err && err.stack).matchAll(/^\s*at (\S+) \(wasm:/gm)) frames.push(m[1]);
  return frames;
}

// What a trap says about the parse. gofmt formats only after a successful parse,
// so a trap inside go/printer means the file parsed. The build cannot recover
// from panics, so go/parser's bail-out after too many errors traps too.
function classifyTrap(err) {
  const frames = trapFrames(err);
  if (frames[0] === "main.runtime._panic" && /go\/parser\.parser\)\.error$/.test(frames[1] || "")) return "bailout";
  const owner = frames.find((f) => /go\/(printer|parser)\./.test(f)) || "";
  if (owner.includes("go/printer.")) return "printer";
  return "crash";
}

function runOnce(bytes) {
  if (!exportsOf) instantiate();
  const w = exportsOf;
  const savedLimit = Error.stackTraceLimit;
  Error.stackTraceLimit = 40;
  try {
    const ptr = w.alloc(bytes.length);
    new Uint8Array(w.memory.buffer, ptr, bytes.length).set(bytes);
    const status = w.format();
    if (status === 0 || status === 1) {
      w.dispose();
      return { kind: "OK" };
    }
    const text = Buffer.from(new Uint8Array(w.memory.buffer, w.output_ptr(), w.output_len())).toString("latin1");
    w.dispose();
    return { kind: "ERR", text };
  } catch (err) {
    // A trap leaves the instance's memory in an unknown state: start afresh.
    exportsOf = null;
    return { kind: "TRAP", trap: classifyTrap(err) };
  } finally {
    Error.stackTraceLimit = savedLimit;
  }
}

// Offsets just after each line feed, plus the end.
function lineEnds(bytes) {
  const ends = [];
  for (let i = 0; i < bytes.length; i++) if (bytes[i] === 10) ends.push(i + 1);
  if (ends.length === 0 || ends[ends.length - 1] !== bytes.length) ends.push(bytes.length);
  return ends;
}

// After a bail-out the error list is lost. Its first entry is recovered from the
// longest prefix of whole lines that still parses without bailing out: the
// cut mostly adds errors at its end, after the ones that came first. The count
// is the usual one at a bail-out (eleven errors), which lexical errors found
// before the stop can exceed, so such verdicts are marked inferred. The cut
// can also close a construct that the whole file leaves open at the bail-out,
// and an error for that construct can lie before the whole file's first: so
// the prefix's length and its own verdict come too, for a check that needs
// no inference (see run.mjs).
function recoverBailout(bytes) {
  const ends = lineEnds(bytes);
  let lo = 0, hi = ends.length - 1, best = null, bestLength = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const r = runOnce(bytes.subarray(0, ends[mid]));
    if (r.kind === "ERR") {
      best = r;
      bestLength = ends[mid];
      lo = mid + 1;
    } else if (r.kind === "TRAP" && r.trap === "bailout") {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  if (!best) return { kind: "CRASH", trap: "bailout" };
  const first = best.text.replace(/ \(and \d+ more errors\)$/, "");
  return { kind: "ERR", text: first + " (and 10 more errors)", inferred: "bailout",
    prefixLength: bestLength, prefixText: best.text };
}

// Outcome of one reference run: {kind: "OK"} | {kind: "ERR", text} | {kind: "CRASH"},
// with `inferred` set when a trap had to be interpreted ("printer": parsed, then
// the formatter overflowed its stack; "bailout": see recoverBailout, whose
// `prefixLength` and `prefixText` come with it).
// `text` is the reference's own error text (binary string), positions without a file name.
export function refRaw(bytes) {
  const r = runOnce(bytes);
  if (r.kind !== "TRAP") return r;
  if (r.trap === "printer") return { kind: "OK", inferred: "printer" };
  if (r.trap === "bailout") return recoverBailout(bytes);
  return { kind: "CRASH", trap: r.trap };
}

// Lexical clean-up of a slash-separated name: collapse slashes, drop "." and
// resolve ".." where possible; "" becomes ".".
export function cleanName(name) {
  const rooted = name.startsWith("/");
  const out = [];
  for (const part of name.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") {
      if (out.length > 0 && out[out.length - 1] !== "..") out.pop();
      else if (!rooted) out.push("..");
      continue;
    }
    out.push(part);
  }
  const joined = (rooted ? "/" : "") + out.join("/");
  return joined === "" ? "." : joined;
}

// The reference parses an unnamed file. To make it name positions (and sort its
// errors across line directives) as declsift does, the file is given a leading
// `/*line NAME:1:1*/`, which keeps every line and column. That comment would stop
// a `//line` on the first line from being a directive, and a UTF-16 mark only
// counts at the very start, so those files go in unchanged; a UTF-8 byte order
// mark stays first and the comment goes after it. The reference positions a bad
// byte (NUL, invalid UTF-8, a byte order mark) right after a `/*line` comment as
// if the directive were not there yet, so files that begin with a byte outside
// plain ASCII text go in unchanged too.
const bom = Buffer.from([0xef, 0xbb, 0xbf]);

function plainTextByte(b) {
  return b === undefined || b === 0x09 || b === 0x0a || b === 0x0d || (b >= 0x20 && b < 0x7f);
}

function namedSource(bytes, name) {
  if (/[\n*]/.test(name)) return null;
  const startsWith = (prefix) => bytes.length >= prefix.length && Buffer.from(bytes.subarray(0, prefix.length)).equals(prefix);
  if (startsWith(Buffer.from([0xff, 0xfe])) || startsWith(Buffer.from([0xfe, 0xff]))) return null;
  if (startsWith(Buffer.from("//line "))) return null;
  const body = startsWith(bom) ? 3 : 0;
  if (!plainTextByte(bytes[body])) return null;
  if (body) {
    return Buffer.concat([bom, Buffer.from(`/*line ${name}:1:4*/`, "latin1"), bytes.subarray(3)]);
  }
  return Buffer.concat([Buffer.from(`/*line ${name}:1:1*/`, "latin1"), bytes]);
}

// Rewrites the leading position of a reference error text to what declsift
// prints for the file `name`. `named` tells whether the reference saw the file
// under that name (see namedSource); if not, a plain "LINE:COL" position is the
// file's own. A relative directive name is joined with the directory of `name`,
// as declsift does and the unnamed reference cannot.
export function positionAsOurs(text, name, named = false) {
  const own = cleanName(name);
  if (named && text.startsWith(own + ":") && /^\d/.test(text.slice(own.length + 1))) {
    return name + text.slice(own.length);
  }
  if (!named && /^\d+:\d+: /.test(text)) return name + ":" + text;
  // "LINE: msg" or "LINE:COL: msg": a directive with an empty name; nothing to add.
  if (/^\d+(?::\d+)?: /.test(text)) return text;
  const m = /^(.*?):(\d+(?::\d+)?): /.exec(text);
  if (!m) return text;
  let file = m[1];
  const slash = name.lastIndexOf("/");
  if (!file.startsWith("/") && slash >= 0) file = cleanName(name.slice(0, slash + 1) + file);
  return file + ":" + m[2] + ": " + text.slice(m[0].length);
}

function binary(s) {
  return Buffer.from(s, "utf8").toString("latin1");
}

// Reference outcome for the file `name` whose contents are `bytes`
// (Buffer/Uint8Array): refRaw's result, with `text` (and after a bail-out
// `prefixText`) turned into the whole ERR line as declsift would print it
// ("ERR: NAME:LINE:COL: msg ...") and `prefixLength` counted in `bytes`.
// For the most faithful result pass the name without a directory part (run
// from the file's directory): relative directive names are then not joined,
// so both sides sort the same names.
export function refOutcome(bytes, name) {
  const binaryName = binary(name);
  const named = namedSource(bytes, binaryName);
  const r = refRaw(named || bytes);
  if (r.kind !== "ERR") return r;
  const asOurs = (text) => "ERR: " + positionAsOurs(text, binaryName, named !== null);
  const outcome = { ...r, text: asOurs(r.text) };
  if (r.inferred === "bailout") {
    outcome.prefixText = asOurs(r.prefixText);
    outcome.prefixLength = r.prefixLength - (named ? named.length - bytes.length : 0);
  }
  return outcome;
}

// Verdict line for the file `name` whose contents are `bytes`:
// "OK", "ERR: ..." or "CRASH"; a binary string.
export function refVerdict(bytes, name) {
  const r = refOutcome(bytes, name);
  return r.kind === "ERR" ? r.text : r.kind;
}

// The part of an ERR line before " (and N more errors)".
export function firstError(line) {
  const m = / \(and \d+ more errors\)$/.exec(line);
  return m ? line.slice(0, m.index) : line;
}

function verdictForPath(path) {
  let bytes;
  try {
    bytes = readFileSync(path);
  } catch (err) {
    return "READFAIL " + (err.code || String(err));
  }
  return refVerdict(bytes, path);
}

function main(argv) {
  const out = [];
  const flush = () => {
    if (out.length) process.stdout.write(Buffer.from(out.join(""), "latin1"));
    out.length = 0;
  };
  const emit = (path) => {
    out.push(binary(path) + "\t" + verdictForPath(path) + "\n");
    if (out.length >= 256) flush();
  };
  if (argv[0] === "--stdin") {
    const name = argv[1] ?? "stdin.go";
    process.stdout.write(Buffer.from(refVerdict(readFileSync(0), name) + "\n", "latin1"));
    return 0;
  }
  if (argv[0] === "--list") {
    const list = readFileSync(argv[1] === "-" || argv[1] === undefined ? 0 : argv[1], "utf8");
    for (const path of list.split("\n")) if (path !== "") emit(path);
    flush();
    return 0;
  }
  if (argv.length === 0) {
    process.stdout.write("usage: node refparse.mjs FILE... | --list LISTFILE | --stdin [NAME]\n");
    return 1;
  }
  for (const path of argv) emit(path);
  flush();
  return 0;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  process.exitCode = main(process.argv.slice(2));
}
