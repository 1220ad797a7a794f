#!/usr/bin/env python3
"""Writes a golden set: what pruvex-cli makes of many projects, file by file.

    scripts/golden.py CLI OUTDIR        # e.g. build/bin/pruvex-cli /tmp/golden-before
    diff -r /tmp/golden-before /tmp/golden-after

For the sample quizzes, every test fixture, the fuzz corpus of project files,
200 random quizzes and 200 damaged copies of the sample it stores the output
of `show` (with the exit status and the messages), the saved project that
`build` writes from that JSON, and the exported page in both encodings with a
fixed form id. A refactoring that keeps behaviour leaves the folder byte for
byte as it was. The random quizzes come from a fixed seed.
"""

import json
import os
import random
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

TEXT_PIECES = [
    "Frage", "Antwort", "München", "Straße", "Łódź", "Ω", "„Ja“ – 5 €", "🎉", "C#", "x|y",
    "&", "&amp;", "&#65;", "&#", "<b>fett</b>", "<p title=\"<style>\">a</p>", "<script>x=1</script>",
    "<script", "<style", "<!--", "-->", "<!-- INPUTD -->", "<!-- QUESTIONS -->", "\"", "'", "\\", "</",
    "\r\n", "\t", " ", "  ", "#br#", "\u00a0", "\ufeff", "é", "ß", "€", "<a href=\"x>y\">Link</a>",
    "<textarea>", "<img src=x>", "%", "$", "{", "}", "]]>", "\u2028",
]

def rand_text(rng, max_pieces=6):
    return "".join(rng.choice(TEXT_PIECES) for _ in range(rng.randint(0, max_pieces)))

def rand_question(rng):
    kind = rng.choice(["TSimpleQuestion", "TMultiQuestion", "TSingleQuestion"])
    q = {
        "typ": kind, "name": rand_text(rng, 2), "beschriftung": rand_text(rng),
        "pflicht": rng.random() < 0.5, "meldung": rand_text(rng, 2), "tipp": rand_text(rng, 2),
        "hinweis": rand_text(rng, 2), "bild": rng.choice(["", "bild.png", rand_text(rng, 2)]),
    }
    n = rng.randint(0, 5)
    if kind == "TSimpleQuestion":
        q["groesse"] = rng.choice(["20", "5", "", "x"])
        q["maxLaenge"] = rng.choice(["40", "0", "", "7"])
        q["answers"] = [rand_text(rng, 3) for _ in range(n)]
    else:
        q["answers"] = [{"text": rand_text(rng, 3), "right": rng.random() < 0.4} for _ in range(n)]
    return q

def rand_quiz(rng, template):
    settings = {}
    for key, value in template["settings"].items():
        if rng.random() < 0.5:
            continue
        if isinstance(value, bool):
            settings[key] = rng.random() < 0.5
        elif key == "encoding":
            settings[key] = rng.choice(["utf-8", "iso-8859-1", "UTF8", "windows-1252"])
        elif rng.random() < 0.3:
            settings[key] = rng.choice(["FF0000", "00ff00", "12", "Verdana,Arial", "solid", ""])
        else:
            settings[key] = rand_text(rng, 4)
    return {"settings": settings, "questions": [rand_question(rng) for _ in range(rng.randint(0, 8))]}

def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        pos = rng.randrange(len(data) + 1)
        choice = rng.random()
        if choice < 0.3 and data:
            del data[pos:pos + rng.randint(1, 20)]
        elif choice < 0.6:
            data[pos:pos] = rng.choice([b"<", b">", b"&", b"&amp;", b"&#0;", b"&#x10FFFF;", b"]]>", b"<!DOCTYPE a [<!ENTITY e \"x\">]>",
                                        b"\xc3", b"\xff\xfe", b"\x00", b"<a>", b"</a>", b"<![CDATA[x]]>", b"<?pi x?>", b"\r", b"&e;"])
        elif data:
            data[pos % len(data)] = rng.randrange(256)
    return bytes(data)

class Runner:
    def __init__(self, cli, out, work):
        self.cli, self.out, self.work = cli, out, work
        self.env = dict(os.environ, XDG_DATA_HOME=str(work / "xdg"), QT_HASH_SEED="0")

    def run(self, *args, stdin=None):
        return subprocess.run([self.cli, *args], input=stdin, capture_output=True, env=self.env)

    def record(self, name, project):
        """show, build from show, export in both encodings."""
        dest = self.out / name
        dest.mkdir(parents=True, exist_ok=True)
        shown = self.run("show", str(project))
        (dest / "show.json").write_bytes(shown.stdout)
        (dest / "show.status").write_bytes(b"%d\n" % shown.returncode + shown.stderr.replace(str(project).encode(), b"PROJECT"))
        if shown.returncode != 0:
            return
        doc = json.loads(shown.stdout)
        saved = self.work / "saved.pvx"
        built = self.run("build", "-", "-o", str(saved), stdin=shown.stdout)
        (dest / "saved.status").write_bytes(b"%d\n" % built.returncode + built.stderr)
        if built.returncode == 0:
            (dest / "saved.pvx").write_bytes(saved.read_bytes())
        for label, enc in (("utf8", "utf-8"), ("8bit", "iso-8859-1")):
            doc["settings"]["encoding"] = enc
            variant = self.work / f"{label}.pvx"
            b = self.run("build", "-", "-o", str(variant), stdin=json.dumps(doc).encode())
            if b.returncode != 0:
                (dest / f"page-{label}.status").write_bytes(b"%d\n" % b.returncode + b.stderr)
                continue
            page = self.work / f"{label}.htm"
            e = self.run("export", str(variant), "-o", str(page), "--form-id", "4711")
            (dest / f"page-{label}.status").write_bytes(b"%d\n" % e.returncode + e.stderr.replace(str(variant).encode(), b"PROJECT"))
            if e.returncode == 0:
                (dest / f"page-{label}.htm").write_bytes(page.read_bytes())
        # The project's own encoding, as it was saved.
        page = self.work / "own.htm"
        e = self.run("export", str(project), "-o", str(page), "--form-id", "4711")
        if e.returncode == 0:
            (dest / "page-own.htm").write_bytes(page.read_bytes())

def main():
    if len(sys.argv) != 3:
        sys.exit("Aufruf: golden.py PRUVEX-CLI AUSGABEORDNER")
    cli = str(Path(sys.argv[1]).resolve())
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        runner = Runner(cli, out, work)
        projects = [ROOT / "data/beispiel.pvx", ROOT / "data/default.pvx"]
        projects += sorted((ROOT / "tests/data").glob("*.pvx"))
        projects += sorted((ROOT / "tests/fuzz/corpus/projectfile").iterdir())
        for p in projects:
            runner.record("file-" + p.parent.name + "-" + p.name, p)
        rng = random.Random(20261213)
        template = json.loads(runner.run("show", str(ROOT / "data/default.pvx")).stdout)
        for i in range(200):
            src = work / "random.json"
            src.write_text(json.dumps(rand_quiz(rng, template)), encoding="utf-8")
            proj = work / "random.pvx"
            b = runner.run("build", str(src), "-o", str(proj))
            dest = out / f"random-{i:03d}"
            dest.mkdir(exist_ok=True)
            (dest / "build.status").write_bytes(b"%d\n" % b.returncode + b.stderr)
            if b.returncode == 0:
                (dest / "built.pvx").write_bytes(proj.read_bytes())
                runner.record(f"random-{i:03d}", proj)
        sample = (ROOT / "data/beispiel.pvx").read_bytes()
        for i in range(200):
            proj = work / "mutated.pvx"
            proj.write_bytes(mutate(rng, sample))
            runner.record(f"mutated-{i:03d}", proj)

if __name__ == "__main__":
    main()
