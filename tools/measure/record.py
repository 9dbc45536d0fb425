#!/usr/bin/python3
"""Runs a measuring command, shows its report as it comes, and when the command
succeeds writes the report with today's date into the command's own section of
docs/measurements.md. The measuring commands call it when given --record.

  tools/measure/record.py COMMAND [ARGUMENTS...]

The section is named by the command's path in the tree (for example
tools/measure/bench.sh) and lies between the lines
<!-- measured by tools/measure/bench.sh --> and <!-- end of tools/measure/bench.sh -->;
what stands between them is replaced, the rest of the file is left as it was.
Exits with the command's status.
"""
import datetime
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DOC = ROOT / "docs/measurements.md"


def rewrite(text, name, command, report, day):
    begin, end = f"<!-- measured by {name} -->", f"<!-- end of {name} -->"
    if begin not in text or end not in text:
        raise SystemExit(f"record.py: docs/measurements.md has no section for {name}")
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    body = f"Measured {day} with `{command}`:\n\n```\n{report.rstrip()}\n```\n"
    return f"{head}{begin}\n{body}{end}{tail}"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    path = Path(sys.argv[1]).resolve()
    name = str(path.relative_to(ROOT))
    command = " ".join([name, *sys.argv[2:]])
    # The command runs as given, without --record, so it does not come back here.
    process = subprocess.Popen([path, *sys.argv[2:]], cwd=ROOT, stdout=subprocess.PIPE, text=True)
    report = []
    for line in process.stdout:
        sys.stdout.write(line)
        sys.stdout.flush()
        report.append(line)
    status = process.wait()
    if status != 0:
        print(f"record.py: {name} failed (status {status}); nothing recorded", file=sys.stderr)
        sys.exit(status)
    day = datetime.date.today().isoformat()
    DOC.write_text(rewrite(DOC.read_text(), name, command, "".join(report), day))
    print(f"record.py: recorded in docs/measurements.md, {name}", file=sys.stderr)


if __name__ == "__main__":
    main()
