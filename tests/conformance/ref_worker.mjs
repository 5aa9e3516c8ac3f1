// Worker thread that gives the reference verdicts for a list of paths, so the
// main thread can keep the declsift processes busy meanwhile.
import { parentPort } from "node:worker_threads";
import { readFileSync } from "node:fs";
import { refOutcome } from "./refparse.mjs";
import { basename } from "node:path";

parentPort.on("message", ({ id, paths }) => {
  const results = paths.map((path) => {
    let bytes;
    try {
      bytes = readFileSync(path);
    } catch (err) {
      return { verdict: "READFAIL " + (err.code || String(err)) };
    }
    // declsift runs in the file's directory on its base name: see refOutcome.
    const r = refOutcome(bytes, basename(path));
    if (r.kind === "OK") return { verdict: "OK", inferred: r.inferred };
    if (r.kind === "CRASH") return { verdict: "CRASH" };
    // After a bail-out, the prefix whose verdict stands for the file's.
    return { verdict: r.text, inferred: r.inferred, prefixVerdict: r.prefixText, prefixLength: r.prefixLength };
  });
  parentPort.postMessage({ id, results });
});
