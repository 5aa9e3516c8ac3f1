// Differential run: declsift against the reference parser over the Go
// distribution's own sources and over damaged variants of them.
//
//   node run.mjs --declsift BIN [--floors FILE] [--work DIR] [--seed N]
//                [--variants N] [--jobs N] [--ref-only] ROOT...
//
// Prints the figures per set, writes every disagreement to WORK/disagreements.tsv
// and exits 1 when a figure lies below its floor (2 on a usage or setup fault).

import { spawn } from "node:child_process";
import { Worker } from "node:worker_threads";
import { readFileSync, writeFileSync, mkdirSync, rmSync, readdirSync, statSync, existsSync, copyFileSync } from "node:fs";
import { join, basename, dirname, resolve } from "node:path";
import { cpus, tmpdir } from "node:os";
import { makeRandom, damage } from "./damage.mjs";
import { firstError } from "./refparse.mjs";

function parseArgs(argv) {
  const opts = {
    declsift: null,
    floors: new URL("./floors.txt", import.meta.url).pathname,
    work: join(tmpdir(), "declsift-conformance"),
    seed: 20250101,
    variants: 6000,
    jobs: Math.max(2, cpus().length),
    refOnly: false,
    maxSourceSize: 40000,
    roots: [],
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => argv[++i];
    if (a === "--declsift") opts.declsift = value();
    else if (a === "--floors") opts.floors = value();
    else if (a === "--work") opts.work = resolve(value());
    else if (a === "--seed") opts.seed = Number(value());
    else if (a === "--variants") opts.variants = Number(value());
    else if (a === "--jobs") opts.jobs = Number(value());
    else if (a === "--max-source-size") opts.maxSourceSize = Number(value());
    else if (a === "--ref-only") opts.refOnly = true;
    else if (a.startsWith("--")) throw new Error("unknown option " + a);
    else opts.roots.push(a);
  }
  if (opts.roots.length === 0) throw new Error("no corpus root given");
  if (!opts.refOnly && !opts.declsift) throw new Error("--declsift BIN is required (or --ref-only)");
  return opts;
}

function goFilesUnder(root) {
  const found = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.isFile() && entry.name.endsWith(".go")) found.push(path);
    }
  };
  walk(root);
  return found;
}

// One reference worker per call site; verdicts come back in request order.
function referenceVerdicts(paths) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL("./ref_worker.mjs", import.meta.url));
    worker.once("message", ({ results }) => {
      worker.terminate();
      resolve(results);
    });
    worker.once("error", reject);
    worker.postMessage({ id: 0, paths });
  });
}

// declsift runs from each file's directory on the file's base name, like the
// reference side (ref_worker.mjs), so that both sort errors over the same file
// names. Spawning from node costs a fork of this large process per file, so a
// small shell loop runs a batch of files and reports "INDEX STATUS" per file,
// leaving the output and standard error in OUT/INDEX.out and OUT/INDEX.err.
const batchScript = `bin=$1; out=$2; shift 2
while [ $# -ge 3 ]; do
  if cd "$2"; then "$bin" "$3" >"$out/$1.out" 2>"$out/$1.err"; st=$?; else : >"$out/$1.out"; : >"$out/$1.err"; st=127; fi
  printf '%s %s\\n' "$1" "$st"
  shift 3
done`;

function verdictOf(out, err, status) {
  const text = out.toString("latin1");
  const stderr = err.length > 0;
  if (status === 0 && text.startsWith("[") && text.endsWith("\n")) return { verdict: "OK", stderr };
  // A message can quote a line feed (a general comment's directive text), so
  // the ERR line is everything up to the final line feed.
  if (status === 3 && text.startsWith("ERR: ") && text.endsWith("\n")) return { verdict: text.slice(0, -1), stderr };
  return { verdict: "BAD status " + status + ": " + JSON.stringify(text.slice(0, 200)), stderr };
}

// Runs one batch; resolves with the indices it did not reach when a file made
// no progress for `stallMs` (that file is then marked as hung).
function runBatch(bin, outDir, paths, indices, results, stallMs) {
  return new Promise((resolve) => {
    const args = [];
    for (const i of indices) args.push(String(i), dirname(paths[i]), basename(paths[i]));
    const child = spawn("sh", ["-c", batchScript, "sh", bin, outDir, ...args], { stdio: ["ignore", "pipe", "ignore"], detached: true });
    const done = new Set();
    let pending = "";
    let timer = null;
    const arm = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        try {
          process.kill(-child.pid, "SIGKILL");
        } catch {
          // already gone
        }
      }, stallMs);
    };
    arm();
    child.stdout.on("data", (chunk) => {
      pending += chunk.toString("latin1");
      let nl;
      while ((nl = pending.indexOf("\n")) >= 0) {
        const [index, status] = pending.slice(0, nl).split(" ").map(Number);
        pending = pending.slice(nl + 1);
        const base = join(outDir, String(index));
        results[index] = verdictOf(readFileSync(base + ".out"), readFileSync(base + ".err"), status);
        rmSync(base + ".out");
        rmSync(base + ".err");
        done.add(index);
        arm();
      }
    });
    child.on("close", () => {
      clearTimeout(timer);
      const rest = indices.filter((i) => !done.has(i));
      if (rest.length) results[rest[0]] = { verdict: "BAD no answer within " + stallMs / 1000 + " s", stderr: false };
      resolve(rest.slice(1));
    });
  });
}

async function declsiftVerdicts(bin, paths, jobs, work) {
  const outDir = join(work, "outputs");
  mkdirSync(outDir, { recursive: true });
  const results = new Array(paths.length);
  const queue = [];
  for (let i = 0; i < paths.length; i += 64) queue.push(Array.from({ length: Math.min(64, paths.length - i) }, (_, k) => i + k));
  const lane = async () => {
    while (queue.length) {
      const rest = await runBatch(bin, outDir, paths, queue.shift(), results, Number(process.env.DECLSIFT_STALL_MS || 30000));
      if (rest.length) queue.push(rest);
    }
  };
  await Promise.all(Array.from({ length: jobs }, lane));
  return results;
}

// The file, line, column and message of an ERR line's first error, or
// null. A position without a file (a line directive with an empty name) is
// read as such first, so that "3:4: msg" is line 3 and not a file "3".
function firstErrorParts(line) {
  const error = firstError(line);
  const unnamed = /^ERR: (\d+)(?::(\d+))?: (.*)$/s.exec(error);
  if (unnamed) return { file: "", line: Number(unnamed[1]), column: Number(unnamed[2] || 0), message: unnamed[3] };
  const named = /^ERR: (.*?):(\d+)(?::(\d+))?: (.*)$/s.exec(error);
  if (named) return { file: named[1], line: Number(named[2]), column: Number(named[3] || 0), message: named[4] };
  return null;
}

// Whether the first error of ERR line `a` sorts after that of `b`.
function sortsAfter(a, b) {
  const p = firstErrorParts(a), q = firstErrorParts(b);
  if (!p || !q) return false;
  if (p.file !== q.file) return p.file > q.file;
  return p.line !== q.line ? p.line > q.line : p.column > q.column;
}

// After a bail-out the reference's verdict is that of a prefix of the file
// (see recoverBailout in refparse.mjs). declsift is run on that same prefix,
// from a directory of its own under the file's base name, so that the two
// verdicts can be compared whole. Resolves with each file's verdict on its
// prefix, undefined for the files without one.
async function declsiftPrefixVerdicts(bin, name, paths, refs, jobs, work) {
  rmSync(join(work, "prefixes", name), { recursive: true, force: true });
  const indices = [];
  const prefixPaths = [];
  for (let i = 0; i < paths.length; i++) {
    if (refs[i].prefixVerdict === undefined) continue;
    const dir = join(work, "prefixes", name, String(i));
    mkdirSync(dir, { recursive: true });
    const path = join(dir, basename(paths[i]));
    writeFileSync(path, readFileSync(paths[i]).subarray(0, refs[i].prefixLength));
    indices.push(i);
    prefixPaths.push(path);
  }
  const verdicts = new Array(paths.length);
  if (prefixPaths.length === 0) return verdicts;
  const results = await declsiftVerdicts(bin, prefixPaths, jobs, join(work, "prefixes", name));
  indices.forEach((i, k) => (verdicts[i] = results[k].verdict));
  return verdicts;
}

// Text of an error without its position, for grouping disagreements.
function messageOf(line) {
  const parts = firstErrorParts(line);
  return parts ? parts.message : line;
}

function ratio(n, d) {
  return d === 0 ? 100 : (100 * n) / d;
}

function compareSet(name, paths, ours, oursOnPrefix, refs, sink) {
  const f = { files: paths.length, no_package: 0, ref_crash: 0, compared: 0, accept_agree: 0, both_accept: 0,
    both_reject: 0, first_agree: 0, first_cut: 0, whole_compared: 0, whole_agree: 0, prefix_compared: 0, prefix_agree: 0,
    ref_inferred: 0, ref_bailout: 0, ref_reject: 0, stderr: 0, bad_exit: 0 };
  const pairs = new Map();
  for (let i = 0; i < paths.length; i++) {
    const o = ours ? ours[i].verdict : null;
    const r = refs[i];
    if (ours && ours[i].stderr) f.stderr++;
    if (o && o.startsWith("BAD ")) f.bad_exit++;
    if (o && o.startsWith("ERR: ") && /: expected 'package'/.test(firstError(o))) {
      f.no_package++;
      continue;
    }
    if (r.verdict === "CRASH") {
      f.ref_crash++;
      continue;
    }
    if (r.inferred) f.ref_inferred++;
    if (r.inferred === "bailout") f.ref_bailout++;
    if (r.verdict !== "OK") f.ref_reject++;
    if (!ours) continue;
    f.compared++;
    const oursAccept = o === "OK", refAccept = r.verdict === "OK";
    const oursReject = o.startsWith("ERR: "), refReject = r.verdict.startsWith("ERR: ");
    const file = Buffer.from(paths[i], "utf8").toString("latin1");
    if ((oursAccept && refAccept) || (oursReject && refReject)) f.accept_agree++;
    else {
      sink.push([name, "accept", file, o, r.verdict]);
      continue;
    }
    if (oursAccept) {
      f.both_accept++;
      continue;
    }
    f.both_reject++;
    let prefixAgrees = false;
    if (r.prefixVerdict !== undefined) {
      f.prefix_compared++;
      prefixAgrees = oursOnPrefix[i] === r.prefixVerdict;
      if (prefixAgrees) f.prefix_agree++;
      else sink.push([name, "prefix", file, oursOnPrefix[i], r.prefixVerdict]);
    }
    const sameFirst = firstError(o) === firstError(r.verdict);
    if (sameFirst) f.first_agree++;
    else if (prefixAgrees && sortsAfter(o, r.verdict)) {
      // Both agree on the prefix, and up to the cut the whole file parses
      // as the prefix does; a whole file whose first error sorts after the
      // prefix's lacks that error, which the cut made.
      f.first_cut++;
      sink.push([name, "cut", file, o, r.verdict]);
    } else {
      sink.push([name, "first", file, o, r.verdict]);
      const key = messageOf(o) + "\t" + messageOf(r.verdict);
      pairs.set(key, (pairs.get(key) || 0) + 1);
    }
    if (r.inferred) continue;
    f.whole_compared++;
    if (o === r.verdict) f.whole_agree++;
    else if (sameFirst) sink.push([name, "whole", file, o, r.verdict]);
  }
  f.accept = ratio(f.accept_agree, f.compared);
  f.first_error = ratio(f.first_agree, f.both_reject - f.first_cut);
  f.whole_line = ratio(f.whole_agree, f.whole_compared);
  f.bailout_prefix = ratio(f.prefix_agree, f.prefix_compared);
  f.pairs = [...pairs.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12);
  return f;
}

function printFigures(name, f, refOnly) {
  const pct = (x) => x.toFixed(2) + "%";
  console.log(`[${name}] files ${f.files}, skipped (no package clause) ${f.no_package}, reference crashed ${f.ref_crash}, reference verdict inferred from a trap ${f.ref_inferred} (${f.ref_bailout} after too many errors), reference rejects ${f.ref_reject}`);
  if (refOnly) return;
  console.log(`[${name}] acceptance agrees on ${f.accept_agree}/${f.compared} = ${pct(f.accept)} (both accept ${f.both_accept}, both reject ${f.both_reject})`);
  console.log(`[${name}] first error agrees on ${f.first_agree}/${f.both_reject - f.first_cut} = ${pct(f.first_error)}` +
    ` (left out: ${f.first_cut} whose reference verdict is a prefix's, with a first error that the cut made)`);
  console.log(`[${name}] whole ERR line agrees on ${f.whole_agree}/${f.whole_compared} = ${pct(f.whole_line)}`);
  console.log(`[${name}] on the prefix of each file where the reference bailed out, whole ERR line agrees on ${f.prefix_agree}/${f.prefix_compared} = ${pct(f.bailout_prefix)}`);
  if (f.stderr || f.bad_exit) console.log(`[${name}] declsift wrote to stderr on ${f.stderr} files; bad exit or output on ${f.bad_exit}`);
  for (const [key, n] of f.pairs) {
    const [o, r] = key.split("\t");
    console.log(`[${name}]   ${String(n).padStart(5)} x ours: ${JSON.stringify(o)}  ref: ${JSON.stringify(r)}`);
  }
}

function readFloors(path) {
  const floors = new Map();
  if (!existsSync(path)) return floors;
  for (const line of readFileSync(path, "utf8").split("\n")) {
    const t = line.replace(/#.*/, "").trim();
    if (!t) continue;
    const [key, value] = t.split(/\s+/);
    floors.set(key, Number(value));
  }
  return floors;
}

function makeVariants(sources, opts) {
  const dir = join(opts.work, "damaged");
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  const rnd = makeRandom(opts.seed);
  const paths = [];
  const manifest = [];
  for (let i = 0; i < opts.variants; i++) {
    const source = sources[rnd.int(sources.length)];
    const { bytes, description } = damage(readFileSync(source), rnd);
    const path = join(dir, `v${String(i).padStart(5, "0")}_${basename(source)}`);
    writeFileSync(path, bytes);
    paths.push(path);
    manifest.push(`${path}\t${source}\t${description}`);
  }
  writeFileSync(join(dir, "manifest.tsv"), manifest.join("\n") + "\n");
  return paths;
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (err) {
    console.log("run.mjs: " + err.message);
    return 2;
  }
  mkdirSync(opts.work, { recursive: true });
  const started = Date.now();
  // A private copy keeps the run steady while the build tree is relinked.
  const binary = join(opts.work, "declsift-under-test");
  if (!opts.refOnly) copyFileSync(opts.declsift, binary);
  const corpus = opts.roots.flatMap(goFilesUnder).sort();
  const sources = corpus.filter((p) => statSync(p).size <= opts.maxSourceSize);
  const variants = makeVariants(sources, opts);
  console.log(`corpus ${corpus.length} files; ${variants.length} damaged variants (seed ${opts.seed}) in ${join(opts.work, "damaged")}`);

  const sets = [["corpus", corpus], ["damaged", variants]];
  const sink = [];
  const figures = {};
  for (const [name, paths] of sets) {
    const t0 = Date.now();
    const [refs, ours] = await Promise.all([
      referenceVerdicts(paths),
      opts.refOnly ? null : declsiftVerdicts(binary, paths, opts.jobs, opts.work),
    ]);
    const oursOnPrefix = opts.refOnly ? null : await declsiftPrefixVerdicts(binary, name, paths, refs, opts.jobs, opts.work);
    figures[name] = compareSet(name, paths, ours, oursOnPrefix, refs, sink);
    printFigures(name, figures[name], opts.refOnly);
    console.log(`[${name}] took ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  }
  console.log(`total ${((Date.now() - started) / 1000).toFixed(1)} s`);
  if (opts.refOnly) return 0;

  const report = join(opts.work, "disagreements.tsv");
  const header = "# set\tkind\tfile\tdeclsift\treference (backslash, tab and line feed written as \\\\, \\t, \\n)\n";
  const escape = (field) => field.replace(/\\/g, "\\\\").replace(/\t/g, "\\t").replace(/\n/g, "\\n");
  const rows = sink.map((row) => row.map(escape).join("\t") + "\n");
  writeFileSync(report, Buffer.from(header + rows.join(""), "latin1"));
  const cut = sink.filter((row) => row[1] === "cut").length;
  console.log(`${sink.length - cut} disagreements and ${cut} first errors that a cut made written to ${report}`);

  let failed = 0;
  for (const [key, floor] of readFloors(opts.floors)) {
    const [set, ...rest] = key.split("_");
    const figure = figures[set] && figures[set][rest.join("_")];
    if (typeof figure !== "number") {
      console.log(`floor ${key}: no such figure`);
      failed++;
    } else if (figure < floor) {
      console.log(`floor ${key}: ${figure.toFixed(2)} is below ${floor}`);
      failed++;
    }
  }
  for (const [set, f] of Object.entries(figures)) {
    if (f.stderr) {
      console.log(`${set}: declsift wrote to standard error on ${f.stderr} files`);
      failed++;
    }
  }
  console.log(failed ? `${failed} checks failed` : "all figures at or above their floors");
  return failed ? 1 : 0;
}

process.exitCode = await main();
