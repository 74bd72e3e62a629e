#!/usr/bin/env python3
"""Writes the compiled-in model manifests (src/speech/ModelIntegrityManifestData.cpp) from a list of
published sizes and digests, and adds manifests to that list from a folder of model files.

    generate-model-manifests.py add LIST KIND KEY REPO REVISION PREFIX FOLDER
        hashes every file below FOLDER (in sorted order) and files it in LIST under KIND and KEY
        (KIND: speechModel, tokenizer or speakerModel; PREFIX: "" or "folder/")
    generate-model-manifests.py write LIST [OUT]
        writes the C++ source (default: src/speech/ModelIntegrityManifestData.cpp)
    generate-model-manifests.py check LIST [OUT]
        fails when the C++ source is not what LIST gives (the tests run this)

LIST is JSON: {"manifests": [{"kind", "key", "repo", "revision", "remotePrefix",
"files": [{"path", "size", "sha256"}], "sources": [...]}]}. "sources" names where the sizes and digests
were taken from and is not compiled in. The application reads the written text with ModelManifestReader,
which refuses bad revisions, digests and paths.
"""
import hashlib
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_OUT = ROOT / 'src' / 'speech' / 'ModelIntegrityManifestData.cpp'
KINDS = {'speechModel', 'tokenizer', 'speakerModel'}
HEX40 = re.compile(r'^[0-9a-f]{40}$')
HEX64 = re.compile(r'^[0-9a-f]{64}$')


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            digest.update(block)
    return digest.hexdigest()


def validate(manifest):
    if manifest['kind'] not in KINDS:
        raise SystemExit(f"unknown kind {manifest['kind']}")
    if not HEX40.match(manifest['revision']):
        raise SystemExit(f"{manifest['key']}: the revision must be 40 lower-case hex digits")
    for entry in manifest['files']:
        entry['sha256'] = entry['sha256'].lower()
        if not HEX64.match(entry['sha256']) or int(entry['size']) < 0:
            raise SystemExit(f"{manifest['key']}: bad entry {entry['path']}")


def load(path):
    p = pathlib.Path(path)
    return json.loads(p.read_text()) if p.exists() else {'manifests': []}


def add(list_path, kind, key, repo, revision, prefix, folder):
    folder = pathlib.Path(folder)
    files = [{'path': p.relative_to(folder).as_posix(), 'size': p.stat().st_size, 'sha256': sha256_of(p)}
             for p in sorted(folder.rglob('*')) if p.is_file() and not p.is_symlink()]
    manifest = {'kind': kind, 'key': key, 'repo': repo, 'revision': revision, 'remotePrefix': prefix,
                'files': files, 'sources': [f'hashed from local files ({folder.name})']}
    validate(manifest)
    data = load(list_path)
    data['manifests'] = [m for m in data['manifests'] if (m['kind'], m['key']) != (kind, key)] + [manifest]
    pathlib.Path(list_path).write_text(json.dumps(data, indent=2) + '\n')


def source_for(list_path):
    data = load(list_path)
    compiled = []
    for manifest in data['manifests']:
        validate(manifest)
        compiled.append({k: manifest[k] for k in ('kind', 'key', 'repo', 'revision', 'remotePrefix', 'files')})
    text = json.dumps({'manifests': compiled}, indent=1)
    source = ('// Written by scripts/generate-model-manifests.py from scripts/model-manifests.json; do not edit.\n'
              '#include "speech/ModelIntegrityManifests.h"\n\n'
              'namespace dorvik {\n\n'
              'std::string_view compiledInManifestText() {\n'
              f'    return R"manifests({text})manifests";\n'
              '}\n\n'
              '}  // namespace dorvik\n')
    return source


def write(list_path, out):
    pathlib.Path(out).write_text(source_for(list_path))


def check(list_path, out):
    if pathlib.Path(out).read_text() != source_for(list_path):
        raise SystemExit(f'{out} is not current: run generate-model-manifests.py write {list_path}')


def main(argv):
    if len(argv) == 9 and argv[1] == 'add':
        add(*argv[2:])
    elif len(argv) in (3, 4) and argv[1] in ('write', 'check'):
        (write if argv[1] == 'write' else check)(argv[2], argv[3] if len(argv) == 4 else DEFAULT_OUT)
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
