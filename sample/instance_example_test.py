#!/usr/bin/env python3
"""The README's single-instance example: it is the sample's own class, it
compiles on its own without a warning, and on a real Java runtime it takes
requests as the launcher offers them (written, then renamed into place):
the ones waiting at its start and those that come later, each exactly once
and whole, never one that its launch took back first.

    instance_example_test.py <readme> <sample source folder>
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import time

MARKER = "<!-- the single instance example: sample/src/demo/InstanceRequests.java -->"


def readme_example(readme):
    text = readme.read_text(encoding="utf-8")
    after = text.split(MARKER, 1)[1]
    block = after.split("```java\n", 1)[1]
    return block.split("```\n", 1)[0]


def offer(folder, name, fields):
    """As the launcher does: the whole file first, then the rename."""
    temporary = folder / (name + ".tmp")
    temporary.write_bytes(b"".join(field.encode("utf-8") + b"\0" for field in fields))
    os.rename(temporary, folder / (name + ".request"))


def read_deliveries(process, count, timeout):
    """The sample prints 'handed over from FOLDER: args=N' and N 'arg[i]=' lines."""
    deliveries = []
    deadline = time.monotonic() + timeout
    while len(deliveries) < count and time.monotonic() < deadline:
        line = process.stdout.readline()
        if not line:
            break
        if line.startswith("handed over from "):
            folder, _, size = line[len("handed over from "):].rstrip("\n").rpartition(": args=")
            arguments = [process.stdout.readline().rstrip("\n").split("]=", 1)[1]
                         for _ in range(int(size))]
            deliveries.append([folder] + arguments)
    return deliveries


def main():
    readme, source = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    failures = []
    example = readme_example(readme)
    own = (source / "demo" / "InstanceRequests.java").read_text(encoding="utf-8")
    if example != own:
        failures.append("the README's example is not sample/src/demo/InstanceRequests.java")
    if len(example.splitlines()) > 40:
        failures.append("the example has %d lines, over 40" % len(example.splitlines()))

    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        classes = scratch / "classes"
        alone = scratch / "alone" / "demo"
        alone.mkdir(parents=True)
        (alone / "InstanceRequests.java").write_text(example, encoding="utf-8")
        compiled = subprocess.run(["javac", "-Xlint:all", "-Werror", "-d", str(classes),
                                   str(alone / "InstanceRequests.java"),
                                   str(source / "demo" / "Hello.java")],
                                  capture_output=True, text=True)
        if compiled.returncode != 0:
            failures.append("javac: " + compiled.stderr)
            return report(failures)

        folder = scratch / "instance"
        folder.mkdir()
        waiting = ["/home/someone/start", "--waiting", ""]
        offer(folder, "1-1", waiting)
        # Taken back before the application could see it: never delivered.
        offer(folder, "2-2", ["/never", "taken back"])
        os.rename(folder / "2-2.request", folder / "2-2.withdrawn")
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        process = subprocess.Popen(
            ["java", "-Dcorvanel.instance.dir=" + str(folder), "-Ddemo.stay=20", "-cp",
             str(classes), "demo.Hello", "first"],
            stdout=subprocess.PIPE, text=True, encoding="utf-8", env=environment)
        try:
            later = [
                ["/home/someone/a b", "plain", "with blank", "say \"hi\"", "\u00e9t\u00e9 \u65e5\u672c"],
                ["/home/someone/many"] + ["/files/%03d %s.txt" % (i, "x" * 200) for i in range(100)],
            ]
            got = read_deliveries(process, 1, 15)
            for index, fields in enumerate(later):
                offer(folder, "%d-%d" % (3 + index, 3 + index), fields)
            # Requests waiting together are taken in the folder's order.
            got += sorted(read_deliveries(process, len(later), 15))
            expected = [waiting] + sorted(later)
            if len(got) != len(expected):
                failures.append("%d deliveries, expected %d" % (len(got), len(expected)))
            for index, (one, wanted) in enumerate(zip(got, expected)):
                if one != wanted:
                    wrong = [i for i in range(max(len(one), len(wanted)))
                             if i >= len(one) or i >= len(wanted) or one[i] != wanted[i]]
                    failures.append("delivery %d differs from field %d: %r, expected %r" % (
                        index, wrong[0], one[wrong[0]:wrong[0] + 1], wanted[wrong[0]:wrong[0] + 1]))
            time.sleep(0.3)
            left = sorted(p.name for p in folder.iterdir())
            if left != ["2-2.withdrawn"]:
                failures.append("left in the folder: %r" % left)
        finally:
            process.kill()
            process.wait()
    return report(failures)


def report(failures):
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("the example is the sample's, compiles, and takes each request once")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
