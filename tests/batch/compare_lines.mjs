// node compare_lines.mjs DECLSIFT LINES LIST STATUS
// LINES is declsift-batch's output, LIST the NUL-separated paths of the
// same walk (--list -0) and STATUS the batch's exit status. Each line must
// name the next path of the list and carry what `declsift PATH` prints: its
// document byte for byte after "records", or its failure line without
// "ERR: " as "error", with its exit status. STATUS must be the worst of
// them: 2 before 3.
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";

const [declsift, linesPath, listPath, batchStatus] = process.argv.slice(2);
const lines = readFileSync(linesPath, "utf8").split("\n");
if (lines.pop() !== "") throw new Error("the output does not end with a line feed");
const paths = readFileSync(listPath, "latin1").split("\0").slice(0, -1);

let failures = 0;
const fail = (text) => {
  failures++;
  if (failures <= 20) console.log(`FAIL ${text}`);
};
if (lines.length !== paths.length) fail(`${lines.length} lines for ${paths.length} files`);

const run = (path) =>
  new Promise((resolve) => {
    execFile(declsift, [path], { encoding: "utf8", maxBuffer: 1 << 30 }, (error, stdout, stderr) => {
      resolve({ status: error ? error.code : 0, stdout, stderr });
    });
  });

const statuses = new Set();
let next = 0;
async function worker() {
  while (next < lines.length) {
    const index = next++;
    const line = lines[index];
    const parsed = JSON.parse(line);
    if (parsed.path !== paths[index]) fail(`line ${index + 1} is ${parsed.path}, the walk has ${paths[index]}`);
    const expected = await run(parsed.path);
    statuses.add(expected.status);
    if (parsed.status !== expected.status) fail(`${parsed.path}: status ${parsed.status}, declsift ${expected.status}`);
    if (expected.status === 0) {
      const records = line.slice(line.indexOf(',"records":') + ',"records":'.length, -1);
      if (records + "\n" !== expected.stdout) fail(`${parsed.path}: records differ from declsift's document`);
    } else if ("ERR: " + parsed.error + "\n" !== expected.stdout) {
      fail(`${parsed.path}: error ${JSON.stringify(parsed.error)}, declsift ${JSON.stringify(expected.stdout)}`);
    }
  }
}
await Promise.all(Array.from({ length: 4 }, worker));

const worst = statuses.has(2) ? 2 : statuses.has(3) ? 3 : 0;
if (Number(batchStatus) !== worst) fail(`batch status ${batchStatus}, expected ${worst}`);
console.log(`${lines.length} lines checked, ${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
