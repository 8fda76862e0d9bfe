#!/usr/bin/env python3
"""corvanel's benchmarks: every figure that the README claims, measured side
by side in one run, printed as one table and written to
BUILD/bench/results.md.

    bench/bench.py [--build DIR] [--pairs N] [--only NAME,...]

Times are never taken alone: each is a ratio (or, for CPU time, a
difference) against a reference run made in the same benchmark, A B A B,
the median over the pairs after a warm-up. Nothing here asserts a time: the
exit status is 0 whenever every benchmark ran, met or not.
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import subprocess
import sys
import traceback
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Dict, List

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
# The one reader of PE headers, the build's own, and the rig's Wine session.
sys.path.insert(1, str(Path(__file__).resolve().parent.parent / "cross"))
sys.path.insert(2, str(Path(__file__).resolve().parent.parent / "tests" / "rig"))

import jars  # noqa: E402
import packing  # noqa: E402
import pe_headers  # noqa: E402
from launches import Launches  # noqa: E402
from paired import Pairs  # noqa: E402
from wine_session import WineSession  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
MIB = 1 << 20
# A later launch of a single instance against a plain process start.
HANDOVER_LIMIT = 1.75


@dataclass
class Row:
    figure: str
    value: str
    target: str
    met: bool
    how: str


def ratio_row(figure: str, pairs: Pairs, limit: float, a: str, b: str, how: str) -> Row:
    ratio = pairs.median_ratio()
    low, high = pairs.ratio_quartiles()
    return Row(figure, f"{ratio:.3f}", f"ratio at most {limit:.2f}", ratio <= limit,
               f"{how} Median of the ratios of {len(pairs)} pairs after the warm-up "
               f"(quartiles {low:.3f} and {high:.3f}); medians {a} {pairs.median_a():.1f} ms, "
               f"{b} {pairs.median_b():.1f} ms.")


class Bench:
    def __init__(self, build: Path, pairs: int):
        self.build = build
        self.pairs = pairs
        self.out = build / "bench"
        self.packer = build / "bin" / "corvanel"
        self.windows_bin = build / "win"
        self.rows: List[Row] = []
        self.failures: List[str] = []
        self.raw: Dict[str, Dict[str, List[float]]] = {}
        self.tiny_jar = jars.make_jar(self.out / "jars" / "tiny.jar", 4096)

    def keep(self, name: str, pairs: Pairs) -> Pairs:
        """Keeps every measured value for raw.json beside the results."""
        self.raw[name] = {"a": pairs.a, "b": pairs.b}
        return pairs

    def note(self, text: str) -> None:
        print(f"bench: {text}", file=sys.stderr, flush=True)

    def attempt(self, name: str, action: Callable[[], None]) -> None:
        try:
            action()
        except Exception as error:  # a benchmark that cannot run is reported, the rest go on
            self.failures.append(f"{name}: {error}")
            traceback.print_exc()

    # ------------------------------------------------------------ figures

    def image_size(self) -> None:
        for flavour, options, built_name in (("", [], "launcher.exe"),
                                             ("console ", ["--console"], "launcher_console.exe")):
            packed = self.out / "image" / f"packed_{flavour.strip() or 'gui'}.exe"
            packed.parent.mkdir(parents=True, exist_ok=True)
            subprocess.run([str(self.packer), "wrap", "--jar", str(self.tiny_jar), "--out",
                            str(packed)] + options, check=True)
            size = pe_headers.image_bytes_without_resources("bench", packed)
            built = (self.windows_bin / built_name).stat().st_size
            sections = ", ".join(f"{s.name.decode('latin-1')} {s.raw_size}"
                                 for s in pe_headers.file_sections("bench", packed)
                                 if s.name != b".rsrc")
            self.rows.append(Row(
                f"{flavour}launcher image size", f"{size:,} bytes", "at most 8,192 bytes",
                size <= 8192,
                f"Bytes of a packed {flavour}launcher file up to its resource section: headers "
                f"512 and sections ({sections}); the built image build/win/{built_name} is "
                f"{built:,} bytes."))

    def wine_figures(self, only: List[str]) -> None:
        wanted = [name for name in ("bundled", "console", "registry", "private_copy", "real_sized",
                                    "waiting", "admin", "handover") if name in only]
        if not wanted:
            return
        session = WineSession(self.out / "wine", self.windows_bin)
        self.note("starting the display and the Wine prefix")
        try:
            session.start()
            launches = Launches(session, self.packer, self.tiny_jar)
            if "bundled" in wanted:
                self.attempt("bundled", lambda: self._bundled(launches))
            if "console" in wanted:
                self.attempt("console", lambda: self._console(launches))
            if "registry" in wanted:
                self.attempt("registry", lambda: self._registry(launches))
            if "private_copy" in wanted:
                self.attempt("private_copy", lambda: self._private_copy(launches))
            if "real_sized" in wanted:
                self.attempt("real_sized", lambda: self._real_sized(launches))
            if "waiting" in wanted:
                self.attempt("waiting", lambda: self._waiting(launches))
            if "admin" in wanted:
                self.attempt("admin", lambda: self._admin(launches))
            if "handover" in wanted:
                self.attempt("handover", lambda: self._handover(launches))
        finally:
            session.stop()

    def wine64_figures(self, only: List[str]) -> None:
        if "modern" not in only:
            return
        session = WineSession(self.out / "wine", self.windows_bin, win64=True)
        self.note("starting the display and the 64-bit Wine prefix")
        try:
            session.start()
            launches = Launches(session, self.packer, self.tiny_jar)
            self.attempt("modern", lambda: self._modern(launches))
        finally:
            session.stop()

    def _modern(self, launches: Launches) -> None:
        self.note("launch overhead, modern search")
        try:
            pairs = self.keep("modern", launches.overhead(launches.modern_case(), self.pairs))
        finally:
            launches.clear_modern_registry()
        self.rows.append(ratio_row(
            "launch overhead, modern search", pairs, 1.10, "launcher", "reference",
            "In a 64-bit prefix, no bundled runtime, the packer's default runtime_search "
            "(java_home,registry,path) with min_version=11: 50 runtimes registered over both "
            "registry views and three layouts (JavaSoft and Eclipse Adoptium keys in the "
            "64-bit view, Microsoft keys in the 32-bit view), the greatest (a 64-bit "
            "Eclipse Adoptium kit, its version in its key) installed, the others keys of "
            "uninstalled runtimes; the reference starts that kit's 64-bit javaw.exe "
            "stand-in."))

    def _bundled(self, launches: Launches) -> None:
        self.note("launch overhead, bundled runtime")
        pairs = self.keep("bundled", launches.overhead(launches.bundled_case(), self.pairs))
        self.rows.append(ratio_row(
            "launch overhead, bundled runtime", pairs, 1.05, "launcher", "reference",
            "Whole `wine` process of a packed launcher (runtime_dir=jre, splash and wait off) "
            "against reference_start.exe starting the same runtime stand-in, which exits "
            "at once, with CreateProcessA. The next run starts once the stand-in has ended "
            "and the prefix's server, desktop and services are idle again."))

    def _admin(self, launches: Launches) -> None:
        """What the options file and the decision log cost, each on against
        off, side by side."""
        plain, options = launches.admin_cases()
        self.note("options file on against off")
        pairs = self.keep("options_file", launches.side_by_side(options, plain, self.pairs))
        self.rows.append(ratio_row(
            "options file, on against off", pairs, 1.05, "on", "off",
            "Whole `wine` process of a launcher packed with options_file = \"beside\" reading "
            "a file of a comment and five options (one with a variable) against the same "
            "launcher packed without it (which looks for no file), both with runtime_dir=jre; "
            "off is the bundled runtime's figure above."))
        self.note("decision log on against off")
        pairs = self.keep("decision_log", launches.side_by_side(plain, plain, self.pairs,
                                                                log_a=True))
        self.rows.append(ratio_row(
            "decision log, on against off", pairs, 1.10, "on", "off",
            "The same launcher (runtime_dir=jre) with CORVANEL_LOG naming a file (about 20 "
            "lines, each written piece by piece) against CORVANEL_LOG unset, in which case "
            "the launcher makes no call for the log."))

    def _handover(self, launches: Launches) -> None:
        self.note("second launch handed over")
        pairs = self.keep("handover", launches.handed_over(launches.handover_case(), self.pairs))
        self.rows.append(ratio_row(
            "second launch handed over", pairs, HANDOVER_LIMIT, "second launch", "reference",
            "Whole `wine` process of a later launch of a single instance (single_instance = "
            "\"session\", runtime_dir=jre) with one argument, while the runtime stand-in runs "
            "as the application and takes each request as the README's Java class does "
            "(woken by the folder's change notification): the launch ends once its request "
            "has been taken, 5 ms at most after the delivery. Against reference_start.exe "
            "starting the stand-in, which exits at once: a plain process start. Each later "
            "launch must have been delivered once and started no runtime."))

    def _console(self, launches: Launches) -> None:
        self.note("launch overhead, console")
        pairs = self.keep("console", launches.overhead(launches.console_case(), self.pairs))
        self.rows.append(ratio_row(
            "launch overhead, console", pairs, 1.05, "launcher", "reference",
            "Whole `wine` process of a packed console launcher (console = true, runtime_dir=jre) "
            "against reference_console.exe, a console program that starts the same java.exe "
            "stand-in, which exits at once, with CreateProcessA and waits for it, as the "
            "console launcher always does."))

    def _registry(self, launches: Launches) -> None:
        self.note("launch overhead, registry search")
        try:
            pairs = self.keep("registry", launches.overhead(launches.registry_case(), self.pairs))
        finally:
            launches.clear_registry()
        self.rows.append(ratio_row(
            "launch overhead, registry search", pairs, 1.10, "launcher", "reference",
            "As above with no bundled runtime and runtime_search=\"legacy\" (the registry "
            "keys of old, as files packed before the listed search read them): 25 runtime "
            "environments and 25 development kits registered, the greatest (a kit's) "
            "installed."))

    def _private_copy(self, launches: Launches) -> None:
        self.note("launch overhead, private copy")
        case = launches.private_copy_case()
        size = case.runtime_exe.stat().st_size
        pairs = self.keep("private_copy", launches.overhead(case, self.pairs))
        self.rows.append(ratio_row(
            "launch overhead, private copy", pairs, 1.10, "launcher", "reference",
            f"As for the bundled runtime with private_runtime_copy=true: every launch proves "
            f"the copy of the {size // 1024} KB javaw.exe stand-in and its libraries (hard "
            f"links) to be bin's files and cleans up the copy folder; the reference starts "
            f"the runtime's own javaw.exe."))

    def _real_sized(self, launches: Launches) -> None:
        """The private copy on a runtime with a real bin folder of 60 libraries: the
        first launch links them beside the copy, later ones find them there."""
        case = launches.real_sized_case()
        bin_folder = case.runtime_exe.parent
        libraries = sorted(bin_folder.glob("*.dll"))
        library_bytes = sum(path.stat().st_size for path in libraries)
        copy_folder = case.started_exe.parent
        pairs = max(10, self.pairs // 10)
        self.note("private copy, real-sized runtime: first launches")
        first = self.keep("real_sized_first", launches.overhead(
            case, pairs, lambda: shutil.rmtree(copy_folder, ignore_errors=True)))
        bin_files = {path.stat().st_ino for path in bin_folder.iterdir() if path.is_file()}
        added = sum(path.stat().st_blocks * 512 for path in copy_folder.iterdir()
                    if path.is_file() and path.stat().st_ino not in bin_files)
        self.note("private copy, real-sized runtime: later launches")
        later = self.keep("real_sized_later", launches.overhead(case, self.pairs))
        how = (f"As for the private copy, on a runtime whose bin holds {len(libraries)} "
               f"libraries of {library_bytes / MIB:.1f} MiB (the names and sizes of a 64-bit "
               f"Java 17's), which the copy folder holds beside the copy as hard links to "
               f"bin's files: {added / MIB:.2f} MiB on disk besides bin's.")
        self.rows.append(ratio_row(
            "private copy, real-sized runtime, first launch", first, 1.10, "launcher",
            "reference", how + " Each launcher run starts with no copy folder, so it links "
            "every library (once per runtime home and runtime update)."))
        self.rows.append(ratio_row(
            "private copy, real-sized runtime, later launch", later, 1.10, "launcher",
            "reference", how + " The links are there from the launch before; each is "
            "proven by its identity."))

    def _waiting(self, launches: Launches) -> None:
        self.note("CPU while waiting (about two minutes)")
        kernel, driver = launches.waiting_cpu(5)
        self.keep("waiting, kernel", kernel)
        self.keep("waiting, driver", driver)
        extra = kernel.median_difference()
        self.rows.append(Row(
            "CPU while waiting", f"{extra:.1f} ms", "at most 20 ms", extra <= 20,
            f"CPU time of the launcher's process with wait_for_child=true and a child that "
            f"lives 10 s, less the same with a child that ends at once: median of "
            f"{len(kernel)} pairs of differences, the CPU time as the Linux kernel counts the "
            f"`wine` process that is the launcher (user and system, every thread): medians "
            f"{kernel.median_a():.1f} ms and {kernel.median_b():.1f} ms. The same read by the "
            f"driver from the launcher's process times (GetProcessTimes) gives "
            f"{driver.median_difference():.1f} ms ({driver.median_a():.1f} ms and "
            f"{driver.median_b():.1f} ms): Wine's process times for another process grow "
            f"with its lifetime even for a program that only sleeps, so they are not the "
            f"figure."))

    def packing_speed(self) -> None:
        # Real applications' jars are 1 to 20 MB, where the packer's fixed
        # cost counts; 50 MB shows the copy itself.
        for size, limit in ((1, 1.2), (20, 1.2), (50, 1.5)):
            self.note(f"packing speed ({size} MB JAR)")
            jar = jars.make_jar(self.out / "jars" / f"{size}mb.jar", size * MIB)
            pairs = self.keep(f"packing {size} MB", packing.packing_speed(
                self.packer, jar, self.out / "packing", max(10, self.pairs // (5 if size < 50 else 10))))
            figure = "packing speed" if size == 50 else f"wrap a {size} MB jar / cp"
            self.rows.append(ratio_row(
                figure, pairs, limit, "wrap", "cp",
                f"`corvanel wrap --jar {size}mb.jar --out FILE` against `cp` of the same JAR "
                f"({size} MiB of stored random data and a manifest) into the same folder; the "
                f"JAR in the page cache, each output removed before its run."))

    def packing_memory(self) -> None:
        self.note("packing memory (5 MB and 500 MB JARs)")
        small = jars.make_jar(self.out / "jars" / "5mb.jar", 5 * MIB)
        large = jars.make_jar(self.out / "jars" / "500mb.jar", 500 * MIB)
        try:
            pairs = self.keep("memory", packing.packing_memory(
                self.packer, large, small, self.out / "packing", 5))
        finally:
            jars.remove_jar(large)
        extra = pairs.median_difference()
        self.rows.append(Row(
            "packing memory", f"{pairs.median_b():.1f} MiB and {pairs.median_a():.1f} MiB",
            "the same within 2 MiB", abs(extra) <= 2,
            f"Peak resident memory (GNU time's maximum resident set size) of `corvanel wrap` "
            f"for a 5 MiB and a 500 MiB JAR, alternated, median of {len(pairs)} pairs; "
            f"the difference is {extra:+.1f} MiB."))

    # ------------------------------------------------------------ report

    def table(self) -> str:
        lines = ["| Figure | Value | Target | Met |", "|---|---|---|---|"]
        for row in self.rows:
            lines.append(f"| {row.figure} | {row.value} | {row.target} | "
                         f"{'yes' if row.met else 'no'} |")
        return "\n".join(lines)

    def results(self) -> str:
        wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
        when = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")
        parts = [
            "# corvanel benchmarks", "",
            f"Measured {when} on {platform.machine()} Linux {platform.release()}, "
            f"{os.cpu_count()} cores, {wine}, by `make bench`.", "",
            self.table(), "", "## How each figure was measured", ""]
        parts += [f"- **{row.figure}**: {row.how}" for row in self.rows]
        if self.failures:
            parts += ["", "## Benchmarks that could not run", ""]
            parts += [f"- {failure}" for failure in self.failures]
        return "\n".join(parts) + "\n"


FIGURES = ["image", "bundled", "console", "registry", "modern", "private_copy", "real_sized",
           "waiting", "admin", "handover", "packing",
           "memory"]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build",
                        help="the build folder (default: build)")
    parser.add_argument("--pairs", type=int, default=200,
                        help="pairs per launch benchmark, after the warm-up (default 200)")
    parser.add_argument("--only", default=",".join(FIGURES),
                        help="comma-separated subset of: " + ", ".join(FIGURES))
    args = parser.parse_args()
    only = args.only.split(",")
    unknown = [name for name in only if name not in FIGURES]
    if unknown or args.pairs < 5:
        parser.error(f"unknown figures {unknown}" if unknown else "at least 5 pairs")
    build = args.build.resolve()
    for needed in (build / "bin" / "corvanel", build / "win" / "launcher.exe",
                   build / "win" / "launcher_console.exe", build / "win" / "reference_start.exe",
                   build / "win" / "reference_console.exe", build / "win" / "driver.exe"):
        if not needed.is_file():
            parser.error(f"{needed} is missing: build first (./run.sh build)")

    bench = Bench(build, args.pairs)
    if "image" in only:
        bench.attempt("image", bench.image_size)
    bench.wine_figures(only)
    bench.wine64_figures(only)
    if "packing" in only:
        bench.attempt("packing", bench.packing_speed)
    if "memory" in only:
        bench.attempt("memory", bench.packing_memory)

    text = bench.results()
    (bench.out / "results.md").write_text(text)
    (bench.out / "raw.json").write_text(json.dumps(bench.raw, indent=1) + "\n")
    print(bench.table())
    for failure in bench.failures:
        print(f"could not run: {failure}")
    print(f"\n(written to {bench.out / 'results.md'})")
    return 1 if bench.failures else 0


if __name__ == "__main__":
    sys.exit(main())
