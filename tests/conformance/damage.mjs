// Reproducible damage to Go source files: each variant applies one to three
// edits chosen by a seeded generator, so the same seed and inputs always give
// the same variants. The edits aim at the scanner and parser error paths:
// lost and extra tokens and bytes, cut files, moved lines, bad bytes, broken
// literals and malformed or misplaced line directives.

// mulberry32: small, fast and good enough to pick edits.
export function makeRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

const tokenPattern =
  /[A-Za-z_\x80-\xff][A-Za-z0-9_\x80-\xff]*|0[xXbBoO]?[0-9a-fA-F_.pP+-]*|[0-9][0-9_.eE+-]*i?|"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|`[^`]*`|\/\/[^\n]*|\/\*[\s\S]*?\*\/|<-|:=|\.\.\.|&&|\|\||[-+*\/%&|^<>=!]=?|[(){}\[\];,.:~]/g;

// Byte ranges [start, end) of the token-like pieces of `text` (a binary string).
function tokenSpans(text) {
  const spans = [];
  for (const m of text.matchAll(tokenPattern)) spans.push([m.index, m.index + m[0].length]);
  return spans;
}

function lineStarts(text) {
  const starts = [0];
  for (let i = 0; i < text.length; i++) if (text[i] === "\n" && i + 1 < text.length) starts.push(i + 1);
  return starts;
}

const extraTokens = [
  ")", "(", "}", "{", "]", "[", ",", ";", ":", ":=", "=", ".", "...", "<-", "~", "|", "*", "&", "!",
  "+", "++", "->", "func", "type", "var", "const", "import", "package", "if", "else", "for", "range",
  "go", "defer", "return", "chan", "map", "struct", "interface", "switch", "case", "default", "select",
  "break", "goto", "fallthrough", "x", "_", "1", "0x", "0b", "0o", "1e", "0x1p", "1_", "0_1", "08",
  "09.5", "0b12", "1.e+", "0x.p1", "2i", "'", "'ab'", "''", "'\\q'", "\"", "\"\\q\"", "\"\\x1\"",
  "\"\\400\"", "\"\\uD800\"", "`", "/*", "*/", "//", "@", "#", "$", "?", "\\", "\x01", "\xc2\xa0",
  "\xf0\x9f\x98\x80", "\xd9\xa3", "[]", "interface{}", "struct{", "T[P any]", "[P any]", "any",
];

const badBytes = ["\x00", "\xff", "\xc0\x80", "\x80", "\xe2\x82", "\xef\xbb\xbf", "\xed\xa0\x80", "\xf8\x88\x80\x80\x80"];

const directives = [
  "//line x.go:0", "//line x.go:10:0", "//line x.go:", "//line x.go:10:y", "//line x.go",
  "//line :7", "//line :7:3", "//line gen.y:100", "//line a/../b.go:5:2", "//line /abs/dir/z.go:3",
  "//line x.go:99999999999999999999999999999", "//line x.go:1073741825", "//line x.go:1073741824",
  "//line x.go:5:1073741825", "//line x.go:-1", "//line  x.go:12", "//line x.go:3\r", "//line C:\\a.go:4",
  "//line a:b:c:9", "//line x.go:+5", "//line ./d//e/../f.go:8:9",
];

const inlineDirectives = [
  "/*line :7:3*/", "/*line x.go:10:5*/", "/*line x.go:10*/", "/*line x.go:0:1*/", "/*line :9*/",
  "/*line y.go:2:0*/", "/*line z.go:4:2", "/*line q.go:1:1*/\n",
];

// Every edit maps a binary string to a binary string.
const edits = {
  deleteToken(text, rnd) {
    const spans = tokenSpans(text);
    if (spans.length === 0) return text;
    const [s, e] = rnd.pick(spans);
    return text.slice(0, s) + text.slice(e);
  },
  insertToken(text, rnd) {
    const spans = tokenSpans(text);
    const at = spans.length ? rnd.pick(spans)[rnd.int(2)] : 0;
    const sep = rnd.int(3) === 0 ? "" : " ";
    return text.slice(0, at) + sep + rnd.pick(extraTokens) + sep + text.slice(at);
  },
  replaceToken(text, rnd) {
    const spans = tokenSpans(text);
    if (spans.length === 0) return text;
    const [s, e] = rnd.pick(spans);
    return text.slice(0, s) + rnd.pick(extraTokens) + text.slice(e);
  },
  deleteByte(text, rnd) {
    if (text.length === 0) return text;
    const at = rnd.int(text.length);
    return text.slice(0, at) + text.slice(at + 1);
  },
  insertByte(text, rnd) {
    const at = rnd.int(text.length + 1);
    const byte = String.fromCharCode(rnd.int(3) === 0 ? rnd.int(256) : 32 + rnd.int(95));
    return text.slice(0, at) + byte + text.slice(at);
  },
  truncate(text, rnd) {
    return text.slice(0, rnd.int(text.length + 1));
  },
  swapLines(text, rnd) {
    const lines = text.split("\n");
    if (lines.length < 3) return text;
    const i = rnd.int(lines.length - 1);
    [lines[i], lines[i + 1]] = [lines[i + 1], lines[i]];
    return lines.join("\n");
  },
  duplicateLine(text, rnd) {
    const lines = text.split("\n");
    const i = rnd.int(lines.length);
    lines.splice(i, 0, lines[i]);
    return lines.join("\n");
  },
  badByte(text, rnd) {
    const spans = tokenSpans(text);
    const at = spans.length && rnd.int(2) ? rnd.pick(spans)[0] + rnd.int(3) : rnd.int(text.length + 1);
    return text.slice(0, at) + rnd.pick(badBytes) + text.slice(at);
  },
  utf16Start(text, rnd) {
    return rnd.pick(["\xff\xfe", "\xfe\xff", "\xef\xbb\xbf"]) + text;
  },
  lineDirective(text, rnd) {
    const starts = lineStarts(text);
    const at = rnd.pick(starts);
    return text.slice(0, at) + rnd.pick(directives) + "\n" + text.slice(at);
  },
  inlineDirective(text, rnd) {
    const spans = tokenSpans(text);
    const at = spans.length ? rnd.pick(spans)[0] : 0;
    return text.slice(0, at) + rnd.pick(inlineDirectives) + text.slice(at);
  },
  breakLiteral(text, rnd) {
    const literals = [...text.matchAll(/"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|`[^`]*`|\b\d[0-9a-fA-FxXoObB_.]*/g)];
    if (literals.length === 0) return text;
    const m = rnd.pick(literals);
    const s = m.index, lit = m[0];
    const breakers = [
      () => lit.slice(0, -1),
      () => lit.slice(0, 1) + "\\q" + lit.slice(1),
      () => lit.slice(0, 1) + "\\x4" + lit.slice(1),
      () => lit.slice(0, 1) + "\\777" + lit.slice(1),
      () => lit.slice(0, 1) + "\\U00110000" + lit.slice(1),
      () => lit.slice(0, 1) + "\n" + lit.slice(1),
      () => lit + "_",
      () => lit + "e",
      () => lit + "x",
      () => "0x" + lit,
      () => "0b" + lit,
      () => "0o" + lit.replace(/[0-7]/, "8"),
      () => lit.replace(/\d/, "_"),
      () => lit + ".p",
    ];
    return text.slice(0, s) + rnd.pick(breakers)() + text.slice(s + lit.length);
  },
};

const editNames = Object.keys(edits);

// One damaged variant of `bytes` (a Buffer); returns {bytes, description}.
export function damage(bytes, rnd) {
  let text = bytes.toString("latin1");
  const applied = [];
  const count = 1 + (rnd.next() < 0.3 ? 1 + rnd.int(2) : 0);
  for (let i = 0; i < count; i++) {
    const name = rnd.pick(editNames);
    text = edits[name](text, rnd);
    applied.push(name);
  }
  return { bytes: Buffer.from(text, "latin1"), description: applied.join("+") };
}
