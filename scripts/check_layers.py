#!/usr/bin/env python3
"""Fails on an #include that goes against the layers of cmake/layers.txt.

Linking alone misses a header-only include of a higher layer, so every `#include "folder/..."` under
src/ is checked: the included file's layer must be the including file's own or one it reaches along
the arrows. A file under src/ that belongs to no layer is refused as well, and so are an include that
climbs out of its folder ("../") and a project header included in angle brackets (`<store/…>`), which
would hide it from this check.

    check_layers.py [ROOT]    check ROOT/src against ROOT/cmake/layers.txt (default: the repository)
"""
import pathlib
import re
import sys

SUFFIXES = {'.cpp', '.cc', '.cxx', '.h', '.hpp'}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)
ANY_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^">]+)[">]', re.MULTILINE)


class LayerError(Exception):
    pass


def read_layers(path):
    """[(name, folder, [uses])] in file order; a layer uses only layers listed above it."""
    layers = []
    seen = set()
    for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
        words = line.split('#', 1)[0].split()
        if not words:
            continue
        if len(words) < 2:
            raise LayerError(f'{path}:{number}: a layer needs a name and a folder')
        name, folder, uses = words[0], words[1], words[2:]
        if name in seen:
            raise LayerError(f'{path}:{number}: layer {name} is listed twice')
        for used in uses:
            if used not in seen:
                raise LayerError(f'{path}:{number}: {name} uses {used}, which is not listed above it')
        seen.add(name)
        layers.append((name, folder, uses))
    return layers


def reach(layers):
    """Every layer with the set of layers it may include: itself and all it uses, directly or not."""
    reachable = {}
    for name, _, uses in layers:
        reachable[name] = {name}.union(*(reachable[u] for u in uses))
    return reachable


def layer_of(relative, layers):
    """The layer of a path relative to src/, or None: a line naming the file, else the line of the longest
    folder holding it, where a "*/<folder>" line stands for the path's deepest folder of that name and
    yields to a line naming that same folder."""
    folders = relative.split('/')[:-1]
    best, best_score = None, -1
    for name, folder, _ in layers:
        score = -1
        if folder == relative:
            score = 2000
        elif folder.startswith('*/'):
            if folder[2:] in folders:
                deepest = len(folders) - 1 - folders[::-1].index(folder[2:])
                score = len('/'.join(folders[:deepest + 1]))
        elif relative.startswith(folder + '/'):
            score = len(folder) + 1
        if score > best_score:
            best, best_score = name, score
    return best


def check(root):
    root = pathlib.Path(root)
    layers = read_layers(root / 'cmake' / 'layers.txt')
    reachable = reach(layers)
    src = root / 'src'
    problems = []
    for path in sorted(p for p in src.rglob('*') if p.suffix in SUFFIXES and p.is_file()):
        relative = path.relative_to(src).as_posix()
        own = layer_of(relative, layers)
        if own is None:
            problems.append(f'src/{relative}: belongs to no layer; give its folder a line in cmake/layers.txt')
            continue
        text = path.read_text(encoding='utf-8', errors='replace')
        for match in ANY_INCLUDE.finditer(text):
            bracket, included = match.groups()
            line = text.count('\n', 0, match.start()) + 1
            if '../' in included or included.startswith('..'):
                problems.append(f'src/{relative}:{line}: "{included}" climbs out of its folder; include it '
                                'by its path under src/')
            elif bracket == '<' and '/' in included and (src / included.split('/', 1)[0]).is_dir():
                problems.append(f'src/{relative}:{line}: <{included}> is a project header; include it as '
                                f'"{included}"')
        for match in INCLUDE.finditer(text):
            included = match.group(1)
            if '/' not in included:
                continue  # beside the including file
            target = layer_of(included, layers)
            if target is None or target in reachable[own]:
                continue
            line = text.count('\n', 0, match.start()) + 1
            problems.append(f'src/{relative}:{line}: {own} may not include "{included}" ({target}); '
                            'see cmake/layers.txt')
    return problems


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    try:
        problems = check(root)
    except LayerError as error:
        print(error, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
