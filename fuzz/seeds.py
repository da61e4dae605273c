#!/usr/bin/env python3
"""Writes the seed inputs of each fuzzer into OUT/<fuzzer>/ (and its dictionary into
OUT/<fuzzer>.dict): the string literals of the tests that feed the same reader, and the
project's own files of that kind. Usage: seeds.py OUT"""
import glob
import hashlib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# fuzzer: (test sources whose literals are seeds, project files that are seeds whole)
SOURCES = {
    'config_fuzzer': (['tests/unit/dsl/*.cpp', 'tests/unit/engine/*.cpp', 'tests/http/*.cpp', 'tests/e2e/*.cpp'],
                      ['assets/default_config/main.vorn']),
    'template_fuzzer': (['tests/unit/templating/*.cpp', 'tests/unit/ui/form_template_test.cpp'],
                        ['assets/templates/*.html']),
    'print_template_fuzzer': (['tests/unit/web/print_template_test.cpp', 'tests/http/print_page_test.cpp'],
                              ['assets/default_config/main.vorn']),
    'json_fuzzer': (['tests/unit/core/json_test.cpp', 'tests/http/api_test.cpp', 'tests/http/form_page_test.cpp'], []),
    'csv_reader_fuzzer': (['tests/unit/web/csv*.cpp', 'tests/http/csv_test.cpp'], []),
    'cron_fuzzer': (['tests/unit/engine/cron_test.cpp', 'tests/unit/engine/scheduler_test.cpp',
                     'tests/unit/dsl/schedule_api_rules_test.cpp'], []),
    'form_post_fuzzer': (['tests/http/form_page_test.cpp', 'tests/http/record_pages_test.cpp',
                          'tests/http/default_config_test.cpp', 'tests/unit/core/json_test.cpp'], []),
}

RAW = re.compile(r'R"([^(\s"\\]{0,16})\((.*?)\)\1"', re.S)
PLAIN = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', '"': '"', "'": "'", '\\': '\\', '0': '\0'}


def unescape(text):
    return re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), m.group(0)), text)


def literals(source):
    raw = [m.group(2) for m in RAW.finditer(source)]
    rest = RAW.sub('', source)
    return raw + [unescape(m.group(1)) for m in PLAIN.finditer(rest)]


def files(patterns):
    return sorted({p for pattern in patterns for p in glob.glob(str(ROOT / pattern))})


def main(out):
    out = pathlib.Path(out)
    for fuzzer, (tests, whole) in SOURCES.items():
        seeds = set()
        for path in files(tests):
            seeds.update(s.encode() for s in literals(pathlib.Path(path).read_text(encoding='utf-8')) if s)
        for path in files(whole):
            seeds.add(pathlib.Path(path).read_bytes())
        if fuzzer == 'form_post_fuzzer':
            # The first byte picks the catalogue or document: each body once for a new record
            # and once for the record with id 1.
            seeds = {bytes([i % 64 | high]) + s for i, s in enumerate(sorted(seeds)) if s.startswith(b'{')
                     for high in (0, 0x80)}
        folder = out / fuzzer
        folder.mkdir(parents=True, exist_ok=True)
        for seed in seeds:
            (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
    # The configuration language's keywords.
    keywords = re.findall(r'\{"([^"]+)", tok::', (ROOT / 'src/dsl/keywords.cpp').read_text(encoding='utf-8'))
    # libFuzzer reads a dictionary entry as printable ASCII with other bytes as \xNN.
    def entry(word):
        return ''.join(chr(b) if 32 <= b < 127 and chr(b) not in '"\\' else f'\\x{b:02X}' for b in word.encode('utf-8'))
    (out / 'config_fuzzer.dict').write_text(''.join(f'"{entry(k)}"\n' for k in sorted(set(keywords))), encoding='ascii')


if __name__ == '__main__':
    main(sys.argv[1])
