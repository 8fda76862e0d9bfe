"""The packer on the host: how fast `corvanel wrap` writes a launcher file
next to a plain copy of the same JAR, and how much memory it needs for a
small and a large JAR."""
import re
import subprocess
from pathlib import Path
from typing import List

from paired import Pairs, alternate, timed


def _wrap(packer: Path, jar: Path, out: Path) -> List[str]:
    return [str(packer), "wrap", "--jar", str(jar), "--out", str(out)]


def _run(argv: List[str]) -> None:
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)


def packing_speed(packer: Path, jar: Path, folder: Path, pairs: int) -> Pairs:
    """`corvanel wrap` (A) against `cp` of the same JAR (B); each writes a
    new file in the same folder, the old one removed first."""
    folder.mkdir(parents=True, exist_ok=True)
    packed = folder / "packed.exe"
    copied = folder / "copied.jar"

    def wrap() -> float:
        packed.unlink(missing_ok=True)
        return timed(lambda: _run(_wrap(packer, jar, packed)))

    def copy() -> float:
        copied.unlink(missing_ok=True)
        return timed(lambda: _run(["cp", str(jar), str(copied)]))

    try:
        return alternate(wrap, copy, pairs, warm_up=2)
    finally:
        packed.unlink(missing_ok=True)
        copied.unlink(missing_ok=True)


def peak_resident_kib(argv: List[str]) -> int:
    """Peak resident memory of a command, from GNU time."""
    result = subprocess.run(["/usr/bin/time", "-v"] + argv, check=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    if match is None:
        raise RuntimeError("GNU time gave no maximum resident set size")
    return int(match.group(1))


def packing_memory(packer: Path, large: Path, small: Path, folder: Path, pairs: int) -> Pairs:
    """Peak resident memory in MiB of `corvanel wrap` for the large JAR (A)
    and the small one (B)."""
    folder.mkdir(parents=True, exist_ok=True)
    out = folder / "memory.exe"

    def peak(jar: Path) -> float:
        out.unlink(missing_ok=True)
        kib = peak_resident_kib(_wrap(packer, jar, out))
        out.unlink(missing_ok=True)
        return kib / 1024

    return alternate(lambda: peak(large), lambda: peak(small), pairs, warm_up=1)
