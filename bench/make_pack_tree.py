#!/usr/bin/env python3
"""Writes a reproducible resource pack shaped like the game's own: about 18,000
files, most of them small PNG-like images and JSON, 29 language files of about
13,000 lines each with the game's line lengths (about 27 MB of text, some empty
values and a comment among them), and a few large files, 300 MB in all.

    make_pack_tree.py <folder> [total MiB, default 300] [files, default 18000]
"""

import json
import os
import random
import struct
import sys
import zlib

LANGUAGES = ['en_US', 'en_GB', 'de_DE', 'es_ES', 'es_MX', 'fr_FR', 'fr_CA', 'it_IT', 'ja_JP', 'ko_KR',
             'pt_BR', 'pt_PT', 'ru_RU', 'zh_CN', 'zh_TW', 'nl_NL', 'bg_BG', 'cs_CZ', 'da_DK', 'el_GR',
             'fi_FI', 'hu_HU', 'id_ID', 'nb_NO', 'pl_PL', 'sk_SK', 'sv_SE', 'tr_TR', 'uk_UA']
LANG_LINES = 13000
WORDS = ['stone', 'block', 'of', 'the', 'Press', 'to', 'enable', 'world', 'player', 'settings', 'Marketplace',
         '%s', 'and', 'with', 'your', 'craft', 'realm', 'skin', 'pack', 'Enchanted', 'Golden', 'Apple']
FOLDERS = ['textures/blocks', 'textures/items', 'textures/entity', 'textures/ui', 'textures/gui',
           'textures/particle', 'textures/environment', 'textures/models/armor', 'models/entity',
           'animations', 'animation_controllers', 'attachables', 'entity', 'particles', 'render_controllers',
           'sounds', 'ui', 'fogs', 'materials']


def write(root, path, data):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'wb') as f:
        f.write(data)
    return len(data)


def png(width, height, rgb):
    """An opaque PNG of one colour: the pack icon is decoded, unlike the other images."""
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    rows = b''.join(b'\0' + bytes(rgb) * width for _ in range(height))
    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')


def lang_file(rng, language):
    """About 13,000 lines as the game's: keys of dotted words, values of a median 25
    characters with a long tail (the game's median line is 49, its 90th percentile 103),
    a comment and a few empty values, which must travel as they are."""
    lines = ['## Generated for the benchmarks', 'pack.name=Big Pack', 'pack.description=A pack of many files']
    for i in range(LANG_LINES):
        key = '.'.join(rng.choice(WORDS).lower().strip('%') or 'x' for _ in range(rng.randint(2, 4))) + f'_{i}'
        if i % 3000 == 7:
            lines.append(f'{key}=')
            continue
        length = min(1400, int(rng.lognormvariate(3.2, 0.8)))
        words = []
        while sum(len(w) + 1 for w in words) < length:
            words.append(rng.choice(WORDS))
        lines.append(f'{key}={language} ' + ' '.join(words))
    return ('\n'.join(lines) + '\n').encode()


def main():
    root = sys.argv[1]
    total = int(sys.argv[2] if len(sys.argv) > 2 else 300) << 20
    files = int(sys.argv[3] if len(sys.argv) > 3 else 18000)
    rng = random.Random(20261216)
    written = 0
    manifest = ('{\n  "format_version": 2,\n'
                '  "header": {"name": "pack.name", "description": "pack.description",\n'
                '    "uuid": "66c6e9a8-3093-462a-9c36-dbb052165822", "version": [1, 0, 0],\n'
                '    "min_engine_version": [1, 20, 0]},\n'
                '  "modules": [{"type": "resources", "uuid": "743f6949-53be-44b6-b326-398005028819",'
                ' "version": [1, 0, 0]}]\n}\n')
    written += write(root, 'manifest.json', manifest.encode())
    written += write(root, 'pack_icon.png', png(256, 256, (200, 140, 60)))
    written += write(root, 'texts/languages.json', json.dumps([l for l in LANGUAGES]).encode())
    for language in LANGUAGES:
        written += write(root, f'texts/{language}.lang', lang_file(rng, language))
    # A few large files, as sound banks and atlases are.
    for index in range(4):
        written += write(root, f'sounds/bank{index}.fsb', rng.randbytes(35 << 20))
    count = 4 + len(LANGUAGES) + 3
    small_total = total - written
    remaining = files - count
    for index in range(remaining):
        folder = FOLDERS[index % len(FOLDERS)]
        # Most files small, a spread up to 64 KiB, to land near the total.
        budget = max(1, (small_total - 0) // max(1, remaining - index))
        size = max(64, min(64 << 10, int(rng.expovariate(1 / budget))))
        if index % 3 == 0:
            body = json.dumps({'format_version': '1.8.0', 'id': index, 'pad': 'x' * max(0, size - 64)}).encode()
            written += write(root, f'{folder}/file_{index}.json', body)
        else:
            written += write(root, f'{folder}/image_{index}.png', rng.randbytes(size))
        small_total = total - written


if __name__ == '__main__':
    main()
