#!/usr/bin/env python3
"""Fails on the forms of src/ that the design keeps in one place.

    thread        a std::thread or std::jthread outside the background module and the player
    colour        a colour literal (QColor(…) of numbers or a name, Qt::white, "#rrggbb", "rgba(…)" in a
                  string) outside the palette (app/Styling) and the application style (kit/views/Style)
    style-sheet   an inline setStyleSheet(…) outside the application style
    path-url      a path-typed member or variable named URL (fooURL, fooUrl_): a path is a path

Comments are not read. A file may keep at most as many forms of a rule as scripts/style_baseline.txt grants
it (the forms that predate the rule, each to be mended); a file not listed there keeps none.

    check_style.py [ROOT] [--rules a,b]   check ROOT/src (default: the repository) for the given rules
                                          (default: every rule but those still pending, see PENDING)
"""
import argparse
import fnmatch
import pathlib
import re
import sys

SUFFIXES = {'.cpp', '.cc', '.cxx', '.h', '.hpp'}

# Where each rule does not apply: patterns of paths under src/.
ALLOWED = {
    # The background module (its pool, the serial executor's worker) and the player's session threads.
    'thread': ['platform/Background*', 'platform/SerialExecutor.*', 'platform/WorkerPool.*', 'platform/media/Player*'],
    # The palette's values and the application style that turns them into Qt's palette and style sheet.
    'colour': ['app/Styling.*', 'kit/views/Style.*'],
    'style-sheet': ['kit/views/Style.*'],
    'path-url': [],
}

# Rules the tree does not pass yet; a default run leaves them out. Empty this once the tree is clean.
PENDING = set()

# Qt::transparent is no colour (it clears), so it is not among them.
_NAMED = ('white|black|red|darkRed|green|darkGreen|blue|darkBlue|cyan|darkCyan|magenta|darkMagenta|yellow|'
          'darkYellow|gray|darkGray|lightGray')
_LITERAL_ARG = r'\s*(?:[0-9.]|"|\'|QStringLiteral|QLatin1String|u"|Qt::)'
PATTERNS = {
    'thread': [re.compile(r'\bstd::j?thread\b(?!\s*::)')],
    'colour': [
        re.compile(r'\bQColor\s*[({]' + _LITERAL_ARG),                    # QColor(255, 0, 0), QColor{"#fff"}
        re.compile(r'\bQColor\s+[A-Za-z_]\w*\s*[({]' + _LITERAL_ARG),     # QColor c(18, 18, 18)
        re.compile(r'\bQColor::from(?:Rgb|Hsv|Hsl|Cmyk|String)\w*\s*\(' + _LITERAL_ARG),
        re.compile(r'\bqRgba?\s*\('),
        re.compile(r'\bQt::(?:' + _NAMED + r')\b'),
        re.compile(r'"[^"\n]*#[0-9a-fA-F]{3,8}\b[^"\n]*"'),              # "#1bb3cb" in a string
        re.compile(r'"[^"\n]*\b(?:rgba?|hsla?)\s*\([^"\n]*"'),          # "rgba(255,255,255,0.1)"
    ],
    'style-sheet': [re.compile(r'\bsetStyleSheet\s*\(')],
    'path-url': [re.compile(r'\bpath\s*>*\s*&?\s+(\w*(?:URL|Url)s?_?)\s*(?:;|=|\{)')],
}
MESSAGES = {
    'thread': 'a thread outside the background module and the player: use platform/Background.h',
    'colour': 'a colour literal: take the colour from the palette (app/Styling.h) or the application style',
    'style-sheet': 'an inline style sheet: style through the palette and the application style (kit/views/Style.h)',
    'path-url': 'a path named URL: name it after what it is (…Path, …File, …Folder)',
}


def strip_comments(text):
    """The text with comments blanked (newlines kept, so line numbers hold); strings are kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '/' and text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
            out.append(' ' * (end - i))
            i = end
        elif c == '/' and text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(''.join('\n' if ch == '\n' else ' ' for ch in text[i:end]))
            i = end
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def findings(relative, text, rules):
    """[(rule, line number, line text)] for one file whose path under src/ is `relative`."""
    code = strip_comments(text)
    lines = code.split('\n')
    found = []
    for rule in rules:
        if any(fnmatch.fnmatch(relative, pattern) for pattern in ALLOWED[rule]):
            continue
        for number, line in enumerate(lines, 1):
            if any(pattern.search(line) for pattern in PATTERNS[rule]):
                found.append((rule, number, line.strip()))
    return found


def read_baseline(path):
    """{(rule, path under src/): count}."""
    baseline = {}
    if not path.exists():
        return baseline
    for line in path.read_text(encoding='utf-8').splitlines():
        words = line.split('#', 1)[0].split()
        if words:
            rule, relative, count = words
            baseline[(rule, relative)] = int(count)
    return baseline


def check(root, rules=None, baseline=None):
    root = pathlib.Path(root)
    rules = sorted(set(PATTERNS) - PENDING) if rules is None else rules
    if baseline is None:
        baseline = read_baseline(root / 'scripts' / 'style_baseline.txt')
    src = root / 'src'
    problems = []
    for path in sorted(p for p in src.rglob('*') if p.suffix in SUFFIXES and p.is_file()):
        relative = path.relative_to(src).as_posix()
        found = findings(relative, path.read_text(encoding='utf-8', errors='replace'), rules)
        for rule in rules:
            mine = [f for f in found if f[0] == rule]
            granted = baseline.get((rule, relative), 0)
            if len(mine) <= granted:
                continue
            for _, number, line in mine:
                problems.append(f'src/{relative}:{number}: {MESSAGES[rule]}: {line}')
            if granted:
                problems.append(f'src/{relative}: {len(mine)} forms of {rule}, scripts/style_baseline.txt '
                                f'grants {granted}')
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n', 1)[0])
    parser.add_argument('root', nargs='?', default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument('--rules', help='comma-separated: ' + ', '.join(PATTERNS))
    args = parser.parse_args(argv[1:])
    rules = None
    if args.rules:
        rules = args.rules.split(',')
        unknown = set(rules) - set(PATTERNS)
        if unknown:
            print(f'unknown rules: {", ".join(sorted(unknown))}', file=sys.stderr)
            return 2
    problems = check(args.root, rules)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
