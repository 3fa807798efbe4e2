#!/usr/bin/env python3
"""Scores the personal-data search on the corpus: the marks each run of inkveil-cli made
against the truth written beside each file, and what OCR still reads in the redacted outputs.

A planted item is found when the marks cover at least 90 % of the area of each of its boxes
(whatever kind they were marked as). A marked box is right when most of its area lies on
planted items of any kind, each planted box grown by a third of its height on every side: the
truth holds the ink, a mark holds the line's height. A kept name is marked when a mark covers
a quarter of it. OCR still reads an item when check finds the item's text (any case, spaces
aside) over the item's place in the redacted output.

Usage: score.py CORPUS OUT
  CORPUS  the generator's folder: FILE and FILE's truth (NAME.json) side by side
  OUT     per file NAME.report.json (redact --report) or NAME.hits.txt (find's lines, no
          kinds), and NAME.check.txt (check's lines on the redacted output)
Prints figures only; its exit status is 0 whatever they are.
"""

import json
import re
import sys
import unicodedata
from collections import defaultdict
from pathlib import Path

FOUND_COVERAGE = 0.90
RIGHT_SHARE = 0.5
KEPT_MARKED = 0.25
GOALS = {"text": (0.97, 0.95), "scan": (0.90, 0.90)}
VARIANTS = ("text", "scan", "photo")
KINDS = ("egn", "lnch", "eik", "vat", "iban", "email", "phone", "card", "idcard",
         "person", "address", "birthdate", "document", "plate", "vin")
HIT_LINE = re.compile(r"^page (\d+): (-?\d+),(-?\d+),(\d+),(\d+): (.*)$")
SIZE_LINE = re.compile(r"^page (\d+): (\d+) x (\d+)$")


# ---- Rectangles: (x, y, w, h) ----

def intersect(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (x0, y0, x1 - x0, y1 - y0) if x1 > x0 and y1 > y0 else None


def area(box):
    return box[2] * box[3]


def union_area(boxes):
    """Area of the union of rectangles: strips between their x edges, intervals in each."""
    xs = sorted({b[0] for b in boxes} | {b[0] + b[2] for b in boxes})
    total = 0.0
    for left, right in zip(xs, xs[1:]):
        spans = sorted((b[1], b[1] + b[3]) for b in boxes if b[0] <= left and b[0] + b[2] >= right)
        covered, end = 0.0, float("-inf")
        for top, bottom in spans:
            if bottom > end:
                covered += bottom - max(top, end)
                end = bottom
        total += covered * (right - left)
    return total


def covered_share(box, by):
    """How much of box the union of the rectangles by covers, 0 to 1."""
    parts = [p for p in (intersect(box, b) for b in by) if p]
    return union_area(parts) / area(box) if parts and area(box) > 0 else 0.0


def grown(box):
    pad = box[3] / 3
    return (box[0] - pad, box[1] - pad, box[2] + 2 * pad, box[3] + 2 * pad)


# ---- Reading ----

def read_marks(out, name):
    """The marks of one file: (page, kind, box); kind '?' when only find's lines are there."""
    report = out / f"{name}.report.json"
    if report.exists():
        data = json.loads(report.read_text(encoding="utf-8"))
        return [(m["page"], m.get("kind") or "?", tuple(b))
                for m in data.get("marked", []) for b in m.get("boxes", [])], True
    hits = out / f"{name}.hits.txt"
    if hits.exists():
        return [(page, "?", box) for page, box, _ in read_hits(hits)], True
    return [], False


def read_hits(path):
    """find's and check's lines: (page, box, text)."""
    hits = []
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        match = HIT_LINE.match(line)
        if match:
            page, x, y, w, h, text = match.groups()
            hits.append((int(page), (float(x), float(y), float(w), float(h)), text))
    return hits


def held_sizes(path):
    """The page sizes info printed: [(width, height), ...]."""
    sizes = []
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        match = SIZE_LINE.match(line)
        if match:
            sizes.append((int(match.group(2)), int(match.group(3))))
    return sizes


def folded(text):
    """Text as compared with what OCR read: NFKC, any case, no spaces, dashes or dots."""
    text = unicodedata.normalize("NFKC", text).casefold()
    return re.sub(r"[\s\-\u2010-\u2015.]", "", text)


# ---- Scoring ----

class Tally:
    def __init__(self):
        self.found = self.items = self.right = self.marks = 0

    def add(self, other):
        for field in ("found", "items", "right", "marks"):
            setattr(self, field, getattr(self, field) + getattr(other, field))

    def recall(self):
        return self.found / self.items if self.items else None

    def precision(self):
        return self.right / self.marks if self.marks else None


def figure(value):
    return "   -  " if value is None else f"{value:6.3f}"


def under(box, page, truth):
    """The words a box lies on, for a wrong box's line."""
    words = [w["text"] for w in truth["words"]
             if w["page"] == page and intersect(box, tuple(w["box"]))]
    decoys = [d["kind"] for d in truth["decoys"] if d["page"] == page
              and any(intersect(box, tuple(b)) for b in d["boxes"])]
    text = " ".join(words) or "(no printed word)"
    return text + (f"  [decoy: {', '.join(sorted(set(decoys)))}]" if decoys else "")


def score_file(truth, marks, by_kind, by_variant_kind, missed, wrong, kept_marked):
    variant = truth["variant"]
    name = truth["file"]
    for item in truth["items"]:
        page_marks = [box for page, _, box in marks if page == item["page"]]
        found = all(covered_share(tuple(b), page_marks) >= FOUND_COVERAGE for b in item["boxes"])
        for tally in (by_kind[item["kind"]], by_variant_kind[variant][item["kind"]]):
            tally.items += 1
            tally.found += found
        if not found:
            missed.append(f"{name} p{item['page']} {item['kind']}: {item['text']}")
    for page, kind, box in marks:
        planted = [grown(tuple(b)) for i in truth["items"] if i["page"] == page for b in i["boxes"]]
        right = area(box) > 0 and covered_share(box, planted) > RIGHT_SHARE
        for tally in (by_kind[kind], by_variant_kind[variant][kind]):
            tally.marks += 1
            tally.right += right
        if not right:
            wrong.append(f"{name} p{page} {kind} {[round(v) for v in box]}: "
                         f"{under(box, page, truth)}")
    for kept in truth["kept"]:
        page_marks = [box for page, _, box in marks if page == kept["page"]]
        if any(covered_share(tuple(b), page_marks) >= KEPT_MARKED for b in kept["boxes"]):
            kept_marked.append(f"{name} p{kept['page']}: {kept['text']}")


def still_read(truth, check, sizes):
    """The planted items OCR reads in the redacted output: a hit of the item's text on the item.
    sizes: the output's page sizes, whose hits are scaled to the truth's pages."""
    hits = []
    for page, box, text in read_hits(check):
        if page <= len(sizes) and page <= len(truth["page_sizes"]):
            sx = truth["page_sizes"][page - 1][0] / sizes[page - 1][0]
            sy = truth["page_sizes"][page - 1][1] / sizes[page - 1][1]
            box = (box[0] * sx, box[1] * sy, box[2] * sx, box[3] * sy)
        hits.append((page, box, text))
    read = []
    for item in truth["items"]:
        boxes = [grown(tuple(b)) for b in item["boxes"]]
        if any(page == item["page"] and folded(text) == folded(item["text"])
               and any(intersect(box, b) for b in boxes) for page, box, text in hits):
            read.append(item)
    return read


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 0
    corpus, out = Path(sys.argv[1]), Path(sys.argv[2])
    truths = sorted(corpus.glob("*.json"))
    by_kind = defaultdict(Tally)
    by_variant_kind = defaultdict(lambda: defaultdict(Tally))
    missed, wrong, kept_marked, unread, readable, resized = [], [], [], [], [], []
    kept_total = 0
    checked = defaultdict(lambda: [0, 0])  # variant: [items still read, items]
    for path in truths:
        truth = json.loads(path.read_text(encoding="utf-8"))
        if truth["document"] == "mixed":
            continue
        name = Path(truth["file"]).stem
        marks, ran = read_marks(out, name)
        if not ran:
            unread.append(truth["file"])
            continue
        kept_total += len(truth["kept"])
        info = out / f"{name}.info.txt"
        truth_sizes = [tuple(size) for size in truth["page_sizes"]]
        if info.exists() and held_sizes(info) != truth_sizes:
            turned = f", EXIF orientation {truth['orientation']}" if truth["orientation"] != 1 else ""
            resized.append(f"{truth['file']}: held as {held_sizes(info)}, "
                           f"the truth's pages are {truth_sizes}{turned}")
        score_file(truth, marks, by_kind, by_variant_kind, missed, wrong, kept_marked)
        check = out / f"{name}.check.txt"
        redacted = out / f"{name}.redacted.info.txt"
        if check.exists():
            read = still_read(truth, check, held_sizes(redacted) if redacted.exists() else [])
            checked[truth["variant"]][0] += len(read)
            checked[truth["variant"]][1] += len(truth["items"])
            readable += [f"{truth['file']} p{i['page']} {i['kind']}: {i['text']}" for i in read]

    variants = [v for v in VARIANTS if v in by_variant_kind]
    kinds = [k for k in KINDS if k in by_kind] + sorted(k for k in by_kind if k not in KINDS)

    print("== Recall (found / planted) and precision (right / marked boxes), by kind and variant ==")
    header = f"{'kind':<10}" + "".join(f" | {v:^31}" for v in variants) + f" | {'all':^31}"
    print(header)
    print(f"{'':<10}" + " | recall  found/n   prec.  right/n" * (len(variants) + 1))
    totals = defaultdict(Tally)
    for kind in kinds:
        row = f"{kind:<10}"
        for variant in variants:
            t = by_variant_kind[variant][kind]
            totals[variant].add(t)
            row += f" | {figure(t.recall())} {t.found:3}/{t.items:<3} {figure(t.precision())} {t.right:3}/{t.marks:<3}"
        t = by_kind[kind]
        row += f" | {figure(t.recall())} {t.found:3}/{t.items:<3} {figure(t.precision())} {t.right:3}/{t.marks:<3}"
        print(row)
    overall = Tally()
    row = f"{'total':<10}"
    for variant in variants:
        t = totals[variant]
        overall.add(t)
        row += f" | {figure(t.recall())} {t.found:3}/{t.items:<3} {figure(t.precision())} {t.right:3}/{t.marks:<3}"
    row += f" | {figure(overall.recall())} {overall.found:3}/{overall.items:<3} {figure(overall.precision())} {overall.right:3}/{overall.marks:<3}"
    print(row)
    print("(a kind '?' is a mark whose kind was not reported; recall counts an item found under any kind)")

    print("\n== Goals ==")
    for variant, (want_recall, want_precision) in GOALS.items():
        if variant not in totals:
            continue
        t = totals[variant]
        r, p = t.recall(), t.precision()
        met = r is not None and p is not None and r >= want_recall and p >= want_precision
        print(f"{variant:<6} recall {figure(r)} (goal {want_recall}), precision {figure(p)} "
              f"(goal {want_precision}): {'met' if met else 'NOT met'}")
    if "photo" in totals:
        t = totals["photo"]
        print(f"photo  recall {figure(t.recall())}, precision {figure(t.precision())} (no goal)")
    print(f"kept names marked: {len(kept_marked)} of {kept_total} (goal 0)")
    for line in kept_marked:
        print(f"  {line}")

    print(f"\n== Missed items: {len(missed)} ==")
    for line in missed:
        print(f"  {line}")
    print(f"\n== Wrong boxes: {len(wrong)} ==")
    for line in wrong:
        print(f"  {line}")

    print("\n== OCR of the redacted outputs: planted items still read (goal 0) ==")
    for variant in VARIANTS:
        if variant in checked:
            read, total = checked[variant]
            print(f"{variant:<6} {read} of {total}")
    print(f"total  {sum(c[0] for c in checked.values())} of {sum(c[1] for c in checked.values())}")
    for line in readable:
        print(f"  {line}")
    if resized:
        print("\n== Pages held at another size than the truth's (their marks cannot lie on the items) ==")
        for line in resized:
            print(f"  {line}")
    if unread:
        print(f"\nnot scored (no marks recorded): {', '.join(unread)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
