#!/usr/bin/env python3
"""Every Access-made fixture as the model of every other one (Access 97 files are not targets),
each pair on a fresh copy of its target, with every repair ticked:

  converge  up to four runs; fails a pair when a run repairs an object an earlier run repaired,
            the fourth run still repairs something, or --comprobar finds the target damaged.
  dry       a dry run (--guion) and then the real run; lists the pairs whose reports differ
            (the dry run's "Guion" read as "Ok."). Some differ by design: the README says what
            a dry run does not see (refusals that depend on rows, index numbers).

  scripts/every_pair.py converge|dry [BRENIK_COMPARA]

BRENIK_COMPARA defaults to build/app/brenik-compara; the fixtures to ../shared/fixtures
(BRENIK_FIXTURES). Prints one line per failing pair, then a count.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

BOXES = ["chkRepTableNew", "chkRepTableElim", "chkRepFldNew", "chkRepFldElim", "chkRepFldModif",
         "chkRepIdxNuevos", "chkRepIdxElim", "chkRepIdxModif", "chkRepRelNuevas", "chkRepRelElim",
         "chkRepRelModif", "chkRepDef", "chkRepCeroSN", "chkDef"]
ARGS = [a for b in BOXES for a in ("--set", b + "=1")] + ["--set", "chkMCeroSN=0", "--continuar"]
# The line of an object a run repaired (not the field lines under a new table).
REPAIRED = re.compile(r"^(TABLA|CONSULTA|   Campo |   Idx\. |   Relaci).*Ok\.\s*$")


def jet3(path):
    with open(path, "rb") as f:
        f.seek(0x14)
        return f.read(1)[0] == 0


def run(binary, *args):
    return subprocess.run([binary, *args], capture_output=True, text=True, errors="replace")


def converge(binary, model, target):
    problems, seen = [], set()
    for n in range(4):
        p = run(binary, *ARGS, model, target)
        table = ""
        for line in p.stdout.split("\n"):
            if line.startswith("Tabla: "):
                table = line
            if REPAIRED.match(line):
                key = table + "|" + re.sub(r"\s+(Crear|Eliminar|Modificar): Ok\.\s*$", "", line)
                if key in seen:
                    problems.append("otra vez: " + key.strip())
                seen.add(key)
                if n == 3:
                    problems.append("la cuarta vuelta aún repara")
        if p.returncode in (0, 2):
            break
    check = run(binary, "--comprobar", target)
    if check.returncode != 0:
        problems.append("--comprobar: " + (check.stdout + check.stderr)[:300])
    return problems


def dry(binary, model, target):
    script = os.path.join(os.path.dirname(target), "guion.sql")
    first = run(binary, "--guion=" + script, *ARGS, model, target).stdout.replace("Guion", "Ok.")
    real = run(binary, *ARGS, model, target).stdout
    return [] if first == real else ["el guion y la ejecución difieren"]


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("converge", "dry"):
        sys.exit(__doc__)
    check = converge if sys.argv[1] == "converge" else dry
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    binary = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "build/app/brenik-compara")
    fixtures = os.environ.get("BRENIK_FIXTURES", os.path.join(root, "..", "shared", "fixtures"))
    files = sorted(glob.glob(fixtures + "/access/*.mdb") + glob.glob(fixtures + "/accdb/*.accdb"))
    if not files:
        sys.exit("no están los ficheros de " + fixtures)
    pairs = [(m, t) for m in files for t in files if m != t and not jet3(t)]
    failed = 0
    for model, target in pairs:
        with tempfile.TemporaryDirectory() as work:
            copy = os.path.join(work, os.path.basename(target))
            shutil.copy(target, copy)
            os.chmod(copy, 0o644)
            problems = check(binary, model, copy)
        if problems:
            failed += 1
            print(f"{os.path.basename(model)} -> {os.path.basename(target)}: " + "; ".join(problems))
    print(f"{failed} de {len(pairs)} pares fallan")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
