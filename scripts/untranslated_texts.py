#!/usr/bin/env python3
"""Lists the Chinese string literals of the program's sources that the
catalogue cannot translate: every one must be the text of tr(),
translate(), QT_TR_NOOP() or QT_TRANSLATE_NOOP(), or carry a comment
"untranslated: <why>" on its line or the line above (texts a file format or a
peer relies on). Exit 1 when any is left, listing them."""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
SKIP = {'tests', 'bench', 'build', 'sim', 'packaging', 'docs', 'scripts', 'cmake', '.git', '.ci'}
CALLS = {'tr', 'translate', 'QT_TR_NOOP', 'QT_TRANSLATE_NOOP', 'QT_TRANSLATE_NOOP3', 'qsTr', 'trUtf8'}
CJK = re.compile('[\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]')


def tokens(text):
    """Yields (kind, start, end) for string literals and comments."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            yield 'comment', i, j
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            yield 'comment', i, j
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i)
            yield 'string', i, end + len(m.group(1)) + 2
            i = end + len(m.group(1)) + 2
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == '\\' else 1
            yield 'string', i, j + 1
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            i = j + 1
        else:
            i += 1


def enclosing_call(code, pos):
    """The name of the call whose parentheses hold `pos` in `code` (comments
    and strings already blanked)."""
    depth = 0
    i = pos - 1
    while i >= 0:
        c = code[i]
        if c in ')]}':
            depth += 1
        elif c in '([{':
            if depth == 0:
                if c != '(':
                    return None
                m = re.search(r'([A-Za-z_][A-Za-z_0-9]*)\s*$', code[:i])
                return m.group(1) if m else None
            depth -= 1
        elif c == ';' and depth == 0:
            return None
        i -= 1
    return None


def check(path):
    text = open(path, encoding='utf-8').read()
    lines = text.split('\n')
    blank = list(text)
    literals = []
    for kind, start, end in tokens(text):
        if kind == 'string':
            literals.append((start, end))
        for k in range(start + (1 if kind == 'string' else 0), end - (1 if kind == 'string' else 0)):
            if blank[k] != '\n':
                blank[k] = ' '
    code = ''.join(blank)
    left = []
    for start, end in literals:
        literal = text[start:end]
        if not CJK.search(literal):
            continue
        line = text.count('\n', 0, start)
        near = lines[line] + (lines[line - 1] if line > 0 else '')
        if 'untranslated:' in near:
            continue
        if enclosing_call(code, start) in CALLS:
            continue
        left.append('%s:%d: %s' % (os.path.relpath(path, ROOT), line + 1, literal))
    return left


def main():
    left = []
    for folder in sorted(os.listdir(ROOT)):
        if folder in SKIP or folder.startswith('.') or not os.path.isdir(os.path.join(ROOT, folder)):
            continue
        for base, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in sorted(files):
                if name.endswith(('.cpp', '.h')):
                    left += check(os.path.join(base, name))
    for item in left:
        print(item)
    print('%d Chinese text(s) outside the catalogue' % len(left), file=sys.stderr)
    return 1 if left else 0


if __name__ == '__main__':
    sys.exit(main())
