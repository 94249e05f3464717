#!/usr/bin/env python3
"""Checks that a build after any user edit gives what a fresh build gives.

For each example project (examples/*/) the checker works on fresh copies:
it builds a copy, applies a seeded random sequence of the edits a user makes
between two builds (a source, an include, a resource definition, the
instrument table, a MIDI tune, a sound or an instrument file edited; a file
touched, replaced by an older-dated or a same-time copy, renamed or deleted;
a source added to or removed from the project; `VaCmd options --set`;
`VaCmd mask-option` (fixed cases only); the active definition file
switched; an output deleted or damaged; a build killed; the project folder
moved; clean; rebuild; two builds started at once) and builds again after
each one. Every such build is compared with a build of the same user files
in a fresh copy at a path of the same length: the exit status, the error
lines, and the final products (.bin, .map, .frm, .Fix, the OTP _bin.chk,
the .rpt less its build-time line; the copy's own path written in the map
and the report is compared as a placeholder). A mismatch is printed with
its seed and the shortest edit sequence found that still shows it (edits
are dropped while the mismatch remains).

Fixed cases (--fixed) replay known edit sequences first; see FIXED_CASES.
Run through tools/incremental-check.sh, which installs what it needs.
Exit status: 0 no mismatch, 1 a mismatch, 2 bad usage or a broken setup.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import threading
import time
import wave
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
OLD_TIME = 946684800  # 2000-01-01, as an unzipped or checked-out old file
PRODUCT_ENDINGS = (".bin", ".map", ".frm", ".fix", ".rpt", "_bin.chk")
TEXT_PRODUCT_ENDINGS = (".map", ".rpt")
PROJECT_PRODUCTS = ("RamVar.ini",)
BUILD_TIMEOUT = 300

# Each example: the folders a copy holds (otpdemo builds the demo's
# sources through ../demo) and its project file, relative to the copy.
EXAMPLES = {
    "demo": (["demo"], "demo/Demo.prj"),
    "otpdemo": (["demo", "otpdemo"], "otpdemo/OtpDemo.prj"),
    "cuedemo": (["cuedemo"], "cuedemo/Demo.prj"),
    "r720demo": (["r720demo"], "r720demo/R720Demo.prj"),
    "insdemo": (["insdemo"], "insdemo/InsDemo.prj"),
}

# Names a moved project folder takes: of several lengths, as a user's are.
MOVE_NAMES = ["a", "moved", "b2", "elsewhere", "c"]


# --------------------------------------------------------------------------
# A trial: one copy that is built incrementally, the user's files beside it
# (never built: the source of every fresh copy), and the fresh builds.


class Trial:
    def __init__(self, vacmd, example, base, fresh_cache):
        self.vacmd = vacmd
        self.example = example
        self.folders, self.project_rel = EXAMPLES[example]
        self.base = base
        self.user = base / "user"
        self.name = "a"
        self.fresh_cache = fresh_cache
        # Differences that an edit found itself (two builds at once), ahead
        # of the build after it.
        self.pending = []
        shutil.rmtree(base, ignore_errors=True)
        base.mkdir(parents=True)
        for folder in self.folders:
            shutil.copytree(REPO / "examples" / folder, self.user / folder, symlinks=True)
            shutil.copytree(REPO / "examples" / folder, self.root / folder, symlinks=True)

    @property
    def root(self):
        return self.base / ("inc-" + self.name)

    def fresh_root(self):
        # The same length as the incremental copy's path.
        return self.base / ("new-" + self.name)

    def project_dir(self):
        return str(Path(self.project_rel).parent)

    def run_vacmd(self, root, *words, kill_after=None):
        cmd = [self.vacmd, "-q", *words]
        if kill_after is not None:
            cmd = ["timeout", "-s", "KILL", "%.3f" % kill_after] + cmd
        proc = subprocess.run(cmd, cwd=root, capture_output=True, text=True,
                              errors="replace", timeout=BUILD_TIMEOUT)
        return proc

    def build(self, root, command="build"):
        proc = self.run_vacmd(root, command, str(root / self.project_rel))
        return Outcome.read(root, self.project_dir(), proc, self.user)

    def fresh_build(self):
        key = tree_digest(self.user) + ":" + self.name
        with self.fresh_cache[1]:
            cached = self.fresh_cache[0].get(key)
        if cached is not None:
            return cached
        root = self.fresh_root()
        shutil.rmtree(root, ignore_errors=True)
        shutil.copytree(self.user, root, symlinks=True)
        outcome = self.build(root)
        shutil.rmtree(root, ignore_errors=True)
        with self.fresh_cache[1]:
            self.fresh_cache[0][key] = outcome
        return outcome

    def close(self):
        shutil.rmtree(self.base, ignore_errors=True)


def tree_digest(root):
    digest = hashlib.sha1()
    for path in sorted(p for p in root.rglob("*") if p.is_file()):
        digest.update(str(path.relative_to(root)).encode() + b"\0")
        digest.update(path.read_bytes())
        digest.update(b"\0")
    return digest.hexdigest()


class Outcome:
    """A build's exit status, error lines and products, with the copy's own
    path replaced by <ROOT> so that two copies compare."""

    def __init__(self, status, errors, products, output):
        self.status = status
        self.errors = errors
        self.products = products
        self.output = output

    @staticmethod
    def read(root, project_dir, proc, user=None):
        text_root = str(root)
        output = (proc.stdout + proc.stderr).replace(text_root, "<ROOT>")
        # A project file that VaCmd saved in the user's files (options
        # --set) names each folder file by its absolute path after its
        # relative one: a fresh copy whose file is gone names the user's.
        if user is not None:
            output = output.replace(str(user), "<ROOT>")
        errors = sorted({line.strip() for line in output.splitlines() if "Error" in line})
        products = {}
        out_dir = root / project_dir / "Output"
        if out_dir.is_dir():
            for path in sorted(out_dir.rglob("*")):
                lower = path.name.lower()
                if not path.is_file() or not lower.endswith(PRODUCT_ENDINGS):
                    continue
                data = path.read_bytes()
                if lower.endswith(TEXT_PRODUCT_ENDINGS):
                    data = data.replace(text_root.encode(), b"<ROOT>")
                if lower.endswith(".rpt"):
                    data = b"".join(line for line in data.splitlines(True)
                                    if not line.startswith(b"Built time"))
                products[str(path.relative_to(out_dir))] = data
        # The firmware library's RAM plan, which the build writes beside
        # the project from its configuration files.
        for name in PROJECT_PRODUCTS:
            path = root / project_dir / name
            if path.is_file():
                products["../" + name] = path.read_bytes()
        return Outcome(proc.returncode, errors, products, output)


def compare(inc, fresh):
    """The differences of an incremental build from the fresh one, as lines;
    empty when they agree. Products the fresh build does not make (those of
    another output name or definition file) are not compared."""
    if inc.status != fresh.status:
        return ["exit status %d, a fresh build's %d" % (inc.status, fresh.status)]
    if fresh.status != 0:
        if inc.errors != fresh.errors:
            return ["errors differ: incremental %s, fresh %s" % (inc.errors, fresh.errors)]
        return []
    lines = []
    for name, data in fresh.products.items():
        mine = inc.products.get(name)
        if mine is None:
            lines.append("Output/%s is missing" % name)
        elif mine != data:
            lines.append("Output/%s differs%s" % (name, first_difference(mine, data)))
    return lines


def first_difference(mine, fresh):
    a, b = mine.splitlines(), fresh.splitlines()
    if all(len(line) < 400 for line in a + b) and b"\0" not in mine + fresh:
        for i, (x, y) in enumerate(zip(a, b)):
            if x != y:
                return " at line %d: %r, fresh %r" % (i + 1, x.decode(errors="replace"),
                                                       y.decode(errors="replace"))
        return " in length: %d lines, fresh %d" % (len(a), len(b))
    for i, (x, y) in enumerate(zip(mine, fresh)):
        if x != y:
            return " at byte %d" % i
    return " in size: %d bytes, fresh %d" % (len(mine), len(fresh))


# --------------------------------------------------------------------------
# Edits. Each is a plain dict, applied to the user's files and the
# incremental copy alike (damage, kill, clean and moves to the copy only).
# An edit whose file or text is gone does nothing, so that a shortened
# sequence still replays.


def set_time(path, when, before):
    if when == "old":
        os.utime(path, (OLD_TIME, OLD_TIME))
    elif when == "same" and before is not None:
        os.utime(path, ns=(before, before))


def edit_file(trial, rel, change, when="now"):
    """Applies change(bytes) -> bytes or None to the file in both trees."""
    done = False
    for root in (trial.user, trial.root):
        path = root / rel
        if not path.is_file():
            continue
        before = path.stat().st_mtime_ns
        data = change(path.read_bytes())
        if data is None:
            continue
        path.write_bytes(data)
        set_time(path, when, before)
        done = True
    return done


def op_sub(trial, e):
    old, new = e["old"].encode(), e["new"].encode()
    return edit_file(trial, e["path"], lambda d: d.replace(old, new, 1) if old in d else None,
                     e.get("time", "now"))


def op_append(trial, e):
    return edit_file(trial, e["path"], lambda d: d + e["text"].encode(), e.get("time", "now"))


def op_insert(trial, e):
    """Puts a line back before the first of the given lines that is there."""
    line = e["line"].encode() + b"\n"

    def change(data):
        lines = data.splitlines(True)
        if line in lines:
            return None
        for anchor in e["before"]:
            anchor = anchor.encode() + b"\n"
            if anchor in lines:
                i = lines.index(anchor)
                return b"".join(lines[:i] + [line] + lines[i:])
        return data + line
    return edit_file(trial, e["path"], change, e.get("time", "now"))


def op_write(trial, e):
    for root in (trial.user, trial.root):
        path = root / e["path"]
        before = path.stat().st_mtime_ns if path.exists() else None
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(e["text"].encode())
        set_time(path, e.get("time", "now"), before)
    return True


def op_copy(trial, e):
    """Replaces a file by a copy of another (an "orig:" source is the
    example as shipped), dated now, old, or with the replaced file's time."""
    src = e["src"]
    done = False
    for root in (trial.user, trial.root):
        source = REPO / "examples" / src[5:] if src.startswith("orig:") else root / src
        path = root / e["path"]
        if not source.is_file() or not path.parent.is_dir():
            continue
        before = path.stat().st_mtime_ns if path.exists() else None
        path.write_bytes(source.read_bytes())
        set_time(path, e.get("time", "now"), before)
        done = True
    return done


def op_touch(trial, e):
    path = trial.root / e["path"]
    if not path.exists():
        return False
    if e.get("time") == "old":
        os.utime(path, (OLD_TIME, OLD_TIME))
    else:
        os.utime(path)
    return True


def op_wav(trial, e):
    """A new sound of the same format in the file: a tone of a seeded pitch."""
    def change(data):
        tmp = trial.base / "tone.wav"
        tmp.write_bytes(data)
        with wave.open(str(tmp)) as w:
            params = w.getparams()
        rng = random.Random(e["seed"])
        period = rng.randint(8, 60)
        frames = bytearray()
        for i in range(params.nframes):
            level = 0.5 + 0.45 * (1 if (i // (period // 2)) % 2 else -1) * rng.random()
            for _ in range(params.nchannels):
                if params.sampwidth == 1:
                    frames += bytes([int(level * 255)])
                else:
                    frames += struct.pack("<h", int((level - 0.5) * 65534))
        with wave.open(str(tmp), "wb") as w:
            w.setparams(params)
            w.writeframes(bytes(frames))
        return tmp.read_bytes()
    return edit_file(trial, e["path"], change, e.get("time", "now"))


def op_midi(trial, e):
    """The tune's notes moved by a number of semitones (midicsv/csvmidi)."""
    def change(data):
        tmp = trial.base / "tune.mid"
        tmp.write_bytes(data)
        csv = subprocess.run(["midicsv", str(tmp)], capture_output=True, text=True).stdout
        out = []
        for line in csv.splitlines():
            f = [x.strip() for x in line.split(",")]
            if len(f) >= 6 and f[2] in ("Note_on_c", "Note_off_c"):
                f[4] = str(min(127, max(0, int(f[4]) + e["delta"])))
            out.append(", ".join(f))
        made = subprocess.run(["csvmidi", "-", str(tmp)], input="\n".join(out) + "\n",
                              capture_output=True, text=True)
        return tmp.read_bytes() if made.returncode == 0 else None
    return edit_file(trial, e["path"], change, e.get("time", "now"))


def op_rename(trial, e):
    moved = False
    for root in (trial.user, trial.root):
        src, dst = root / e["path"], root / e["to"]
        if src.exists() and not dst.exists():
            dst.parent.mkdir(parents=True, exist_ok=True)
            src.rename(dst)
            moved = True
    if moved:
        for rel, old, new in e.get("refs", []):
            op_sub(trial, {"path": rel, "old": old, "new": new})
    return moved


def op_delete(trial, e):
    done = False
    for root in (trial.user, trial.root):
        path = root / e["path"]
        if path.exists():
            path.unlink()
            done = True
    return done


def prj_section(data, section):
    """The span (start, end) of a section's lines in a project file."""
    text = data.decode()
    start = text.find("[" + section + "]\n")
    if start < 0:
        return text, -1, -1
    start = text.index("\n", start) + 1
    end = text.find("\n[", start)
    end = len(text) if end < 0 else end + 1
    return text, start, end


def renumber(lines):
    files = [l for l in lines if re.match(r"File\d+ = ", l)]
    files.sort(key=lambda l: int(re.match(r"File(\d+)", l).group(1)))
    others = [l for l in lines if l not in files]
    return ["File%d = %s" % (i + 1, l.split(" = ", 1)[1]) for i, l in enumerate(files)] + others


def op_project_file(trial, e):
    """Adds a file to a folder of the project (writing it when text is
    given) or removes it from the folder (and deletes it when asked)."""
    prj = e["prj"]
    section = e["section"]
    name = e["name"]

    def change(data):
        text, start, end = prj_section(data, section)
        if start < 0:
            return None
        lines = [l for l in text[start:end].split("\n") if l.strip()]
        listed = [l for l in lines if l.endswith(" = " + name) and l.startswith("File")]
        if e["add"]:
            if listed:
                return None
            lines.append("File99 = " + name)
        else:
            if not listed:
                return None
            lines = [l for l in lines if l not in listed]
            if e.get("active_back"):
                lines = [("Active_File = " + e["active_back"]) if l.startswith("Active_File")
                         else l for l in lines]
        body = "\n".join(renumber(lines)) + "\n"
        if end < len(text):
            body += "\n"
        return (text[:start] + body + text[end:]).encode()
    done = edit_file(trial, prj, change)
    folder = Path(prj).parent
    if e["add"] and "text" in e and done:
        op_write(trial, {"path": str(folder / name.replace("\\", "/")), "text": e["text"]})
    if not e["add"] and e.get("delete") and done:
        op_delete(trial, {"path": str(folder / name)})
    return done


def op_active(trial, e):
    """Makes a definition file the active one; copied from the active one
    and added to the project first when it is not there."""
    prj = e["prj"]
    folder = Path(prj).parent
    data = (trial.user / prj).read_bytes()
    text, start, end = prj_section(data, "Internal Resource Folder")
    if start < 0:
        return False
    current = re.search(r"Active_File = (.*)", text[start:end])
    if current is None or current.group(1) == e["name"]:
        return False
    if not (trial.user / folder / e["name"]).exists():
        op_copy(trial, {"src": str(folder / current.group(1)), "path": str(folder / e["name"])})
    op_project_file(trial, {"prj": prj, "section": "Internal Resource Folder",
                            "name": e["name"], "add": True})
    return op_sub(trial, {"path": prj, "old": "Active_File = " + current.group(1) + "\n",
                          "new": "Active_File = " + e["name"] + "\n"})


def op_options(trial, e):
    prj = e["prj"]
    words = []
    for setting in e["set"]:
        words += ["--set", setting]
    for root in (trial.user, trial.root):
        if (root / prj).exists():
            trial.run_vacmd(root, *words, "options", str(root / prj))
    return True


def op_mask(trial, e):
    """`VaCmd mask-option PROJECT HEX` in both copies: on the K640, K720 and
    K630 chips the mask option gives the system clock."""
    prj = e["prj"]
    for root in (trial.user, trial.root):
        if (root / prj).exists():
            trial.run_vacmd(root, "mask-option", str(root / prj), e["hex"])
    return True


def op_chip(trial, e):
    """Changes the project's chip (its name and variant) to another."""
    def change(data):
        text = data.decode()
        made = re.sub(r"^(ChipName|ChipVariant) = .*$", lambda m: m.group(1) + " = " + e["chip"],
                      text, flags=re.M)
        return None if made == text else made.encode()
    return edit_file(trial, e["prj"], change)


def op_damage(trial, e):
    path = trial.root / e["path"]
    if not path.is_file():
        return False
    if e["how"] == "delete":
        path.unlink()
    elif e["how"] == "truncate":
        data = path.read_bytes()
        path.write_bytes(data[: len(data) // 2])
    else:  # one byte changed, the file's time kept
        before = path.stat().st_mtime_ns
        data = bytearray(path.read_bytes())
        if not data:
            return False
        data[e.get("at", 0) % len(data)] ^= 0x55
        path.write_bytes(bytes(data))
        os.utime(path, ns=(before, before))
    return True


def op_kill(trial, e):
    trial.run_vacmd(trial.root, "build", str(trial.root / trial.project_rel),
                    kill_after=e["after"])
    return True


def op_clean(trial, e):
    trial.run_vacmd(trial.root, "clean", str(trial.root / trial.project_rel))
    return True


def op_move(trial, e):
    if e["name"] == trial.name:
        return False
    old = trial.root
    trial.name = e["name"]
    old.rename(trial.root)
    return True


def op_restart(trial, e):
    """Starts the incremental copy again from the user's files, as if copied
    anew: a fixed case sets up a state that the shipped example lacks."""
    shutil.rmtree(trial.root)
    shutil.copytree(trial.user, trial.root, symlinks=True)
    return True


def op_nothing(trial, e):
    return True


WAIT_LINE = re.compile(r"^Waiting for another VaCmd on .+ to finish\.$")


def op_together(trial, e):
    """Two builds of the copy started at once (`VaCmd build P & VaCmd build
    P`): each must end as a fresh build does, in exit status and errors
    (the one that found the project busy after its wait line), and what
    they leave must be the fresh build's products: never a mixed image with
    exit 0."""
    root = trial.root
    cmd = [trial.vacmd, "-q", e.get("command", "build"), str(root / trial.project_rel)]
    procs = [subprocess.Popen(cmd, cwd=root, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, errors="replace") for _ in range(2)]
    streams = [proc.communicate(timeout=BUILD_TIMEOUT) for proc in procs]
    ended = [(proc.returncode, out, err) for proc, (out, err) in zip(procs, streams)]
    fresh = trial.fresh_build()
    left = Outcome.read(root, trial.project_dir(), subprocess.CompletedProcess(cmd, 0, "", ""))
    waits = 0
    for number, (status, out, err) in enumerate(ended, 1):
        outcome = Outcome.read(root, trial.project_dir(),
                               subprocess.CompletedProcess(cmd, status, out, err))
        outcome.products = left.products
        waited = sum(1 for line in err.splitlines() if WAIT_LINE.match(line))
        waits += waited
        trial.pending += ["build %d of two at once%s: %s"
                          % (number, " (after the wait line)" if waited else "", d)
                          for d in compare(outcome, fresh)]
        if waited > 1:
            trial.pending.append("build %d of two at once said %d times that it waits"
                                 % (number, waited))
    return True


OPS = {
    "sub": op_sub, "append": op_append, "insert": op_insert, "write": op_write,
    "copy": op_copy, "touch": op_touch, "wav": op_wav, "midi": op_midi,
    "rename": op_rename, "delete": op_delete, "project-file": op_project_file,
    "active": op_active, "options": op_options, "mask": op_mask, "chip": op_chip,
    "damage": op_damage,
    "kill": op_kill, "clean": op_clean, "move": op_move, "restart": op_restart,
    "rebuild": op_nothing,
    "build": op_nothing,
    "together": op_together,
}


def describe(e):
    fields = ", ".join("%s=%s" % (k, json.dumps(v)) for k, v in e.items() if k != "op")
    return "%s(%s)" % (e["op"], fields)


def apply_edit(trial, e):
    """Applies an edit; returns the command to run after it: "build",
    "rebuild", or None when the next edit follows without a build."""
    OPS[e["op"]](trial, e)
    return e.get("then", "rebuild" if e["op"] == "rebuild" else "build")


def step(trial, e):
    """An edit and the build after it; the differences from a fresh build."""
    command = apply_edit(trial, e)
    pending, trial.pending = trial.pending, []
    if pending:
        return pending
    if command is None:
        return []
    return compare(trial.build(trial.root, command), trial.fresh_build())


# --------------------------------------------------------------------------
# Replaying a sequence: build, then after each edit build and compare.


def run_sequence(vacmd, example, base, cache, next_edit):
    """Builds a new copy, then takes edits from next_edit(trial, count) until
    it gives None, building after each. Returns the edits made up to the
    first build that differs from the fresh one, with the differences (no
    edit: the first build differs), or None."""
    trial = Trial(vacmd, example, base, cache)
    edits = []
    try:
        diff = compare(trial.build(trial.root), trial.fresh_build())
        while not diff:
            e = next_edit(trial, len(edits))
            if e is None:
                return None
            edits.append(e)
            diff = step(trial, e)
        return edits, diff
    finally:
        trial.close()


def replay(vacmd, example, edits, base, cache):
    """Replays the edits on a new copy. Returns (index, differences) of the
    first build that differs from the fresh one (index -1: the first build,
    before any edit), or None."""
    found = run_sequence(vacmd, example, base, cache,
                         lambda trial, i: edits[i] if i < len(edits) else None)
    return None if found is None else (len(found[0]) - 1, found[1])


def shrink(vacmd, example, edits, base, cache, budget, until):
    """Drops edits while the replay still differs: first halves, then one at
    a time. budget bounds the replays, until (a time.monotonic()) the time."""
    found = replay(vacmd, example, edits, base, cache)
    if found is None:
        return edits, None
    edits = edits[: found[0] + 1]
    diff = found[1]
    chunk = max(1, len(edits) // 2)
    while chunk >= 1 and budget > 0:
        i = 0
        while i < len(edits) and budget > 0 and time.monotonic() < until:
            trial_edits = edits[:i] + edits[i + chunk:]
            budget -= 1
            found = replay(vacmd, example, trial_edits, base, cache)
            if found is not None:
                edits = trial_edits[: found[0] + 1]
                diff = found[1]
            else:
                i += chunk
        chunk //= 2
    return edits, diff


# --------------------------------------------------------------------------
# Random edits, each drawn from what the user's files hold now.


def user_files(trial, suffixes):
    files = []
    for folder in trial.folders:
        for path in sorted((trial.user / folder).rglob("*")):
            if path.is_file() and path.suffix.lower() in suffixes and "Output" not in path.parts:
                files.append(str(path.relative_to(trial.user)))
    return files


def gen_source(rng, trial):
    files = user_files(trial, {".asm", ".inc", ".cwf"})
    if not files:
        return None
    path = rng.choice(files)
    text = (trial.user / path).read_text(errors="replace")
    when = rng.choice(["now", "now", "same", "old"])
    added = re.findall(r"^(\t(?:DB\t\$[0-9A-F]{2}|NOP|LDA\t#NoSuchLabel|BOGUS\t1)|; edit \d+)\n",
                       text, re.M)
    if added and rng.random() < 0.4:
        return {"op": "sub", "path": path, "old": rng.choice(added) + "\n", "new": "",
                "time": when}
    if path.endswith(".cwf"):
        # Statements and a bad line, not only comments: each is translated.
        line = rng.choice(["; edit %d\n" % rng.randint(1, 99), "\tNOP\n",
                           "\tDB\t$%02X\n" % rng.randint(0, 255), "\tBOGUS\t1\n"])
    else:
        line = rng.choice(["\tDB\t$%02X\n" % rng.randint(0, 255), "\tNOP\n",
                           "; edit %d\n" % rng.randint(1, 99), "\tLDA\t#NoSuchLabel\n"])
    if path.endswith(".inc"):
        counts = re.findall(r"StepCount\tEQU\t\d+", text)
        if counts and rng.random() < 0.6:
            return {"op": "sub", "path": path, "old": counts[0],
                    "new": "StepCount\tEQU\t%d" % rng.randint(1, 9), "time": when}
        line = "; edit %d\n" % rng.randint(1, 99)
    return {"op": "append", "path": path, "text": line, "time": when}


def gen_definition(rng, trial):
    files = user_files(trial, {".nres"})
    if not files:
        return None
    path = rng.choice(files)
    orig_path = REPO / "examples" / path
    text = (trial.user / path).read_text()
    lines = text.splitlines()
    entries = [l for l in lines if l.startswith(("RES\t", "EQU\t"))]
    orig = orig_path.read_text().splitlines() if orig_path.exists() else []
    missing = [l for l in orig if l.startswith(("RES\t", "EQU\t")) and l not in lines]
    when = rng.choice(["now", "now", "same"])
    choice = rng.random()
    if missing and choice < 0.35:
        line = rng.choice(missing)
        after = orig[orig.index(line) + 1:]
        return {"op": "insert", "path": path, "line": line, "before": after, "time": when}
    if entries and choice < 0.55:
        return {"op": "sub", "path": path, "old": rng.choice(entries) + "\n", "new": "",
                "time": when}
    res = [l for l in entries if l.startswith("RES\t")]
    if res and choice < 0.8:
        line = rng.choice(res)
        f = line.split("\t")
        if len(f) >= 4:
            f[3] = "1" if f[3] == "0" else "0"  # internal or external ROM
            if rng.random() < 0.5 and len(f) >= 8:
                f[7] = str(rng.randint(0, 3))  # the VEL level
            return {"op": "sub", "path": path, "old": line, "new": "\t".join(f), "time": when}
    names = [Path(l.split("\t")[1]).stem for l in res if len(l.split("\t")) > 1]
    if len(names) >= 2:
        eq = "EQU\tEq%d\t1\t0\t1\t%s + %s\n" % (rng.randint(1, 9), names[0], names[-1])
        return {"op": "append", "path": path, "text": eq, "time": when}
    return None


def gen_table(rng, trial):
    files = [f for f in user_files(trial, {".idt"}) if not f.endswith("Instruments.idt")]
    if not files:
        return None
    path = rng.choice(files)
    text = (trial.user / path).read_text()
    when = rng.choice(["now", "same", "old"])
    samples = re.findall(r"^Sample .*$", text, re.M)
    envelopes = re.findall(r"^Envelope .*$", text, re.M)
    if samples and rng.random() < 0.6:
        line = rng.choice(samples)
        f = line.split(" ")
        if rng.random() < 0.5:
            f[-1] = "1" if f[-1] == "0" else "0"  # the HQ flag
        else:
            f[2] = rng.choice(["16000", "12000", "22050"])
        return {"op": "sub", "path": path, "old": line, "new": " ".join(f), "time": when}
    if envelopes:
        line = rng.choice(envelopes)
        new = "Envelope %.2f 0.2 0.8 0.3" % rng.choice([0.01, 0.05, 0.1])
        return {"op": "sub", "path": path, "old": line, "new": new, "time": when}
    return {"op": "append", "path": path, "text": "; edit\n", "time": when}


def gen_sound(rng, trial):
    wavs = user_files(trial, {".wav"})
    mids = user_files(trial, {".mid"})
    inss = user_files(trial, {".ins"})
    kinds = [k for k, files in (("wav", wavs), ("mid", mids), ("ins", inss)) if files]
    if not kinds:
        return None
    kind = rng.choice(kinds)
    when = rng.choice(["now", "now", "same", "old"])
    if kind == "wav":
        path = rng.choice(wavs)
        if rng.random() < 0.5:
            return {"op": "wav", "path": path, "seed": rng.randint(1, 10 ** 6), "time": when}
        return {"op": "copy", "src": "orig:" + rng.choice(wavs), "path": path, "time": when}
    if kind == "mid":
        path = rng.choice(mids)
        if rng.random() < 0.3:
            return {"op": "copy", "src": "orig:" + path, "path": path, "time": when}
        return {"op": "midi", "path": path, "delta": rng.choice([-2, -1, 1, 2]), "time": when}
    path = rng.choice(inss)
    text = (trial.user / path).read_text()
    if "bogus" in text and rng.random() < 0.5:
        return {"op": "sub", "path": path, "old": "bogus line\n", "new": "", "time": when}
    if rng.random() < 0.4:
        return {"op": "append", "path": path, "text": "bogus line\n", "time": when}
    further = re.findall(r"further = 0x[0-9a-fA-F]+", text)
    if further:
        return {"op": "sub", "path": path, "old": further[0],
                "new": "further = 0x%02x" % rng.randint(0x20, 0x2f), "time": when}
    return None


def gen_time(rng, trial):
    files = user_files(trial, {".asm", ".inc", ".nres", ".idt", ".mid", ".wav", ".ins",
                               ".cwf", ".prj", ".bin", ".loc"})
    path = rng.choice(files)
    if rng.random() < 0.6:
        return {"op": "touch", "path": path, "time": rng.choice(["now", "old"])}
    return {"op": "copy", "src": "orig:" + path, "path": path,
            "time": rng.choice(["old", "same"])}


def gen_rename(rng, trial):
    """A sound or a source renamed (or renamed back), with its references
    changed as a user would, an include moved between its search folders,
    or a file deleted."""
    candidates = []
    nres_files = user_files(trial, {".nres"})
    asm_files = user_files(trial, {".asm"})
    for nres in nres_files:
        text = (trial.user / nres).read_text()
        for rel in re.findall(r"^RES\t((?:\.\./\w+/)?Sounds/\w+\.wav)\t", text, re.M):
            stem = Path(rel).stem
            new = stem[:-1] if stem.endswith("2") else stem + "2"
            refs = []
            for other in nres_files:  # every definition that names the file
                refs += [[other, "/%s.wav\t" % stem, "/%s.wav\t" % new],
                         [other, "\t%s +" % stem, "\t%s +" % new],
                         [other, "+ %s\n" % stem, "+ %s\n" % new]]
            refs += [[asm, "PLAY %s " % stem, "PLAY %s " % new] for asm in asm_files]
            folder = (Path(nres).parent / rel).parent
            candidates.append({"op": "rename", "path": os.path.normpath(folder / (stem + ".wav")),
                               "to": os.path.normpath(folder / (new + ".wav")), "refs": refs})
    for folder in trial.folders:
        prjs = user_files(trial, {".prj"})
        for asm in user_files(trial, {".asm"}):
            name = Path(asm).name
            if name == "Main.asm" or Path(asm).parent.name != folder:
                continue
            new = name.replace("2.asm", ".asm") if name.endswith("2.asm") else \
                name.replace(".asm", "2.asm")
            refs = [[p, "= " + name + "\n", "= " + new + "\n"] for p in prjs] + \
                   [[p, "\\" + name + "\n", "\\" + new + "\n"] for p in prjs]
            candidates.append({"op": "rename", "path": asm, "to": str(Path(asm).parent / new),
                               "refs": refs})
    incs = user_files(trial, {".inc"})
    for inc in incs:
        p = Path(inc)
        if p.parent.name == "Sounds":
            candidates.append({"op": "rename", "path": inc, "to": str(p.parent.parent / p.name)})
        else:
            candidates.append({"op": "rename", "path": inc, "to": str(p.parent / "Sounds" / p.name)})
    for inc in incs:  # a file of the same name in the project folder shadows it
        p = Path(inc)
        if p.parent.name == "Sounds" and not (trial.user / p.parent.parent / p.name).exists():
            candidates.append({"op": "write", "path": str(p.parent.parent / p.name),
                               "text": (trial.user / inc).read_text() + "; shadow\n"})
    # A file deleted without more ado: the builds fail, both with its error.
    for path in user_files(trial, {".wav", ".mid", ".ins", ".inc", ".bin"}):
        candidates.append({"op": "delete", "path": path})
    if not candidates:
        return None
    return rng.choice(candidates)


def gen_project(rng, trial):
    prj = trial.project_rel
    text = (trial.user / prj).read_text()
    folder = Path(prj).parent
    choice = rng.random()
    if choice < 0.35:
        if "Second.asm" in text:
            return {"op": "project-file", "prj": prj, "section": "Internal Asm Folder",
                    "name": "Second.asm", "add": False, "delete": rng.random() < 0.7}
        body = {"r720demo": "\tCHIP\tR720\n\tINCLUDE\tPlay.inc\nSecond:\n\tPLAY Extra\n\tRTS\n",
                "cuedemo": "; a second CueWeave file\n"}.get(trial.example,
                                                            "\tPUBLIC\tSecond\nSecond:\tRTS\n")
        if trial.example == "cuedemo":
            return None
        return {"op": "project-file", "prj": prj, "section": "Internal Asm Folder",
                "name": "Second.asm", "add": True, "text": body}
    if choice < 0.65:
        current = re.search(r"Active_File = (.*)", text)
        if current is None:
            return None
        names = re.findall(r"^File\d+ = (.*\.nres)$", text, re.M)
        other = [n for n in names if n != current.group(1)]
        if other and rng.random() < 0.6:
            return {"op": "active", "prj": prj, "name": rng.choice(other)}
        return {"op": "active", "prj": prj, "name": "Alt.nres"}
    settings = [["Assembler:1076=%d" % rng.randint(0, 1)],
                ["Linker:1073=%d" % rng.randint(0, 1)]]
    if trial.example in ("demo", "otpdemo"):
        settings.append(["Assembler:1074=" + rng.choice(["DEMO_BOARD", "", "DEMO_BOARD WDTIMER",
                                                         "DEBUG"])])
    if "ZSynR720" in text:
        settings.append(["SysClk:9005=%d" % rng.choice([6000, 8000, 9000])])
    del folder
    return {"op": "options", "prj": prj, "set": rng.choice(settings)}


def gen_output(rng, trial):
    out_dir = trial.root / trial.project_dir() / "Output"
    user_out = trial.user / trial.project_dir() / "Output"
    files = [p for p in sorted(out_dir.rglob("*")) if p.is_file() and
             not (user_out / p.relative_to(out_dir)).exists()] if out_dir.is_dir() else []
    files += [p for p in sorted((trial.root / trial.project_dir()).glob("*"))
              if p.is_file() and not (trial.user / trial.project_dir() / p.name).exists()]
    if not files:
        return None
    path = rng.choice(files)
    return {"op": "damage", "path": str(path.relative_to(trial.root)),
            "how": rng.choice(["delete", "delete", "truncate", "flip"]),
            "at": rng.randint(0, 4096)}


def gen_other(rng, trial):
    choice = rng.random()
    if choice < 0.4:
        return {"op": "kill", "after": round(rng.uniform(0.02, 0.8), 3)}
    if choice < 0.6:
        return {"op": "move", "name": rng.choice([n for n in MOVE_NAMES if n != trial.name])}
    if choice < 0.8:
        return {"op": "clean"}
    return {"op": "rebuild"}


def gen_input(rng, trial):
    """A file the build reads besides the sources and their includes: a
    recorded input deleted (a definition file, the instrument table, the
    locate template, the test-code file), a sound that only an equation
    names added and changed, an instrument file of a DEFINS shadowed by a
    copy in the project folder, an include renamed in case and a second
    spelling of its name added, the user configuration edited."""
    folder = Path(trial.project_rel).parent
    here = trial.user / folder
    names = sorted(p.name for p in here.iterdir() if p.is_file())
    candidates = [{"op": "delete", "path": str(folder / n)} for n in names
                  if n.lower().endswith((".nres", ".idt", ".loc")) and n != "Instruments.idt"]
    test_code = folder / "Output" / "K630LP320.TST"
    if (trial.user / test_code).exists():
        candidates.append({"op": "delete", "path": str(test_code)})
    nres = here / "Demo.nres"
    if trial.example == "demo" and nres.exists():
        ding = folder / "Sounds" / "Ding.wav"
        if not (trial.user / ding).exists():
            candidates.append({"op": "copy", "src": "orig:demo/Sounds/Kick.wav", "path": str(ding)})
        elif "\tDing\n" not in nres.read_text():
            candidates.append({"op": "append", "path": str(folder / "Demo.nres"),
                               "text": DING_EQUATION})
        else:
            candidates.append({"op": "copy", "src": "orig:demo/Sounds/" +
                               rng.choice(["PianoHigh.wav", "Hello.wav", "Kick.wav"]),
                               "path": str(ding), "time": rng.choice(["now", "same"])})
    for ins in user_files(trial, {".ins"}):
        shadow = folder / Path(ins).name
        if Path(ins).parent == folder:
            continue
        if (trial.user / shadow).exists():
            candidates.append({"op": "delete", "path": str(shadow)})
        else:
            text = (trial.user / ins).read_text()
            text = re.sub(r"further = 0x[0-9a-fA-F]+",
                          "further = 0x%02x" % rng.randint(0x20, 0x2f), text)
            candidates.append({"op": "write", "path": str(shadow), "text": text})
    for inc in user_files(trial, {".inc"}):
        p = Path(inc)
        if p.parent != folder or p.name.lower() == p.name or p.name.upper() == p.name:
            continue
        lower = p.parent / p.name.lower()
        if not (trial.user / lower).exists():
            candidates.append({"op": "rename", "path": inc, "to": str(lower)})
    for inc in user_files(trial, {".inc"}):
        p = Path(inc)
        upper = p.parent / p.name.upper()
        if p.name == p.name.lower() and not (trial.user / upper).exists():
            candidates.append({"op": "write", "path": str(upper),
                               "text": (trial.user / inc).read_text() + "; another spelling\n"})
    config = folder / "User_Configuration.ini"
    if (trial.user / config).exists():
        text = (trial.user / config).read_text()
        value = "0" if "PAGE0_USER_RAM = 1" in text else "1"
        candidates.append({"op": "sub", "path": str(config),
                           "old": "PAGE0_USER_RAM = " + ("1" if value == "0" else "0"),
                           "new": "PAGE0_USER_RAM = " + value})
        candidates.append({"op": "delete", "path": str(config)})
    return rng.choice(candidates) if candidates else None


# The chips an example is built for, each with one the other examples use:
# a chip with reserved ranges and one without, where the sources allow.
CHIP_CHOICES = {
    "cuedemo": ["R720D", "K720L330"],
    "insdemo": ["K720L330", "K640L330"],
    "r720demo": ["R720D", "K720L330"],
    "otpdemo": ["K630LP320", "K640L330"],
    "demo": ["K640L330", "K720L330"],
}


def gen_chip(rng, trial):
    text = (trial.user / trial.project_rel).read_text()
    current = re.search(r"^ChipName = (.*)$", text, re.M)
    chips = [c for c in CHIP_CHOICES.get(trial.example, []) if not current or c != current.group(1)]
    if not chips:
        return None
    return {"op": "chip", "prj": trial.project_rel, "chip": rng.choice(chips)}


# Each kind of random edit, its name (for --skip) and its weight.
GENERATORS = [("source", gen_source, 4), ("definition", gen_definition, 3),
              ("table", gen_table, 2), ("sound", gen_sound, 3), ("time", gen_time, 3),
              ("rename", gen_rename, 2), ("project", gen_project, 2), ("output", gen_output, 3),
              ("other", gen_other, 3), ("input", gen_input, 2), ("chip", gen_chip, 1)]
# --skip old-times: no edit leaves a file dated before or at its last time.
OLD_TIMES = "old-times"


def random_edit(rng, trial, skip):
    kinds = [(gen, weight) for name, gen, weight in GENERATORS if name not in skip]
    while True:
        gen = rng.choices([g for g, _ in kinds], [w for _, w in kinds])[0]
        e = gen(rng, trial)
        if e is not None and not (OLD_TIMES in skip and e.get("time") in ("old", "same")):
            return e


def round_seed(seed, example, number):
    return int(hashlib.sha1(("%s:%s:%d" % (seed, example, number)).encode()).hexdigest()[:12], 16)


def random_round(vacmd, example, seed, number, steps, skip, base, cache):
    """One round: random edits, each followed by a build compared with a
    fresh one. Returns the edits up to the first mismatch and its
    differences, or None."""
    rng = random.Random(round_seed(seed, example, number))
    return run_sequence(vacmd, example, base, cache,
                        lambda trial, i: random_edit(rng, trial, skip) if i < steps else None)


# --------------------------------------------------------------------------
# Fixed cases: known edit sequences, each built and compared step by step.

def _res_remove(path, line):
    return {"op": "sub", "path": path, "old": line + "\n", "new": ""}


def _res_put_back(path, line, before):
    return {"op": "insert", "path": path, "line": line, "before": before}


DEMO_TUNE = "RES\tSounds/Tune.mid\t3\t0\t0\t0\t0\t0"
OTP_TUNE = "RES\t../demo/Sounds/Tune.mid\t3\t0\t0\t0\t0\t0"
R720_ANSWER = "RES\tSounds/Answer.wav\t2\t0\t0\t0\t0\t0"
R720_EXTRA = "RES\tSounds/Extra.wav\t2\t1\t0\t0\t0\t0"
R720_EQUATIONS = "".join("EQU\tEq%d\t1\t0\t1\tVoice + Answer\n" % i for i in range(1, 9))


def _damage(path):
    return {"op": "damage", "path": path, "how": "delete"}


def _kick_rename(example):
    nres = {"demo": "demo/Demo.nres", "otpdemo": "otpdemo/OtpDemo.nres"}[example]
    return {"op": "rename", "path": "demo/Sounds/Kick.wav", "to": "demo/Sounds/Kick2.wav",
            "refs": [[nres, "Sounds/Kick.wav", "Sounds/Kick2.wav"],
                     [nres, "Hello + Kick", "Hello + Kick2"]]}


FIXED_CASES = [
    ("a new instrument sample", "demo",
     [{"op": "wav", "path": "demo/Sounds/PianoLow.wav", "seed": 1}]),
    ("an instrument envelope edited", "demo",
     [{"op": "sub", "path": "demo/Demo.idt", "old": "Envelope 0.01", "new": "Envelope 0.05"}]),
    ("an instrument sample's HQ flag set", "demo",
     [{"op": "sub", "path": "demo/Demo.idt", "old": "95 0 0", "new": "95 0 1"}]),
    ("a tune's RES line removed and put back", "demo",
     [_res_remove("demo/Demo.nres", DEMO_TUNE),
      _res_put_back("demo/Demo.nres", DEMO_TUNE, ["RES\tSounds/Kick.wav\t2\t0\t0\t0\t0\t0"])]),
    ("a tune's RES line removed and put back", "otpdemo",
     [_res_remove("otpdemo/OtpDemo.nres", OTP_TUNE),
      _res_put_back("otpdemo/OtpDemo.nres", OTP_TUNE, ["RES\t../demo/Sounds/Kick.wav\t2\t0\t0\t0\t0\t0"])]),
    ("a tune's RES line removed and put back", "insdemo",
     [_res_remove("insdemo/InsDemo.nres", "RES\tSounds/Melody.mid\t3\t0\t0\t0\t0\t0"),
      _res_put_back("insdemo/InsDemo.nres", "RES\tSounds/Melody.mid\t3\t0\t0\t0\t0\t0", [])]),
    ("a sound moved to external ROM", "r720demo",
     [{"op": "sub", "path": "r720demo/R720Demo.nres", "old": R720_ANSWER,
       "new": "RES\tSounds/Answer.wav\t2\t1\t0\t0\t0\t0"}]),
    ("an external sound's RES line removed", "r720demo",
     [_res_remove("r720demo/R720Demo.nres", R720_EXTRA)]),
    ("an external sound's RES line put back", "r720demo",
     [dict(_res_remove("r720demo/R720Demo.nres", R720_EXTRA), then="rebuild"),
      _res_put_back("r720demo/R720Demo.nres", R720_EXTRA, [])]),
    ("a second source added and removed", "r720demo",
     [{"op": "sub", "path": "r720demo/Main.asm", "old": "\tPLAY Extra ; from external ROM\n",
       "new": ""},
      {"op": "project-file", "prj": "r720demo/R720Demo.prj", "section": "Internal Asm Folder",
       "name": "Second.asm", "add": True,
       "text": "\tCHIP\tR720\n\tINCLUDE\tPlay.inc\nSecond:\n\tPLAY Extra\n\tRTS\n",
       "then": "rebuild"},
      {"op": "project-file", "prj": "r720demo/R720Demo.prj", "section": "Internal Asm Folder",
       "name": "Second.asm", "add": False, "delete": True},
      {"op": "build"}]),
    ("equations added, then a copy of the definition made active", "r720demo",
     [{"op": "append", "path": "r720demo/R720Demo.nres", "text": R720_EQUATIONS,
       "then": "rebuild"},
      {"op": "active", "prj": "r720demo/R720Demo.prj", "name": "Alt.nres"}]),
    ("an equation added", "r720demo",
     [{"op": "append", "path": "r720demo/R720Demo.nres",
       "text": "EQU\tBoth\t1\t0\t1\tVoice + Answer\n"}]),
    ("the request form deleted", "demo", [_damage("demo/Output/Demo.frm")]),
    ("the report deleted", "demo", [_damage("demo/Output/Demo.rpt")]),
    ("the request form deleted", "cuedemo", [_damage("cuedemo/Output/Demo.frm")]),
    ("the report deleted", "r720demo", [_damage("r720demo/Output/R720Demo.rpt")]),
    ("the request form deleted", "insdemo", [_damage("insdemo/Output/InsDemo.frm")]),
    ("the checksum file deleted", "otpdemo", [_damage("otpdemo/Output/OtpDemo_bin.chk")]),
    ("the programming file deleted", "otpdemo", [_damage("otpdemo/Output/OtpDemo.bin")]),
    ("the request form deleted", "otpdemo", [_damage("otpdemo/Output/OtpDemo.frm")]),
    ("the request form of a second definition file deleted", "demo",
     [{"op": "active", "prj": "demo/Demo.prj", "name": "Alt.nres"},
      _damage("demo/Output/Demo_Alt.frm")]),
    ("the report of a second definition file deleted", "demo",
     [{"op": "active", "prj": "demo/Demo.prj", "name": "Alt.nres"},
      _damage("demo/Output/Demo_Alt.rpt")]),
    ("the external image of a second definition file deleted", "demo",
     [{"op": "active", "prj": "demo/Demo.prj", "name": "Alt.nres"},
      _damage("demo/Output/External/DemoExternal.bin")]),
    ("a sound renamed with its references", "demo", [_kick_rename("demo")]),
    ("a path in the dependency record changed", "demo",
     [{"op": "sub", "path": "demo/Output/Demo.dep", "old": "Kick.wav", "new": "Kicj.wav"}]),
    ("a sound replaced by an older copy, then rebuilt", "demo",
     [{"op": "copy", "src": "orig:demo/Sounds/Hello.wav", "path": "demo/Sounds/Kick.wav",
       "time": "old", "then": "rebuild"}]),
    ("an instrument sample replaced by an older copy, then rebuilt", "demo",
     [{"op": "copy", "src": "orig:demo/Sounds/PianoHigh.wav", "path": "demo/Sounds/PianoLow.wav",
       "time": "old", "then": "rebuild"}]),
    ("clean removes the instrument samples' results", "demo",
     [{"op": "copy", "src": "orig:demo/Sounds/PianoHigh.wav", "path": "demo/Sounds/PianoLow.wav",
       "time": "old", "then": None}, {"op": "clean"}]),
    ("a source changed at the same time", "demo",
     [{"op": "append", "path": "demo/Tables.asm", "text": "\tDB\t$77\n", "time": "same"}]),
    ("an include changed at the same time", "demo",
     [{"op": "sub", "path": "demo/Steps.inc", "old": "EQU\t8", "new": "EQU\t6", "time": "same"}]),
    ("a tune changed at the same time", "demo",
     [{"op": "midi", "path": "demo/Sounds/Tune.mid", "delta": 2, "time": "same"}]),
    ("a sound changed at the same time", "demo",
     [{"op": "wav", "path": "demo/Sounds/Kick.wav", "seed": 2, "time": "same"}]),
    ("an instrument file broken at the same time", "insdemo",
     [{"op": "append", "path": "insdemo/Sounds/Strings.ins", "text": "bogus line\n",
       "time": "same"}]),
    ("an include moved to a later search folder", "demo",
     [{"op": "rename", "path": "demo/Steps.inc", "to": "demo/Sounds/Steps.inc"}]),
    ("an include shadowed by a new file in an earlier folder", "demo",
     [{"op": "rename", "path": "demo/Steps.inc", "to": "demo/Sounds/Steps.inc", "then": None},
      {"op": "restart"},
      {"op": "write", "path": "demo/Steps.inc", "text": "StepCount\tEQU\t4\n"}]),
    ("the image cut short", "demo",
     [{"op": "damage", "path": "demo/Output/Demo.bin", "how": "truncate", "at": 274}]),
    ("a byte of the request form changed", "insdemo",
     [{"op": "damage", "path": "insdemo/Output/InsDemo.frm", "how": "flip", "at": 1453}]),
    ("a source's object cut short", "otpdemo",
     [{"op": "damage", "path": "otpdemo/Output/Tables.oc", "how": "truncate", "at": 2879}]),
    ("the project moved away and back", "cuedemo",
     [{"op": "move", "name": "c"}, {"op": "move", "name": "a"}]),
    ("the definition's stamp deleted, then a tune's RES line removed", "demo",
     [{"op": "damage", "path": "demo/Demo.nres.stamp", "how": "delete", "then": None},
      _res_remove("demo/Demo.nres", DEMO_TUNE)]),
    ("the kernel copy and a generated source damaged, their times kept", "cuedemo",
     [{"op": "damage", "path": "cuedemo/CWKernel.asm", "how": "flip", "at": 2703, "then": None},
      {"op": "damage", "path": "cuedemo/Output/_%IDT%_xxx.asm", "how": "flip", "at": 3777}]),
    # The mask option's clock (8192000 Hz) reaches the translated tempo and
    # the clock source of the chips whose clock it gives (of the examples,
    # only the demo's chip has a mask option).
    ("the mask option's clock changed", "demo",
     [{"op": "mask", "prj": "demo/Demo.prj", "hex": "5001000200000000"}]),
    # Two builds of a fresh copy started at once: one waits for the other.
    ("two builds started at once", "r720demo", [{"op": "restart", "then": None}, {"op": "together"}]),
    ("two builds started at once", "otpdemo", [{"op": "restart", "then": None}, {"op": "together"}]),
    ("two builds started at once", "insdemo", [{"op": "restart", "then": None}, {"op": "together"}]),
    ("an option set, then the project file put back at its old time", "cuedemo",
     [{"op": "options", "prj": "cuedemo/Demo.prj", "set": ["SysClk:9005=6000"]},
      {"op": "copy", "src": "orig:cuedemo/Demo.prj", "path": "cuedemo/Demo.prj", "time": "same"}]),
]


# Inputs that a build reads besides the sources and their includes: each
# recorded input deleted, a sound that only an equation names, a file that
# a look-up would now find elsewhere or in another spelling, and the
# firmware library's user configuration.
LOCATE_DATA = "LOCATE: DATA AT 09000H\n"
DING_EQUATION = "EQU\tChime2\t1\t0\t1\tDing\n"
PLAY_INC_OTHER = ("PLAYREQ\t\tEQU\t$E0\n"
                  "PLAY8\t\tMACRO\tsound\n\t\tLDA\t#.LOW.sound\n\t\tSTA\tPLAYREQ+1\n"
                  "\t\tLDA\t#.HIGH.sound\n\t\tSTA\tPLAYREQ+2\n\t\tENDM\n")

FIXED_CASES += [
    ("the instrument table deleted", "demo", [{"op": "delete", "path": "demo/Demo.idt"}]),
    ("the definition file deleted", "demo", [{"op": "delete", "path": "demo/Demo.nres"}]),
    ("the definition file deleted", "otpdemo", [{"op": "delete", "path": "otpdemo/OtpDemo.nres"}]),
    ("the test-code file deleted", "otpdemo",
     [{"op": "delete", "path": "otpdemo/Output/K630LP320.TST"}]),
    ("the definition file deleted", "insdemo", [{"op": "delete", "path": "insdemo/InsDemo.nres"}]),
    ("a section located in the locate template, then the template deleted", "demo",
     [{"op": "append", "path": "demo/Demo.loc", "text": LOCATE_DATA},
      {"op": "delete", "path": "demo/Demo.loc"}]),
    ("a sound named only by an equation made longer, then touched", "demo",
     [{"op": "copy", "src": "orig:demo/Sounds/Kick.wav", "path": "demo/Sounds/Ding.wav",
       "then": None},
      {"op": "append", "path": "demo/Demo.nres", "text": DING_EQUATION},
      {"op": "copy", "src": "orig:demo/Sounds/PianoHigh.wav", "path": "demo/Sounds/Ding.wav"},
      {"op": "touch", "path": "demo/Sounds/Ding.wav"}]),
    ("an instrument file shadowed by an edited copy in the project folder", "insdemo",
     [{"op": "copy", "src": "insdemo/Sounds/Strings.ins", "path": "insdemo/Strings.ins",
       "then": None},
      {"op": "sub", "path": "insdemo/Strings.ins", "old": "further = 0x21",
       "new": "further = 0x2a"}]),
    ("an include renamed in case, then another spelling added", "r720demo",
     [{"op": "rename", "path": "r720demo/Play.inc", "to": "r720demo/play.inc"},
      {"op": "write", "path": "r720demo/PLAY.INC", "text": PLAY_INC_OTHER}]),
    ("the user configuration edited", "demo",
     [{"op": "sub", "path": "demo/User_Configuration.ini", "old": "PAGE0_USER_RAM = 1",
       "new": "PAGE0_USER_RAM = 0"}]),
]

# --------------------------------------------------------------------------
# The CueWeave source and the kernel a project keeps, the locate template,
# and the chip: edits that reach the image only through the kernel, the
# CueWeave translation, the locate template or the chip's own objects.


CUEWEAVE_KERNEL = "; CueWeave kernel of the R720 family.\nCWKernel:\n\tRTS\n"


def _chip_there_and_back(prj, there, back):
    return [{"op": "chip", "prj": prj, "chip": there}, {"op": "chip", "prj": prj, "chip": back}]


FIXED_CASES += [
    ("a statement appended to the CueWeave source", "cuedemo",
     [{"op": "append", "path": "cuedemo/Demo.cwf", "text": "\tNOP\n"}]),
    ("a data byte, then a bad line, appended to the CueWeave source", "cuedemo",
     [{"op": "append", "path": "cuedemo/Demo.cwf", "text": "\tDB\t$E6\n"},
      {"op": "append", "path": "cuedemo/Demo.cwf", "text": "\tBOGUS\t1\n"}]),
    ("a byte-order mark put before the CueWeave source", "cuedemo",
     [{"op": "sub", "path": "cuedemo/Demo.cwf", "old": "; CueWeave", "new": "\ufeff; CueWeave"}]),
    ("a statement, then a bad line, in the kernel the project keeps", "cuedemo",
     [{"op": "options", "prj": "cuedemo/Demo.prj", "set": ["Builder:10002=0"]},
      {"op": "write", "path": "cuedemo/CWKernel.asm", "text": CUEWEAVE_KERNEL + "\tNOP\n"},
      {"op": "append", "path": "cuedemo/CWKernel.asm", "text": "\tBOGUS\t1\n"}]),
    ("the locate template deleted", "demo",
     [{"op": "delete", "path": "demo/Demo.loc", "then": "rebuild"}]),
    ("the chip changed and back", "cuedemo",
     _chip_there_and_back("cuedemo/Demo.prj", "K720L330", "R720D")),
    ("the chip changed, then cleaned and rebuilt", "cuedemo",
     [{"op": "chip", "prj": "cuedemo/Demo.prj", "chip": "K720L330"}, {"op": "clean"},
      {"op": "rebuild"}]),
    ("the chip changed and back", "insdemo",
     _chip_there_and_back("insdemo/InsDemo.prj", "K640L330", "K720L330")),
    ("the chip changed and back", "r720demo",
     _chip_there_and_back("r720demo/R720Demo.prj", "K720L330", "R720D")),
    ("the chip changed and back", "otpdemo",
     _chip_there_and_back("otpdemo/OtpDemo.prj", "K640L330", "K630LP320")),
]


# --------------------------------------------------------------------------


def report(lines, lock):
    with lock:
        print("\n".join(lines), flush=True)


def show_sequence(edits):
    if not edits:
        return ["    (no edit: the first build already differs)"]
    return ["    %d. %s" % (i + 1, describe(e)) for i, e in enumerate(edits)]


def run_fixed(args, work, cache, lock, selected):
    cases = [(i, c) for i, c in enumerate(FIXED_CASES) if c[1] in selected]
    failures = 0

    def one(item):
        index, (title, example, edits) = item
        found = replay(args.vacmd, example, edits, work / ("fixed%d" % index), cache)
        if found is None:
            return ["fixed %s: %s: same as a fresh build" % (example, title)]
        at, diff = found
        return (["MISMATCH fixed %s: %s (after edit %d of %d)"
                 % (example, title, at + 1, len(edits))]
                + show_sequence(edits[: at + 1]) + ["    => " + d for d in diff])

    # Printed in the cases' order as they finish.
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for lines in pool.map(one, cases):
            report(lines, lock)
            failures += lines[0].startswith("MISMATCH")
    return failures


def run_random(args, work, cache, lock, selected):
    deadline = time.monotonic() + args.minutes * 60
    # Task i is round i // n of example i % n; --round and --rounds bound them.
    if args.round is not None:
        tasks = [(example, args.round) for example in selected]
    elif args.rounds:
        tasks = [(example, n) for n in range(args.rounds) for example in selected]
    else:
        tasks = None
    next_task = [0]
    task_lock = threading.Lock()
    failures = []
    rounds_done = [0]

    def worker(slot):
        while True:
            with task_lock:
                if tasks is not None:
                    if not tasks:
                        return
                    example, number = tasks.pop(0)
                else:
                    if time.monotonic() > deadline:
                        return
                    i = next_task[0]
                    next_task[0] += 1
                    example, number = selected[i % len(selected)], i // len(selected)
            base = work / ("random%d" % slot)
            found = random_round(args.vacmd, example, args.seed, number, args.steps,
                                 args.skip, base, cache)
            with task_lock:
                rounds_done[0] += 1
            if found is None:
                continue
            edits, diff = found
            # Shortening may go on a minute past the time asked for, no more.
            small, small_diff = shrink(args.vacmd, example, edits, base, cache, args.shrink,
                                       max(deadline, time.monotonic()) + 60)
            if small_diff is None:  # did not show again (a kill's timing): the round's own
                small, small_diff = edits, diff
            failures.append((example, number))
            report(["MISMATCH random %s: seed %s round %d, %d edits; shortest sequence found:"
                    % (example, args.seed, number, len(edits))] + show_sequence(small)
                   + ["    => " + d for d in small_diff]
                   + ["    again: bash tools/incremental-check.sh --no-fixed --example %s "
                      "--seed %s --round %d --steps %d%s"
                      % (example, args.seed, number, args.steps,
                         "".join(" --skip " + k for k in sorted(args.skip)))], lock)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(worker, range(args.jobs)))
    report(["random: %d round(s) of up to %d edits, seed %s, %d mismatch(es)"
            % (rounds_done[0], args.steps, args.seed, len(failures))], lock)
    return len(failures)


def main():
    parser = argparse.ArgumentParser(
        description="Builds the example projects after random user edits and compares "
                    "each build with a fresh build of the same files.")
    parser.add_argument("--vacmd", default=str(REPO / "out" / "bin" / "VaCmd"),
                        help="the VaCmd to build with (default: out/bin/VaCmd)")
    parser.add_argument("--seed", default=None, help="the random sequences' seed "
                        "(default: a new one, printed)")
    parser.add_argument("--minutes", type=float, default=3.0,
                        help="how long to run random rounds (default 3)")
    parser.add_argument("--rounds", type=int, default=0,
                        help="random rounds per example instead of a time limit")
    parser.add_argument("--round", type=int, default=None, help="run only this round")
    parser.add_argument("--steps", type=int, default=8, help="edits per round (default 8)")
    parser.add_argument("--example", action="append", choices=sorted(EXAMPLES),
                        help="an example to check (repeatable; default all)")
    parser.add_argument("--skip", action="append", default=[],
                        choices=[name for name, _, _ in GENERATORS] + [OLD_TIMES],
                        help="leave out a kind of random edit (repeatable), e.g. to look "
                        "past a known fault")
    parser.add_argument("--fixed", action="store_true", help="run only the fixed cases")
    parser.add_argument("--no-fixed", action="store_true", help="skip the fixed cases")
    parser.add_argument("--jobs", type=int, default=2, help="copies built at once (default 2)")
    parser.add_argument("--shrink", type=int, default=40,
                        help="most replays spent shortening a mismatch (default 40)")
    parser.add_argument("--work", default=str(REPO / "out" / "incremental-check"),
                        help="folder for the copies (default out/incremental-check)")
    args = parser.parse_args()
    if args.fixed and args.no_fixed:
        parser.error("--fixed and --no-fixed exclude each other")
    if not os.access(args.vacmd, os.X_OK):
        print("incremental-check: %s is not a program; build it first "
              "(bash tools/example.sh)" % args.vacmd, file=sys.stderr)
        return 2
    args.vacmd = str(Path(args.vacmd).resolve())
    if args.seed is None:
        args.seed = str(random.SystemRandom().randint(1, 10 ** 6))
    selected = args.example or list(EXAMPLES)
    args.skip = set(args.skip)
    if not {name for name, _, _ in GENERATORS} - args.skip:
        parser.error("--skip leaves no kind of edit")
    work = Path(args.work).resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    cache = ({}, threading.Lock())
    lock = threading.Lock()
    failures = 0
    print("incremental-check: %s, examples %s, seed %s" % (args.vacmd, " ".join(selected),
                                                           args.seed), flush=True)
    if not args.no_fixed:
        failures += run_fixed(args, work, cache, lock, selected)
    if not args.fixed:
        failures += run_random(args, work, cache, lock, selected)
    shutil.rmtree(work, ignore_errors=True)
    print("incremental-check: %s" % ("%d mismatch(es)" % failures if failures else
                                     "every build agreed with a fresh one"), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
