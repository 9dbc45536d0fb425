#!/usr/bin/python3
"""Runs a measuring command, shows its report as it comes, and when the command
succeeds writes the report with today's date into the command's own section of
docs/measurements.md. The measuring commands call it when given --record.

  tools/measure/record.py [--env NAME=VALUE] COMMAND [ARGUMENTS...]

The section is named by the command's path in the tree (for example
tools/measure/bench.sh) and lies between the lines
<!-- measured by tools/measure/bench.sh --> and <!-- end of tools/measure/bench.sh -->;
what stands between them is replaced, the rest of the file is left as it was.
With --env, the command runs with that variable set, and its section and the
command shown are named with it first (<!-- measured by SERVER=pulse
tools/measure/sound-latency.sh -->), so that each setting has its own.
Commands that end at the same time write the file one after the other.
Exits with the command's status.
"""
import datetime
import fcntl
import os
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
    arguments = sys.argv[1:]
    env = dict(os.environ)
    setting = ""
    if arguments[:1] == ["--env"] and len(arguments) >= 2 and "=" in arguments[1]:
        setting = arguments[1] + " "
        variable, value = arguments[1].split("=", 1)
        env[variable] = value
        arguments = arguments[2:]
    if not arguments:
        sys.exit(__doc__)
    path = Path(arguments[0]).resolve()
    name = setting + str(path.relative_to(ROOT))
    command = " ".join([name, *arguments[1:]])
    # The command runs as given, without --record, so it does not come back here.
    process = subprocess.Popen([path, *arguments[1:]], cwd=ROOT, stdout=subprocess.PIPE, text=True,
                               env=env)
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
    with open(DOC, "r+") as doc:
        fcntl.flock(doc, fcntl.LOCK_EX)
        text = rewrite(doc.read(), name, command, "".join(report), day)
        doc.seek(0)
        doc.write(text)
        doc.truncate()
    print(f"record.py: recorded in docs/measurements.md, {name}", file=sys.stderr)


if __name__ == "__main__":
    main()
