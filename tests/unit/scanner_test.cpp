#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "source/position_table.h"
#include "syntax/comment_text.h"
#include "syntax/error_list.h"
#include "syntax/parser.h"
#include "syntax/scanner.h"
#include "syntax/unicode_classes.h"

namespace declsift::syntax {
namespace {

using namespace std::string_literals;

std::string visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// "KIND@offset text" for every token up to and including EndOfFile.
struct Scan {
  explicit Scan(std::string source) : source(std::move(source)) {
    Scanner scanner(this->source, table, errors);
    for (;;) {
      Token token = scanner.next();
      tokens.push_back(token);
      if (token.kind == TokenKind::EndOfFile) break;
    }
  }

  std::vector<std::string> described() const {
    std::vector<std::string> out;
    for (const Token& token : tokens) {
      std::string text = std::string(spelling(token.kind)) + "@" + std::to_string(token.offset);
      if (!token.text.empty()) text += " " + visible(token.text);
      out.push_back(text);
    }
    return out;
  }

  std::string source;
  source::PositionTable table{"a.go", static_cast<Offset>(source.size())};
  ErrorList errors{table};
  std::vector<Token> tokens;
};

// ---- token sequences ----

struct TokenCase {
  const char* label;
  std::string source;
  std::vector<std::string> tokens;
};

class TokenSequenceTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenSequenceTest, Scans) {
  Scan scan(GetParam().source);
  EXPECT_EQ(scan.described(), GetParam().tokens);
  EXPECT_EQ(scan.errors.render(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenSequenceTest,
    testing::Values(
        TokenCase{"empty", "", {"EOF@0"}},
        TokenCase{"bomOnly", "\xEF\xBB\xBF", {"EOF@3"}},
        TokenCase{"packageClause",
                  "package p\n",
                  {"package@0 package", "IDENT@8 p", ";@9 \\n", "EOF@10"}},
        TokenCase{"semicolonAtEndOfFile", "x", {"IDENT@0 x", ";@1 \\n", "EOF@1"}},
        TokenCase{"explicitSemicolon", "x;y", {"IDENT@0 x", ";@1 ;", "IDENT@2 y", ";@3 \\n", "EOF@3"}},
        TokenCase{"noSemicolonAfterOperator", "x +\ny", {"IDENT@0 x", "+@2 +", "IDENT@4 y", ";@5 \\n", "EOF@5"}},
        TokenCase{"semicolonKeywords",
                  "break\ncontinue\nfallthrough\nreturn\nfunc\n",
                  {"break@0 break", ";@5 \\n", "continue@6 continue", ";@14 \\n",
                   "fallthrough@15 fallthrough", ";@26 \\n", "return@27 return", ";@33 \\n",
                   "func@34 func", "EOF@39"}},
        TokenCase{"semicolonClosers",
                  "a++\nb--\n)\n]\n}\n(\n",
                  {"IDENT@0 a", "++@1 ++", ";@3 \\n", "IDENT@4 b", "--@5 --", ";@7 \\n",
                   ")@8 )", ";@9 \\n", "]@10 ]", ";@11 \\n", "}@12 }", ";@13 \\n", "(@14 (",
                   "EOF@16"}},
        TokenCase{"semicolonAfterLiterals",
                  "1\n1.5\n2i\n'a'\n\"s\"\n`r`\n",
                  {"INT@0 1", ";@1 \\n", "FLOAT@2 1.5", ";@5 \\n", "IMAG@6 2i", ";@8 \\n",
                   "CHAR@9 'a'", ";@12 \\n", "STRING@13 \"s\"", ";@16 \\n", "STRING@17 `r`",
                   ";@20 \\n", "EOF@21"}},
        TokenCase{"lineCommentBeforeSemicolon",
                  "x // c\ny",
                  {"IDENT@0 x", "COMMENT@2 // c", ";@6 \\n", "IDENT@7 y", ";@8 \\n", "EOF@8"}},
        TokenCase{"commentsOnOwnLineNoSemicolon",
                  "(\n// c\n/* d */\n)",
                  {"(@0 (", "COMMENT@2 // c", "COMMENT@7 /* d */", ")@15 )", ";@16 \\n",
                   "EOF@16"}},
        TokenCase{"blockCommentWithLineFeed",
                  "x /* a */ /* b\nc */ y",
                  {"IDENT@0 x", "COMMENT@2 /* a */", "COMMENT@10 /* b\\nc */", ";@14 \\n",
                   "IDENT@20 y", ";@21 \\n", "EOF@21"}},
        TokenCase{"blockCommentThenLineComment",
                  "x /* a */ // b\n",
                  {"IDENT@0 x", "COMMENT@2 /* a */", "COMMENT@10 // b", ";@14 \\n", "EOF@15"}},
        TokenCase{"lineCommentAtEndOfFile",
                  "x // c",
                  {"IDENT@0 x", "COMMENT@2 // c", ";@6 \\n", "EOF@6"}},
        TokenCase{"blockCommentAtEndOfFile",
                  "x /* c */",
                  {"IDENT@0 x", "COMMENT@2 /* c */", ";@9 \\n", "EOF@9"}},
        TokenCase{"crlf",
                  "x\r\ny // c\r\n",
                  {"IDENT@0 x", ";@2 \\n", "IDENT@3 y", "COMMENT@5 // c\\r", ";@10 \\n",
                   "EOF@11"}},
        TokenCase{"keywordsAndIdentifiers",
                  "chan const default defer else for go goto if import interface map package "
                  "range select struct switch type var case _x \xC3\xA9t\xC3\xA9 a\xD9\xA0",
                  {"chan@0 chan", "const@5 const", "default@11 default", "defer@19 defer",
                   "else@25 else", "for@30 for", "go@34 go", "goto@37 goto", "if@42 if",
                   "import@45 import", "interface@52 interface", "map@62 map",
                   "package@66 package", "range@74 range", "select@80 select",
                   "struct@87 struct", "switch@94 switch", "type@101 type", "var@106 var",
                   "case@110 case", "IDENT@115 _x", "IDENT@118 \xC3\xA9t\xC3\xA9",
                   "IDENT@124 a\xD9\xA0", ";@127 \\n", "EOF@127"}},
        TokenCase{"operators",
                  "+ - * / % & | ^ << >> &^ += -= *= /= %= &= |= ^= <<= >>= &^= && || <- ++ "
                  "-- == < > = ! != <= >= := ... ( [ { , . ; : ~ ) ] }",
                  {"+@0 +",      "-@2 -",      "*@4 *",      "/@6 /",      "%@8 %",
                   "&@10 &",     "|@12 |",     "^@14 ^",     "<<@16 <<",   ">>@19 >>",
                   "&^@22 &^",   "+=@25 +=",   "-=@28 -=",   "*=@31 *=",   "/=@34 /=",
                   "%=@37 %=",   "&=@40 &=",   "|=@43 |=",   "^=@46 ^=",   "<<=@49 <<=",
                   ">>=@53 >>=", "&^=@57 &^=", "&&@61 &&",   "||@64 ||",   "<-@67 <-",
                   "++@70 ++",   "--@73 --",   "==@76 ==",   "<@79 <",     ">@81 >",
                   "=@83 =",     "!@85 !",     "!=@87 !=",   "<=@90 <=",   ">=@93 >=",
                   ":=@96 :=",   "...@99 ...", "(@103 (",    "[@105 [",    "{@107 {",
                   ",@109 ,",    ".@111 .",    ";@113 ;",    ":@115 :",    "~@117 ~",
                   ")@119 )",    "]@121 ]",    "}@123 }",    ";@124 \\n",  "EOF@124"}},
        TokenCase{"twoPeriods", "a..b", {"IDENT@0 a", ".@1 .", ".@2 .", "IDENT@3 b", ";@4 \\n", "EOF@4"}},
        TokenCase{"ellipsisAfterNumber",
                  "1...",
                  {"FLOAT@0 1.", ".@2 .", ".@3 .", "EOF@4"}},
        TokenCase{"numberThenSelector",
                  "x.y .5",
                  {"IDENT@0 x", ".@1 .", "IDENT@2 y", "FLOAT@4 .5", ";@6 \\n", "EOF@6"}},
        TokenCase{"commentStartsAfterSlash",
                  "a/b/=c",
                  {"IDENT@0 a", "/@1 /", "IDENT@2 b", "/=@3 /=", "IDENT@5 c", ";@6 \\n", "EOF@6"}},
        TokenCase{"emptyBlockComment", "/**/x", {"COMMENT@0 /**/", "IDENT@4 x", ";@5 \\n", "EOF@5"}},
        TokenCase{"slashStarSlashDoesNotClose",
                  "/*/ */",
                  {"COMMENT@0 /*/ */", "EOF@6"}},
        TokenCase{"rawStringSpansLines",
                  "`a\nb`\n",
                  {"STRING@0 `a\\nb`", ";@5 \\n", "EOF@6"}},
        TokenCase{"stringEscapes",
                  R"("\a\b\f\n\r\t\v\\\"\x7f\377\u00e9\U0010FFFF" '\'' '\x00')",
                  {R"(STRING@0 "\a\b\f\n\r\t\v\\\"\x7f\377\u00e9\U0010FFFF")",
                   R"(CHAR@45 '\'')", R"(CHAR@50 '\x00')", ";@56 \\n", "EOF@56"}}));

TEST(ScannerTest, EndOfFileRepeats) {
  source::PositionTable table("a.go", 1);
  ErrorList errors(table);
  Scanner scanner("x", table, errors);
  EXPECT_EQ(scanner.next().kind, TokenKind::Identifier);
  EXPECT_EQ(scanner.next().kind, TokenKind::Semicolon);
  for (int i = 0; i < 3; ++i) {
    Token token = scanner.next();
    EXPECT_EQ(token.kind, TokenKind::EndOfFile);
    EXPECT_EQ(token.offset, 1);
  }
}

// ---- numbers ----

struct NumberCase {
  const char* literal;
  TokenKind kind;
};

class NumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberTest, ScansWholeLiteral) {
  Scan scan(GetParam().literal);
  ASSERT_GE(scan.tokens.size(), 2u);
  EXPECT_EQ(scan.tokens[0].kind, GetParam().kind);
  EXPECT_EQ(scan.tokens[0].text, GetParam().literal);
  EXPECT_EQ(scan.tokens[1].kind, TokenKind::Semicolon);
  EXPECT_EQ(scan.errors.render(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Literals, NumberTest,
    testing::Values(NumberCase{"0", TokenKind::Int}, NumberCase{"00", TokenKind::Int},
                    NumberCase{"0777", TokenKind::Int}, NumberCase{"0_7", TokenKind::Int},
                    NumberCase{"1_000_000", TokenKind::Int}, NumberCase{"0x_FF", TokenKind::Int},
                    NumberCase{"0XaBcD", TokenKind::Int}, NumberCase{"0b_1", TokenKind::Int},
                    NumberCase{"0B1_0", TokenKind::Int}, NumberCase{"0o17", TokenKind::Int},
                    NumberCase{"0O_7", TokenKind::Int}, NumberCase{"0x1e1", TokenKind::Int},
                    NumberCase{"1.", TokenKind::Float}, NumberCase{"0.", TokenKind::Float},
                    NumberCase{".5", TokenKind::Float}, NumberCase{"09.5", TokenKind::Float},
                    NumberCase{"08.", TokenKind::Float}, NumberCase{"08e1", TokenKind::Float},
                    NumberCase{"1e5", TokenKind::Float}, NumberCase{"1.e+5", TokenKind::Float},
                    NumberCase{"1E-0_1", TokenKind::Float}, NumberCase{"0x1p-2", TokenKind::Float},
                    NumberCase{"0x1.p1", TokenKind::Float}, NumberCase{"0X.8P+0", TokenKind::Float},
                    NumberCase{"0x_1.5p1_0", TokenKind::Float}, NumberCase{"1i", TokenKind::Imaginary},
                    NumberCase{"08i", TokenKind::Imaginary}, NumberCase{"0b2i", TokenKind::Imaginary},
                    NumberCase{"0x1i", TokenKind::Imaginary}, NumberCase{"0o777i", TokenKind::Imaginary},
                    NumberCase{"1.5e3i", TokenKind::Imaginary},
                    NumberCase{"0x1.5p-2i", TokenKind::Imaginary}));

// ---- lexical messages ----

// Each expected text is the reference parser's verdict for the same bytes
// (its positions carry no file name; here the file is a.go).
struct MessageCase {
  const char* label;
  std::string source;
  std::string rendered;
};

class LexicalMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(LexicalMessageTest, Renders) {
  Scan scan(GetParam().source);
  EXPECT_EQ(scan.errors.render(), GetParam().rendered) << visible(GetParam().source);
}

const std::string kVar = "package p\nvar x = ";

INSTANTIATE_TEST_SUITE_P(
    Encoding, LexicalMessageTest,
    testing::Values(
        MessageCase{"nulInCode", kVar + "\0\n"s, "a.go:2:9: illegal character NUL (and 1 more errors)"},
        MessageCase{"nulInComment", "package p\n// a\0b\n"s, "a.go:2:5: illegal character NUL"},
        MessageCase{"nulInString", kVar + "\"a\0\"\n"s, "a.go:2:11: illegal character NUL"},
        MessageCase{"badByteInCode", kVar + "\xFF\n", "a.go:2:9: illegal UTF-8 encoding (and 1 more errors)"},
        MessageCase{"badByteInComment", "package p\n// \xFF\n", "a.go:2:4: illegal UTF-8 encoding"},
        MessageCase{"badByteInString", kVar + "\"\xFF\"\n", "a.go:2:10: illegal UTF-8 encoding"},
        MessageCase{"surrogateBytes", kVar + "\xED\xA0\x80\n", "a.go:2:9: illegal UTF-8 encoding (and 5 more errors)"},
        MessageCase{"overlong", kVar + "\xC0\x80\n", "a.go:2:9: illegal UTF-8 encoding (and 3 more errors)"},
        MessageCase{"cutAtEnd", kVar + "\xE2\x82", "a.go:2:9: illegal UTF-8 encoding (and 3 more errors)"},
        MessageCase{"utf16LittleEndian", "\xFF\xFEp\0a\0"s, "a.go:1:1: illegal UTF-8 encoding (got UTF-16) (and 1 more errors)"},
        MessageCase{"utf16BigEndian", "\xFE\xFF\0p"s, "a.go:1:1: illegal UTF-8 encoding (got UTF-16) (and 1 more errors)"},
        MessageCase{"loneFF", "\xFF", "a.go:1:1: illegal UTF-8 encoding (and 1 more errors)"},
        MessageCase{"bomAtStartIsSkipped", "\xEF\xBB\xBFpackage p\nvar x = \0\n"s, "a.go:2:9: illegal character NUL (and 1 more errors)"},
        MessageCase{"bomInCode", kVar + "\xEF\xBB\xBF" "1\n", "a.go:2:9: illegal byte order mark"},
        MessageCase{"bomInComment", "package p\n// \xEF\xBB\xBF\n", "a.go:2:4: illegal byte order mark"},
        MessageCase{"bomInString", kVar + "\"\xEF\xBB\xBF\"\n", "a.go:2:10: illegal byte order mark"},
        MessageCase{"secondBom", "\xEF\xBB\xBF\xEF\xBB\xBFpackage p\n", "a.go:1:4: illegal byte order mark"},
        // The character after a block comment is read before the directive in
        // it applies; the illegal character message comes after.
        MessageCase{"replacementCharacterMessage", "package p\n//line z.go:1\n/*line b.go:10*/\xFF\n", "b.go:10: illegal character U+FFFD '\xEF\xBF\xBD' (and 1 more errors)"},
        MessageCase{"nulCharacterMessage", "package p\n//line z.go:1\n/*line b.go:10*/\0\n"s, "b.go:10: illegal character U+0000 (and 1 more errors)"},
        MessageCase{"errorBeforeBlockDirectiveApplies", "package p\n/*line x.go:10:5*/\0\n"s, "a.go:2:19: illegal character NUL (and 1 more errors)"}));

INSTANTIATE_TEST_SUITE_P(
    Characters, LexicalMessageTest,
    testing::Values(
        MessageCase{"hash", kVar + "1 # 2\n", "a.go:2:11: illegal character U+0023 '#'"},
        MessageCase{"dollar", kVar + "$\n", "a.go:2:9: illegal character U+0024 '$'"},
        MessageCase{"question", kVar + "?\n", "a.go:2:9: illegal character U+003F '?'"},
        MessageCase{"backslash", kVar + "\\\n", "a.go:2:9: illegal character U+005C '\\'"},
        MessageCase{"control", kVar + "\x01\n", "a.go:2:9: illegal character U+0001"},
        MessageCase{"delete", kVar + "\x7F\n", "a.go:2:9: illegal character U+007F"},
        MessageCase{"noBreakSpace", kVar + "\xC2\xA0 1\n", "a.go:2:9: illegal character U+00A0"},
        MessageCase{"zeroWidthSpace", kVar + "\xE2\x80\x8B" "1\n", "a.go:2:9: illegal character U+200B"},
        MessageCase{"leadingArabicDigit", kVar + "\xD9\xA0\n", "a.go:2:9: illegal character U+0660 '\xD9\xA0'"},
        MessageCase{"emoji", kVar + "\xF0\x9F\x98\x80\n", "a.go:2:9: illegal character U+1F600 '\xF0\x9F\x98\x80'"},
        MessageCase{"lastCodePoint", kVar + "\xF4\x8F\xBF\xBF\n", "a.go:2:9: illegal character U+10FFFF"},
        MessageCase{"validReplacementCharacter", kVar + "\xEF\xBF\xBD\n", "a.go:2:9: illegal character U+FFFD '\xEF\xBF\xBD'"},
        // Unicode 16.0 and 15.1 letters are no letters yet.
        MessageCase{"unicode16Letter", "package p\nvar \xE1\xB2\x89 = 1\n", "a.go:2:5: illegal character U+1C89"},
        MessageCase{"unicode15_1Ideograph", "package p\nvar \xF0\xAE\xAF\xB0 = 1\n", "a.go:2:5: illegal character U+2EBF0"},
        MessageCase{"unicode15Letter", "package p\nvar \xF0\xB1\x8D\x90 = 1\n", ""},
        MessageCase{"unicode15Digit", "package p\nvar a\xF0\x91\xBD\x90 = 1\n", ""},
        MessageCase{"leftCurlyQuote", kVar + "\xE2\x80\x9C\n", "a.go:2:9: curly quotation mark '\xE2\x80\x9C' (use neutral '\"')"},
        MessageCase{"rightCurlyQuote", kVar + "1\xE2\x80\x9D\n", "a.go:2:10: curly quotation mark '\xE2\x80\x9D' (use neutral '\"')"},
        MessageCase{"curlyPair", kVar + "\xE2\x80\x9C" "ab\xE2\x80\x9D\n", "a.go:2:9: curly quotation mark '\xE2\x80\x9C' (use neutral '\"') (and 1 more errors)"},
        MessageCase{"singleCurlyQuotes", kVar + "\xE2\x80\x98" "a\xE2\x80\x99\n", "a.go:2:9: illegal character U+2018 '\xE2\x80\x98' (and 1 more errors)"},
        MessageCase{"commentNotTerminated", "package p\n/* abc\n", "a.go:2:1: comment not terminated"}));

INSTANTIATE_TEST_SUITE_P(
    Numbers, LexicalMessageTest,
    testing::Values(
        MessageCase{"hexNoDigits", kVar + "0x\n", "a.go:2:11: hexadecimal literal has no digits"},
        MessageCase{"binaryNoDigits", kVar + "0B\n", "a.go:2:11: binary literal has no digits"},
        MessageCase{"octalNoDigits", kVar + "0o\n", "a.go:2:11: octal literal has no digits"},
        MessageCase{"hexNoDigitsBeforeLetter", kVar + "0xg\n", "a.go:2:11: hexadecimal literal has no digits"},
        MessageCase{"legacyOctalDigit", kVar + "08\n", "a.go:2:10: invalid digit '8' in octal literal"},
        MessageCase{"legacyOctalDigitAfterUnderscore", kVar + "0_9\n", "a.go:2:11: invalid digit '9' in octal literal"},
        MessageCase{"binaryDigit", kVar + "0b12\n", "a.go:2:12: invalid digit '2' in binary literal"},
        MessageCase{"octalDigit", kVar + "0o8\n", "a.go:2:11: invalid digit '8' in octal literal"},
        MessageCase{"binaryRadixPoint", kVar + "0b1.0\n", "a.go:2:12: invalid radix point in binary literal"},
        MessageCase{"octalRadixPoint", kVar + "0o1.0\n", "a.go:2:12: invalid radix point in octal literal"},
        MessageCase{"radixPointAndExponent", kVar + "0b1.1e1\n", "a.go:2:12: invalid radix point in binary literal (and 1 more errors)"},
        MessageCase{"exponentNeedsDecimal", kVar + "0o1e1\n", "a.go:2:12: 'e' exponent requires decimal mantissa"},
        MessageCase{"pExponentNeedsHex", kVar + "0b1p1\n", "a.go:2:12: 'p' exponent requires hexadecimal mantissa"},
        MessageCase{"upperPExponent", kVar + "1P1\n", "a.go:2:10: 'P' exponent requires hexadecimal mantissa"},
        MessageCase{"exponentNoDigits", kVar + "1e\n", "a.go:2:11: exponent has no digits"},
        MessageCase{"signedExponentNoDigits", kVar + "1E-\n", "a.go:2:12: exponent has no digits"},
        MessageCase{"hexExponentNoDigits", kVar + "0x1p\n", "a.go:2:13: exponent has no digits"},
        MessageCase{"hexMantissaNeedsP", kVar + "0x1.0\n", "a.go:2:14: hexadecimal mantissa requires a 'p' exponent"},
        MessageCase{"hexPointOnly", kVar + "0x.\n", "a.go:2:12: hexadecimal literal has no digits (and 1 more errors)"},
        MessageCase{"hexPointExponent", kVar + "0x.p1\n", "a.go:2:12: hexadecimal literal has no digits"},
        MessageCase{"trailingUnderscore", kVar + "1_\n", "a.go:2:10: '_' must separate successive digits"},
        MessageCase{"doubleUnderscore", kVar + "1__2\n", "a.go:2:11: '_' must separate successive digits"},
        MessageCase{"underscoreBeforeMarker", kVar + "0_x1\n", "a.go:2:10: '_' must separate successive digits"},
        MessageCase{"underscoreAfterPoint", kVar + "1._5\n", "a.go:2:11: '_' must separate successive digits"},
        MessageCase{"underscoreBeforePoint", kVar + "1_.5\n", "a.go:2:10: '_' must separate successive digits"},
        MessageCase{"underscoreInExponent", kVar + "1e_5\n", "a.go:2:11: '_' must separate successive digits"},
        MessageCase{"underscoreAfterSign", kVar + "1e+_5\n", "a.go:2:12: '_' must separate successive digits"},
        MessageCase{"underscoreAfterP", kVar + "0x1p_1\n", "a.go:2:13: '_' must separate successive digits"},
        MessageCase{"prefixUnderscoreOnly", kVar + "0x_\n", "a.go:2:11: '_' must separate successive digits (and 1 more errors)"},
        MessageCase{"digitAndUnderscore", kVar + "0b12_\n", "a.go:2:12: invalid digit '2' in binary literal (and 1 more errors)"},
        MessageCase{"twoPeriodsAfterNumber", kVar + "1..2\n", ""}));

INSTANTIATE_TEST_SUITE_P(
    Literals, LexicalMessageTest,
    testing::Values(
        MessageCase{"stringNotTerminated", kVar + "\"abc\n", "a.go:2:9: string literal not terminated"},
        MessageCase{"stringAtEndOfFile", kVar + "\"abc", "a.go:2:9: string literal not terminated"},
        MessageCase{"unknownEscape", kVar + "\"\\q\"\n", "a.go:2:11: unknown escape sequence"},
        MessageCase{"digitEscape", kVar + "\"\\8\"\n", "a.go:2:11: unknown escape sequence"},
        MessageCase{"singleQuoteInString", kVar + "\"\\'\"\n", "a.go:2:11: unknown escape sequence"},
        MessageCase{"doubleQuoteInRune", kVar + "'\\\"'\n", "a.go:2:11: unknown escape sequence"},
        MessageCase{"shortHexEscape", kVar + "\"\\x1\"\n", "a.go:2:13: illegal character U+0022 '\"' in escape sequence"},
        MessageCase{"badHexDigit", kVar + "\"\\xg0\"\n", "a.go:2:12: illegal character U+0067 'g' in escape sequence"},
        MessageCase{"shortOctalEscape", kVar + "\"\\37\"\n", "a.go:2:13: illegal character U+0022 '\"' in escape sequence"},
        MessageCase{"shortUnicodeEscape", kVar + "\"\\u0041\\u00\"\n", "a.go:2:20: illegal character U+0022 '\"' in escape sequence"},
        MessageCase{"nonAsciiInEscape", kVar + "\"\\x\xC3\xA9\"\n", "a.go:2:12: illegal character U+00E9 '\xC3\xA9' in escape sequence"},
        MessageCase{"badByteInEscape", kVar + "\"\\x\xFF\"\n", "a.go:2:12: illegal UTF-8 encoding (and 1 more errors)"},
        MessageCase{"lineFeedInEscape", kVar + "\"\\x1\n\"\n", "a.go:2:9: string literal not terminated (and 2 more errors)"},
        MessageCase{"octalTooLarge", kVar + "\"\\400\"\n", "a.go:2:11: escape sequence is invalid Unicode code point"},
        MessageCase{"surrogateEscape", kVar + "\"\\uD800\"\n", "a.go:2:11: escape sequence is invalid Unicode code point"},
        MessageCase{"lastSurrogateEscape", kVar + "\"\\uDFFF\"\n", "a.go:2:11: escape sequence is invalid Unicode code point"},
        MessageCase{"beyondUnicode", kVar + "\"\\U00110000\"\n", "a.go:2:11: escape sequence is invalid Unicode code point"},
        MessageCase{"largestEscapes", kVar + "\"\\377\\uE000\\U0010FFFF\"\n", ""},
        MessageCase{"escapeAtLineEnd", kVar + "\"\\\n", "a.go:2:9: string literal not terminated (and 1 more errors)"},
        MessageCase{"escapeAtEndOfFile", kVar + "\"\\", "a.go:2:9: string literal not terminated (and 1 more errors)"},
        MessageCase{"emptyRune", kVar + "''\n", "a.go:2:9: illegal rune literal"},
        MessageCase{"twoCharacterRune", kVar + "'ab'\n", "a.go:2:9: illegal rune literal"},
        MessageCase{"runeNotTerminated", kVar + "'a\n", "a.go:2:9: rune literal not terminated"},
        MessageCase{"loneQuote", kVar + "'\n", "a.go:2:9: rune literal not terminated"},
        MessageCase{"escapedQuoteOnly", kVar + "'\\'\n", "a.go:2:9: rune literal not terminated"},
        MessageCase{"runeEscapeAtLineEnd", kVar + "'\\\n", "a.go:2:11: unknown escape sequence"},
        MessageCase{"runeEscapeAtEndOfFile", kVar + "'\\", "a.go:2:11: escape sequence not terminated"},
        MessageCase{"runeHexEscapeAtEndOfFile", kVar + "'\\x", "a.go:2:12: escape sequence not terminated"},
        MessageCase{"runeAtEndOfFile", kVar + "'", "a.go:2:9: rune literal not terminated"},
        MessageCase{"runeWithBadEscapeAndMore", kVar + "'\\qb'\n", "a.go:2:11: unknown escape sequence"},
        MessageCase{"runeShortHex", kVar + "'\\x0'\n", "a.go:2:13: illegal character U+0027 ''' in escape sequence"},
        MessageCase{"runeBadByte", kVar + "'\xFF'\n", "a.go:2:10: illegal UTF-8 encoding"},
        MessageCase{"runeEscapedBadByte", kVar + "'\\\xFF'\n", "a.go:2:11: illegal UTF-8 encoding (and 1 more errors)"},
        MessageCase{"runeValid", kVar + "'\\U0001F600' + '\xC3\xA9' + '\t'\n", ""},
        MessageCase{"rawNotTerminated", kVar + "`ab\ncd", "a.go:2:9: raw string literal not terminated"},
        MessageCase{"rawWithCarriageReturn", kVar + "`a\rb`\n", ""}));

// ---- comments ----

struct CommentCase {
  const char* label;
  std::string comment;
  std::string stripped;
};

class CommentEndTest : public testing::TestWithParam<CommentCase> {};

TEST_P(CommentEndTest, DropsCarriageReturns) {
  Scan scan(GetParam().comment);
  ASSERT_EQ(scan.tokens[0].kind, TokenKind::Comment);
  EXPECT_EQ(scan.tokens[0].text, GetParam().comment.substr(0, scan.tokens[0].text.size()));
  EXPECT_EQ(scan.tokens[0].commentEnd, static_cast<Offset>(GetParam().stripped.size()));
  EXPECT_EQ(strippedComment(scan.tokens[0].text), GetParam().stripped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommentEndTest,
    testing::Values(CommentCase{"plainLine", "// a b", "// a b"},
                    CommentCase{"lineEndsWithCr", "// a\r\nx", "// a"},
                    CommentCase{"lineInnerCrs", "//\ra\r\r\n", "//a"},
                    CommentCase{"blockCrlf", "/*\r\na\r\nb\r\n*/", "/*\na\nb\n*/"},
                    // A CR between '*' and '/' stays, else the text would close early.
                    CommentCase{"blockStarCrSlash", "/* a *\r/ b */", "/* a *\r/ b */"},
                    CommentCase{"blockStarCrsSlash", "/* a *\r\r\r/ b */", "/* a *\r/ b */"},
                    // After the opening "/*" alone, two bytes are kept: that CR goes.
                    CommentCase{"openingStarCrSlash", "/*\r/ */", "/*/ */"},
                    CommentCase{"crBeforeClosing", "/* a \r*/", "/* a */"},
                    // Past the first sixteen bytes, where runs are passed in bulk.
                    CommentCase{"lineLateCr", "// a comment of some\r words\n", "// a comment of some words"},
                    CommentCase{"blockLateCr", "/* a comment of some\r words */", "/* a comment of some words */"}));

TEST(CommentTextTest, UsesCommentBounds) {
  std::string source = "x /* a\r\nb */ y";
  Comment comment{2, 2 + 9, 12};
  EXPECT_EQ(commentText(source, comment), "/* a\nb */");
}

// ---- line starts ----

TEST(ScannerLineStartsTest, RecordsEveryLineFeed) {
  Scan scan("a /* b\nc */ `d\ne` // f\n\"g\"\n");
  EXPECT_EQ(scan.table.lineStarts(), (std::vector<Offset>{0, 7, 15, 23}));
}

TEST(ScannerLineStartsTest, FinalLineFeedOpensNoLine) {
  Scan scan("package p\n");
  EXPECT_EQ(scan.table.lineStarts(), (std::vector<Offset>{0}));
}

// The scanner reads a file that begins as UTF-16 no further than its first
// character, so none of its lines begins.
TEST(ScannerLineStartsTest, Utf16FileOpensNoLine) {
  Scan scan("\xFF\xFEp\0\n\0a\0"s);
  EXPECT_EQ(scan.table.lineStarts(), (std::vector<Offset>{0}));
}

// ---- robustness ----

std::string sampleFile() {
  return "\xEF\xBB\xBFpackage p // c\r\n"
         "/*line a.go:3:4*/ import \"fmt\"\n"
         "//line b.go:10\n"
         "var x = []any{0x1.8p3i, 1_0, 'a', '\\u00e9', `r\naw`, \"s\\x41\\n\", 08, .5e-1}\n"
         "/* block\n comment */ func f() { x++; return }\n"
         "var \xC3\xA9 = \"\\U0001F600\" // \xF0\x9F\x98\x80\n";
}

// Every prefix of a file cuts some token, comment or directive short; the
// scanner must end on each with EndOfFile at the file size.
TEST(ScannerRobustnessTest, EveryPrefixEnds) {
  std::string file = sampleFile();
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    Scan scan(file.substr(0, cut));
    ASSERT_EQ(scan.tokens.back().kind, TokenKind::EndOfFile);
    EXPECT_EQ(scan.tokens.back().offset, static_cast<Offset>(cut));
    EXPECT_LE(scan.tokens.size(), cut + 2);
  }
}

TEST(ScannerRobustnessTest, AllNulFile) {
  Scan scan(std::string(1000, '\0'));
  EXPECT_EQ(scan.errors.size(), 2000u);
  EXPECT_EQ(scan.errors.render(), "a.go:1:1: illegal character NUL (and 1999 more errors)");
}

TEST(ScannerRobustnessTest, EveryByteValueAlone) {
  for (int byte = 0; byte < 256; ++byte) {
    Scan scan(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(scan.tokens.back().kind, TokenKind::EndOfFile) << byte;
  }
}

TEST(ScannerRobustnessTest, VeryLongLines) {
  const std::size_t length = 1 << 22;
  Scan comment("// " + std::string(length, 'x'));
  EXPECT_EQ(comment.tokens[0].text.size(), length + 3);
  Scan identifier(std::string(length, 'a'));
  EXPECT_EQ(identifier.tokens[0].text.size(), length);
  Scan string("\"" + std::string(length, 'a') + "\"");
  EXPECT_EQ(string.tokens[0].kind, TokenKind::String);
  Scan blank(std::string(length, ' ') + "x");
  EXPECT_EQ(blank.tokens[0].offset, static_cast<Offset>(length));
  EXPECT_EQ(blank.errors.render(), "");
}

// ---- Unicode classes ----

TEST(UnicodeClassesTest, LettersDigitsPrintable) {
  EXPECT_TRUE(isUnicodeLetter('z'));
  EXPECT_FALSE(isUnicodeLetter('_'));
  EXPECT_TRUE(isUnicodeLetter(0x00AA));  // ordinal indicator, Lo
  EXPECT_FALSE(isUnicodeLetter(0x00D7));  // multiplication sign
  EXPECT_TRUE(isUnicodeLetter(0x4E00));   // inside a range given by its ends
  EXPECT_TRUE(isUnicodeLetter(0x9FFF));
  EXPECT_TRUE(isUnicodeLetter(0x31350));  // new in 15.0
  EXPECT_FALSE(isUnicodeLetter(0x2EBF0));  // new in 15.1
  EXPECT_FALSE(isUnicodeLetter(0x0660));
  EXPECT_TRUE(isUnicodeDigit(0x0660));
  EXPECT_TRUE(isUnicodeDigit(0x1FBF9));
  EXPECT_FALSE(isUnicodeDigit(0x00B2));  // superscript two is No
  EXPECT_TRUE(isPrintable(' '));
  EXPECT_FALSE(isPrintable(0x00A0));
  EXPECT_TRUE(isPrintable(0x0301));  // combining mark
  EXPECT_FALSE(isPrintable(0x10FFFF));
}

TEST(UnicodeClassesTest, DescribesCodePoints) {
  EXPECT_EQ(describeCodePoint(0), "U+0000");
  EXPECT_EQ(describeCodePoint('A'), "U+0041 'A'");
  EXPECT_EQ(describeCodePoint(0x1F600), "U+1F600 '\xF0\x9F\x98\x80'");
  EXPECT_EQ(describeCodePoint(0x10FFFF), "U+10FFFF");
}

}  // namespace
}  // namespace declsift::syntax
