#!/usr/bin/env python3
"""Fails on temporaries that GCC 12 destroys twice: those built in a statement that co_awaits.

GCC 12 runs the destructors of aggregate-initialised temporaries (a lambda's closure, a braced
`Type{...}` or `{...}` argument, an awaitable built as `Hop{...}`) twice when the full expression
they belong to holds a co_await, anywhere in that expression. See docs/coroutines.md.

For every `co_await` the scanner takes the whole full expression around it (the statement, or the
condition of an if/while/switch/for), following it over any number of lines, and reports in it:
  - a lambda,
  - a `std::function<...>(...)` or `std::function<...>{...}` temporary,
  - a braced initialiser that makes a temporary (`Type{...}`, `f({...})`).
Bind each to a named local in a statement before the co_await.

    check_coawait.py [PATH...]          report offenders under the paths (default: src); exit 1 if any
    check_coawait.py --expect-marked DIR
        self-test: the offending lines in DIR must be exactly the lines marked `// expect: coawait`
"""
import pathlib
import re
import sys

SUFFIXES = {'.cpp', '.cc', '.cxx', '.h', '.hpp'}
CONTROL = {'if', 'while', 'for', 'switch', 'catch'}
EXPR_KEYWORDS = {'return', 'co_await', 'co_return', 'co_yield', 'throw', 'case', 'else', 'do', 'sizeof'}
BLOCK_BEFORE_BRACE = {'else', 'do', 'try', 'const', 'mutable', 'noexcept', 'override', 'final', 'constexpr'}
LAMBDA_AFTER_BRACKET = {'(', '{', 'mutable', '->', '<', 'noexcept', 'constexpr', 'consteval', 'requires'}
MARK = re.compile(r'//\s*expect:\s*coawait')

TOKEN = re.compile(r'''
    (?P<raw>R"(?P<delim>[^(\s]{0,16})\((?:.|\n)*?\)(?P=delim)")
  | (?P<str>"(?:\\.|[^"\\\n])*")
  | (?P<chr>'(?:\\.|[^'\\\n])+')
  | (?P<line>//[^\n]*)
  | (?P<block>/\*(?:.|\n)*?\*/)
  | (?P<pp>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<op>->|::|&&|\|\||<<=|>>=|[-+*/%&|^!=<>]=|\+\+|--|\S)
''', re.VERBOSE | re.MULTILINE)


def tokenize(text):
    """(kind, text, line) for every token; comments, literals and preprocessor lines reduced to one token."""
    out = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup if m.lastgroup != 'delim' else 'raw'
        if kind in ('line', 'block', 'pp'):
            continue
        line = text.count('\n', 0, m.start()) + 1
        out.append((kind, m.group(0), line))
    return out


class Source:
    def __init__(self, text):
        self.toks = tokenize(text)
        self.match, self.parent = {}, {}
        stack = []
        for i, (kind, t, _) in enumerate(self.toks):
            self.parent[i] = stack[-1] if stack else None
            if kind != 'op':
                continue
            if t in '([{':
                stack.append(i)
            elif t in ')]}' and stack:
                j = stack.pop()
                self.match[i], self.match[j] = j, i
                self.parent[i] = self.parent[j]

    def text(self, i):
        return self.toks[i][1] if 0 <= i < len(self.toks) else ''

    def is_ident(self, i):
        return 0 <= i < len(self.toks) and self.toks[i][0] == 'id'

    def is_control_paren(self, i):
        return self.text(i) == '(' and self.text(i - 1) in CONTROL

    def is_block_brace(self, i):
        """True for a `{` that opens a body (function, lambda, compound statement), not an initialiser."""
        prev = self.text(i - 1)
        if i == 0 or prev in (')', ']', ';', '{', '}', ':') or prev in BLOCK_BEFORE_BRACE:
            return True
        if self.is_ident(i - 1) and self.text(i - 2) in ('struct', 'class', 'union', 'enum', 'namespace'):
            return True
        if prev == 'namespace':
            return True
        # A trailing return type: `-> QCoro::Task<> {`.
        j = i - 1
        while j >= 0 and (self.is_ident(j) or self.text(j) in ('::', '<', '>', '>>', ',', '*', '&')):
            j -= 1
        return self.text(j) == '->' and j < i - 1

    def is_lambda(self, i):
        if self.text(i) != '[' or self.text(i + 1) == '[' or self.text(i - 1) == '[' or i not in self.match:
            return False
        prev = self.toks[i - 1] if i > 0 else None
        if prev and (prev[0] in ('num', 'str', 'raw', 'chr') or prev[1] in (')', ']', '>')):
            return False
        if prev and prev[0] == 'id' and prev[1] not in EXPR_KEYWORDS:
            return False
        return self.text(self.match[i] + 1) in LAMBDA_AFTER_BRACKET

    def full_expression(self, i):
        """Token range [start, end) of the full expression holding token i."""
        ctx = self.parent[i]
        while ctx is not None:
            t = self.text(ctx)
            if t == '(' and self.is_control_paren(ctx):
                return ctx + 1, self.match.get(ctx, len(self.toks))
            if t == '{' and self.is_block_brace(ctx):
                break
            ctx = self.parent[ctx]
        lo = ctx + 1 if ctx is not None else 0
        hi = self.match.get(ctx, len(self.toks)) if ctx is not None else len(self.toks)
        start = i
        k = i - 1
        while k >= lo:
            t = self.text(k)
            if t == ';' or t in ('else', 'do'):
                break
            if t in (')', ']', '}') and k in self.match:
                opener = self.match[k]
                if (t == '}' and self.is_block_brace(opener)) or (t == ')' and self.is_control_paren(opener)):
                    break
                k = opener
            start = k
            k -= 1
        end = i
        while end < hi:
            t = self.text(end)
            if t == ';':
                break
            if t == '{' and self.is_block_brace(end):
                break
            if t in '([{' and end in self.match:
                end = self.match[end]
            end += 1
        return start, end

    def offences(self, start, end):
        found = []
        k = start
        while k < end:
            t = self.text(k)
            if self.is_lambda(k):
                found.append((self.toks[k][2], 'a lambda'))
                body = self.match[k] + 1
                while body < end and self.text(body) != '{':  # skip to the body and past it
                    body = self.match.get(body, body) + 1
                k = self.match.get(body, body) + 1
                continue
            if t == 'function' and self.text(k - 1) == '::' and self.text(k - 2) == 'std' and self.text(k + 1) == '<':
                depth, j = 0, k + 1
                while j < end:
                    depth += {'<': 1, '>': -1, '>>': -2}.get(self.text(j), 0)
                    if self.text(j) in '([' and j in self.match:
                        j = self.match[j]
                    j += 1
                    if depth <= 0:
                        break
                if self.text(j) in ('(', '{'):
                    found.append((self.toks[k][2], 'a std::function temporary'))
            if t == '{' and not self.is_block_brace(k):
                declared = self.is_ident(k - 1) and (
                    (self.is_ident(k - 2) and self.text(k - 2) not in EXPR_KEYWORDS) or self.text(k - 2) == '>')
                if not declared:
                    found.append((self.toks[k][2], 'a braced temporary'))
            k += 1
        return found


def scan(path):
    src = Source(path.read_text(errors='replace'))
    hits, seen = [], set()
    for i, (kind, t, line) in enumerate(src.toks):
        if kind == 'id' and t == 'co_await' and src.text(i - 1) != 'operator':
            span = src.full_expression(i)
            if span in seen:
                continue
            seen.add(span)
            for at, what in src.offences(*span):
                hits.append((at, line, what))
    return sorted(set(hits))


def files(paths, every_file=False):
    for root in paths:
        p = pathlib.Path(root)
        if p.is_file():
            yield p
        else:
            yield from (f for f in sorted(p.rglob('*')) if f.is_file() and (every_file or f.suffix in SUFFIXES))


def main(argv):
    if argv[:1] == ['--expect-marked']:
        ok, checked = True, 0
        for f in files(argv[1:], every_file=True):
            lines = f.read_text(errors='replace').splitlines()
            marked = {n + 1 for n, text in enumerate(lines) if MARK.search(text)}
            got = {at for at, _, _ in scan(f)}
            checked += len(marked)
            for n in sorted(marked - got):
                print(f'{f}:{n}: marked, but not reported'); ok = False
            for n in sorted(got - marked):
                print(f'{f}:{n}: reported, but not marked'); ok = False
        if checked == 0:
            print('no marked lines found'); ok = False
        print('self-test passed' if ok else 'self-test FAILED')
        return 0 if ok else 1
    found = 0
    for f in files(argv or ['src']):
        for at, line, what in scan(f):
            print(f'{f}:{at}: {what} in a statement that co_awaits (line {line}); '
                  'GCC 12 destroys it twice: bind it to a named local first (docs/coroutines.md)')
            found += 1
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
