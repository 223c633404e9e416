#!/usr/bin/env python3
"""The English catalogue, read with the standard library: every text has a
finished translation without a Chinese character, keeps the source's
placeholders (%1 .. %9) and line breaks, and uses the glossary's terms."""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

source_dir = sys.argv[1]
CJK = re.compile('[\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]')
PLACEHOLDER = re.compile(r'%L?(\d)')


def glossary_terms():
    text = open(os.path.join(source_dir, 'translations', 'glossary.md'), encoding='utf-8').read()
    section = text.split('## Terms checked', 1)[1].split('\n## ', 1)[0]
    terms = []
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) == 3 and CJK.search(cells[0]) and cells[1] != 'English':  # not the heading
            forms = [cells[1]] + [f.strip() for f in cells[2].split(',') if f.strip()]
            terms.append((cells[0], forms))
    # Longer terms first: 不合格 before 合格.
    return sorted(terms, key=lambda t: -len(t[0]))


def uses_term(translation, forms):
    low = translation.lower()
    return any(re.search(r'(?<![A-Za-z])' + re.escape(f.lower()), low) for f in forms)


def main():
    terms = glossary_terms()
    faults = []
    count = 0
    files = sorted(glob.glob(os.path.join(source_dir, 'translations', 'en', '*.ts')))
    if not files:
        faults.append('no catalogue in translations/en')
    for path in files:
        name = os.path.basename(path)
        root = ET.parse(path).getroot()
        if root.get('sourcelanguage') != 'zh_CN' or root.get('language') != 'en':
            faults.append('%s: languages are %s -> %s' % (name, root.get('sourcelanguage'), root.get('language')))
        for context in root.iter('context'):
            where = context.findtext('name')
            for message in context.iter('message'):
                source = message.findtext('source') or ''
                element = message.find('translation')
                kind = element.get('type') if element is not None else 'missing'
                if kind in ('vanished', 'obsolete'):
                    continue
                count += 1
                text = (element.text or '') if element is not None else ''
                label = '%s [%s] %r' % (name, where, source)
                if kind == 'unfinished' or kind == 'missing' or not text.strip():
                    faults.append(label + ': not translated')
                    continue
                if CJK.search(text):
                    faults.append(label + ': Chinese in %r' % text)
                if sorted(PLACEHOLDER.findall(source)) != sorted(PLACEHOLDER.findall(text)):
                    faults.append(label + ': placeholders differ in %r' % text)
                if source.count('\n') != text.count('\n') and not (message.findtext('comment') or '').count('lines'):
                    faults.append(label + ': %d line breaks, not %d, in %r' % (text.count('\n'), source.count('\n'), text))
                rest = source
                for chinese, forms in terms:
                    if chinese in rest:
                        rest = rest.replace(chinese, ' ')
                        if not uses_term(text, forms):
                            faults.append(label + ': %s is "%s" (glossary), not in %r' % (chinese, forms[0], text))
    for fault in faults:
        print(fault)
    print('%d texts translated, %d faults' % (count, len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
