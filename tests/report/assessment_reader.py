#!/usr/bin/python3
"""An independent reader of a patrol run in the journal: recomputes the
10-minute values, their flags, the EN 50160 counts and the slow events from
the journal's own tables (sqlite3 + numpy) and checks them against what pqlink
exported (--intervals CSV, events CSV) and printed in the PDF (pdftotext).

usage: assessment_reader.py JOURNAL RUN NOMINAL INTERVALS_CSV EVENTS_CSV PDF
Prints "agree" and the counts, or what differs (exit 1)."""
import csv, json, re, sqlite3, struct, subprocess, sys, unicodedata
import numpy as np

journal, run, nominal = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
intervals_csv, events_csv, pdf = sys.argv[4:7]
TEN = 600000
db = sqlite3.connect('file:%s?mode=ro' % journal, uri=True)
rows = db.execute('SELECT t, v FROM polls WHERE run=? ORDER BY t', (run,)).fetchall()
t = np.array([r[0] for r in rows], dtype=np.int64)
good = np.array([r[1] is not None for r in rows])
vals = np.array([struct.unpack('<27f', r[1]) if r[1] is not None else (np.nan,) * 27
                 for r in rows], dtype=np.float64)
u, f, thd = vals[:, 0], vals[:, 7], vals[:, 17]
offset = db.execute('SELECT utc_offset_s FROM runs WHERE id=?', (run,)).fetchone()[0]
caps = db.execute("SELECT t, payload FROM captures WHERE run=? AND what='harmonic_tables' "
                  "ORDER BY t", (run,)).fetchall()
tab_t = np.array([c[0] for c in caps], dtype=np.int64)
tabs = np.array([json.loads(c[1])['voltage_harmonics'] for c in caps], dtype=np.float64)

step = int(np.median(np.diff(t[:201])))
gap = 3 * step
expected = max(1, TEN // step)
problems = []

# The 10-minute values.
starts = np.unique(np.concatenate([t // TEN * TEN, tab_t // TEN * TEN]))
pauses = np.diff(t)
flag_of = {}
for s in starts:
    inside = (t >= s) & (t < s + TEN)
    g = inside & good
    flags = ''
    if s == starts[0] and t[0] - s > step:
        flags += 'P'
    if s == starts[-1] and s + TEN - t[-1] > step:
        flags += 'P' if 'P' not in flags else ''
    if (inside & ~good).any():
        flags += 'F'
    # a pause over the gap limit overlapping the interval
    over = np.nonzero(pauses > gap)[0]
    if any(t[i] < s + TEN and t[i + 1] >= s for i in over):
        flags += 'G'
    if g.sum() * 10 < expected * 9:
        flags += 'L'
    h = (tab_t >= s) & (tab_t < s + TEN)
    flag_of[int(s)] = dict(
        polls=int(g.sum()), failed=int((inside & ~good).sum()), flags=flags,
        u=float(np.sqrt(np.mean(u[g] ** 2))) if g.any() else None,
        f=float(np.mean(f[g])) if g.any() else None,
        thd=float(np.sqrt(np.mean(thd[g] ** 2))) if g.any() else None,
        h=np.sqrt(np.mean(tabs[h] ** 2, axis=0)) if h.any() else None)

words = {'P': '不完整时段', 'F': '轮询失败', 'G': '间断', 'L': '轮询不足'}
with open(intervals_csv, encoding='utf-8-sig', newline='') as fh:
    exported = list(csv.reader(fh))[1:]
if len(exported) != len(starts):
    problems.append('intervals: %d exported, %d recomputed' % (len(exported), len(starts)))
for row, s in zip(exported, starts):
    mine = flag_of[int(s)]
    local = np.datetime64(int(s) + offset * 1000, 'ms').astype(object).strftime('%Y-%m-%d %H:%M:%S')
    checks = [(row[0], local), (int(row[1]), mine['polls']), (int(row[2]), mine['failed']),
              (row[4], '、'.join(words[c] for c in mine['flags']))]
    for a, b in checks:
        if a != b:
            problems.append('interval %s: %r != %r' % (local, a, b))
    for col, key, tol in ((5, 'u', 0.0006), (6, 'f', 0.00006), (7, 'thd', 0.0006)):
        if mine[key] is not None and abs(float(row[col]) - mine[key]) > tol:
            problems.append('interval %s %s: %s != %.6f' % (local, key, row[col], mine[key]))
    if mine['h'] is not None:
        for order in (3, 5):
            if abs(float(row[7 + order]) - mine['h'][order - 1]) > 0.0006:
                problems.append('interval %s order %d: %s' % (local, order, row[7 + order]))

# EN 50160 over the whole run, flagged intervals left out.
whole = [flag_of[int(s)] for s in starts if not flag_of[int(s)]['flags']]
uu = np.array([w['u'] for w in whole])
n, n1 = len(uu), int(np.sum((uu < nominal * 0.9) | (uu > nominal * 1.1)))
n2 = int(np.sum((uu < nominal * 0.85) | (uu > nominal * 1.1)))
dev = np.sort(np.abs(uu - nominal) / nominal * 100)
p95 = dev[max(1, int(np.ceil(0.95 * n - 1e-9))) - 1]
th = np.sort(np.array([w['thd'] for w in whole]))
thd_n1 = int(np.sum(th > 8.0))
thd_p95 = th[max(1, int(np.ceil(0.95 * len(th) - 1e-9))) - 1]
text = unicodedata.normalize('NFKC', subprocess.run(
    ['pdftotext', '-layout', pdf, '-'], capture_output=True, text=True).stdout)
expect = [('电压偏差', r'\s+%d\s+%d\s+%d\s+%.2f%%' % (n, n1, n2, p95)),
          ('电压总谐波畸变率', r'\s+%d\s+%d\s+[-—]\s+%.2f%%' % (len(th), thd_n1, thd_p95))]
for name, numbers in expect:
    if not any(line.startswith('全程') or '全程' in line for line in text.splitlines()
               if name in line and re.search(numbers, line)):
        problems.append('pdf lacks the whole run\'s %s row with%s' % (name, numbers))

# The slow events: two successive polls or more, failed polls never an interruption.
def kind(i):
    if np.isnan(u[i]):
        return None
    if u[i] < 0.05 * nominal: return 'interruption'
    if u[i] < 0.90 * nominal: return 'under-voltage'
    if u[i] > 1.10 * nominal: return 'over-voltage'
    return None

events, cur, start, count = [], None, 0, 0
for i in range(len(t)):
    k = kind(i) if good[i] else None
    if k != cur or not good[i]:
        if cur and count >= 2:
            events.append((cur, t[start], t[i]))
        cur, start, count = (k, i, 0) if good[i] else (None, i, 0)
    if cur:
        count += 1
if cur and count >= 2:
    events.append((cur, t[start], t[-1]))
names = {'interruption': '供电中断', 'under-voltage': '欠电压', 'over-voltage': '过电压'}
with open(events_csv, encoding='utf-8-sig', newline='') as fh:
    got = [r for r in list(csv.reader(fh))[1:] if r[0] != '频率越限']
if len(got) != len(events):
    problems.append('events: %d exported, %d recomputed' % (len(got), len(events)))
for row, (k, a, b) in zip(got, events):
    local = lambda ms: np.datetime64(int(ms) + offset * 1000, 'ms').astype(object).strftime(
        '%Y-%m-%d %H:%M:%S')
    if (row[0], row[1], row[2]) != (names[k], local(a), local(b)):
        problems.append('event %r != %r' % (row[:3], (names[k], local(a), local(b))))

if problems:
    print('\n'.join(problems))
    sys.exit(1)
print('agree intervals %d flagged %d N %d N1 %d N2 %d events %d' %
      (len(starts), len(starts) - n, n, n1, n2, len(events)))
