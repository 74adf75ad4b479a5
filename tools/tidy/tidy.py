#!/usr/bin/env python3
"""Runs clang-tidy with the project's configuration over every source file of src/.

A full analysis of src/ costs over an hour of processor time, more than the test
command can spend on a small machine. Its result depends only on what the
compiler sees, so each translation unit is keyed by the hash of its
preprocessed text, the configuration and the clang-tidy version: a unit whose
key is listed in tools/tidy/clean-keys.txt (recorded with --record) or in the
build's own cache was analysed without a finding and is not analysed again.
Any change that can alter a finding changes the key.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

PCH_RE = re.compile(r"^(.*)/cmake_pch\.hxx$")
FINDING_RE = re.compile(r": (warning|error): ")


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


def tidy_version():
    out = run(["clang-tidy", "--version"]).stdout
    return hashlib.sha256(out).hexdigest()


class Unit:
    def __init__(self, entry, root):
        self.file = entry["file"]
        self.rel = os.path.relpath(self.file, root)
        self.directory = entry["directory"]
        self.args = shlex.split(entry["command"])
        self.key = None


def flags_without_output(args):
    """The compiler flags of a command, without the compiler, output and input."""
    out, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c"):
            skip = a == "-o"
            continue
        if a.endswith((".cpp", ".cc", ".cxx")):
            continue
        out.append(a)
    return out


def clang_pch(unit, tidy_dir):
    """Moves the unit's precompiled-header include to a copy that clang can precompile
    itself; gcc's .gch next to the original cannot be read by clang."""
    flags = flags_without_output(unit.args)
    for i, a in enumerate(flags):
        m = PCH_RE.match(a)
        if i > 0 and flags[i - 1] == "-include" and m:
            name = hashlib.sha256(m.group(1).encode()).hexdigest()[:12]
            d = os.path.join(tidy_dir, "pch-" + name)
            flags[i] = os.path.join(d, "cmake_pch.hxx")
            return flags, (a, d)
    return flags, None


def build_pch(src, d, flags):
    os.makedirs(d, exist_ok=True)
    hxx = os.path.join(d, "cmake_pch.hxx")
    with open(src) as f:
        text = f.read().replace("#pragma GCC system_header\n", "")
    with open(hxx, "w") as f:
        f.write(text)
    base = [a for a in flags if a != "-include" and not a.endswith("cmake_pch.hxx")]
    r = run(["clang++", *base, "-Wno-everything", "-x", "c++-header", hxx, "-o", hxx + ".pch"])
    if r.returncode != 0:
        sys.stdout.write(r.stdout.decode(errors="replace"))
        raise SystemExit("tidy: could not precompile " + src)


def preprocessed_key(unit, root, common):
    r = run(["clang++", *unit.flags, "-E", "-P", "-Wno-everything", unit.file], cwd=unit.directory)
    if r.returncode != 0:
        return None
    h = hashlib.sha256(common)
    h.update(r.stdout.replace(root.encode() + b"/", b""))
    return h.hexdigest()


def analyse(unit, tidy_db):
    r = run(["clang-tidy", "-p", tidy_db, "--quiet", unit.file])
    out = r.stdout.decode(errors="replace")
    found = any(FINDING_RE.search(l) for l in out.splitlines())
    return out if found or r.returncode != 0 else ""


def read_keys(path):
    keys = set()
    if os.path.exists(path):
        with open(path) as f:
            keys = {l.split()[0] for l in f if l.strip() and not l.startswith("#")}
    return keys


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--record", action="store_true", help="write the clean keys of this tree")
    p.add_argument("-j", type=int, default=os.cpu_count())
    a = p.parse_args()
    root = os.path.realpath(a.root)
    build = os.path.realpath(a.build)
    tidy_dir = os.path.join(build, "tidy")
    os.makedirs(tidy_dir, exist_ok=True)
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    src = os.path.join(root, "src") + os.sep
    units = [Unit(e, root) for e in entries if e["file"].startswith(src)]
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        common = tidy_version().encode() + f.read()

    db, pchs = [], {}
    for u in units:
        u.flags, pch = clang_pch(u, tidy_dir)
        if pch and pch[1] not in pchs:
            pchs[pch[1]] = (pch[0], u.flags)
        db.append({"directory": u.directory, "file": u.file,
                   "arguments": ["clang++", *u.flags, "-c", u.file]})
    for d, (orig, flags) in pchs.items():
        build_pch(orig, d, flags)
    with open(os.path.join(tidy_dir, "compile_commands.json"), "w") as f:
        json.dump(db, f)

    recorded_path = os.path.join(root, "tools", "tidy", "clean-keys.txt")
    local_path = os.path.join(tidy_dir, "clean-keys.local")
    known = read_keys(recorded_path) | read_keys(local_path)

    with concurrent.futures.ThreadPoolExecutor(a.j) as pool:
        keys = pool.map(lambda u: preprocessed_key(u, root, common), units)
        for u, k in zip(units, keys):
            u.key = k
    todo = [u for u in units if u.key is None or u.key not in known]
    print(f"tidy: {len(units)} translation units in src/, {len(units) - len(todo)} known clean, "
          f"{len(todo)} to analyse", flush=True)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(a.j) as pool, open(local_path, "a") as local:
        jobs = {pool.submit(analyse, u, tidy_dir): u for u in todo}
        for done in concurrent.futures.as_completed(jobs):
            u, out = jobs[done], done.result()
            if out:
                failed.append(u)
                sys.stdout.write(out)
            elif u.key:
                local.write(f"{u.key} {u.rel}\n")
                local.flush()
    if failed:
        print(f"tidy: findings in {len(failed)} translation units:")
        for u in failed:
            print("  " + u.rel)
        return 1
    if a.record:
        with open(recorded_path, "w") as f:
            f.write("# Units of src/ that clang-tidy analysed without a finding (scripts/tidy.sh --record).\n")
            for u in sorted(units, key=lambda u: u.rel):
                f.write(f"{u.key} {u.rel}\n")
    print("tidy: no findings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
