"""The launcher under Wine: launch overhead against the reference program,
and its CPU time while it waits.

Launch overhead: the whole `wine` process of a packed launcher (splash and
wait off) against the whole `wine` process of reference_start.exe, which only
starts the same runtime stand-in, with the same command line, through
CreateProcessA and ends; the console launcher (which always waits) against
reference_console.exe, which starts its java.exe stand-in and waits for it. The stand-in records its start and ends at once; a
run is over when every process it started has ended, and every run must
have started exactly one stand-in.
"""
import json
import os
import shutil
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, List, Optional, Tuple

from paired import Pairs, alternate
from wine_session import WineSession


@dataclass
class Case:
    """A packed launcher, the runtime executable that the reference starts,
    and the executable the launcher must start (a private copy of it, or
    the same)."""
    launcher: Path
    runtime_exe: Path
    started_exe: Path
    reference: str = "C:\\rig\\reference_start.exe"


class Launches:
    def __init__(self, session: WineSession, packer: Path, sample_jar: Path):
        self.session = session
        self.packer = packer
        self.sample_jar = sample_jar
        self.root = session.drive_c() / "bench"
        self.standin = session.windows_bin / "javaw_standin.exe"
        self.standin64 = session.windows_bin.parent / "win64" / "javaw_standin.exe"
        self.console_standin = session.windows_bin / "java_standin.exe"

    # ------------------------------------------------------------ layouts

    def _pack(self, out: Path, settings: List[str], console: bool = False) -> None:
        argv = [str(self.packer), "wrap", "--jar", str(self.sample_jar), "--out", str(out)]
        if console:
            argv.append("--console")
        for setting in settings:
            argv += ["--set", setting]
        subprocess.run(argv, check=True)

    def _install_standin(self, home: Path, bits: int = 32, console: bool = False) -> Path:
        # The stand-in imports jli.dll from its own folder and loads
        # java.dll from it, as a real runtime's javaw.exe does.
        standin = (self.console_standin if console
                   else self.standin64 if bits == 64 else self.standin)
        exe = home / "bin" / ("java.exe" if console else "javaw.exe")
        exe.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(standin, exe)
        for library in ("jli.dll", "java.dll"):
            shutil.copy2(standin.parent / library, exe.parent / library)
        return exe

    def _folder(self, name: str) -> Path:
        folder = self.root / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        return folder

    def bundled_case(self) -> Case:
        folder = self._folder("bundled")
        exe = self._install_standin(folder / "jre")
        self._pack(folder / "app.exe", ["runtime_dir=jre"])
        return Case(folder / "app.exe", exe, exe)

    def console_case(self) -> Case:
        """The console launcher with its bundled java.exe, which exits at
        once; the launcher waits for it, as the reference does."""
        folder = self._folder("console")
        exe = self._install_standin(folder / "jre", console=True)
        self._pack(folder / "app.exe", ["runtime_dir=jre"], console=True)
        return Case(folder / "app.exe", exe, exe, "C:\\rig\\reference_console.exe")

    def registry_case(self, versions_per_key: int = 25) -> Case:
        """No bundled runtime; 25 runtime environments and 25 development
        kits registered, the greatest version (a kit's) installed."""
        folder = self._folder("registry")
        lines = ["REGEDIT4", "", "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft]", ""]
        for key, kind, major in (("Java Runtime Environment", "jre", 6),
                                 ("Java Development Kit", "jdk", 7)):
            for index in range(versions_per_key):
                version = f"1.{major}.0_{index:02d}"
                home = self.session.windows_path(folder) + f"\\{kind}-{version}"
                lines += [f"[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\{key}\\{version}]",
                          '"JavaHome"="' + home.replace("\\", "\\\\") + '"', ""]
        self.session.import_registry("\r\n".join(lines) + "\r\n")
        greatest = f"jdk-1.7.0_{versions_per_key - 1:02d}"
        exe = self._install_standin(folder / greatest / "jre")
        # The search of the registry keys of old, as files packed before the
        # listed search have it (the modern figure measures the listed one).
        self._pack(folder / "app.exe", ["min_version=1.1", "runtime_search=legacy"])
        return Case(folder / "app.exe", exe, exe)

    def clear_registry(self) -> None:
        self.session.import_registry(
            "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft]\r\n")

    # The keys of the listed search's layouts that the modern case writes.
    MODERN_ROOTS = ("JavaSoft", "Eclipse Adoptium", "Microsoft\\JDK")

    def modern_case(self, candidates: int = 50) -> Case:
        """No bundled runtime and the packer's default search (JAVA_HOME,
        registry, PATH): 50 runtimes registered over both views of
        HKEY_LOCAL_MACHINE and three layouts (JavaSoft's keys and Eclipse
        Adoptium's in the 64-bit view, Microsoft's in the 32-bit one), the
        greatest (a 64-bit Eclipse Adoptium kit) installed, the others keys
        left behind by uninstalls. Needs a 64-bit prefix."""
        folder = self._folder("modern")
        views = {"64": [], "32": []}
        best = None
        for index in range(candidates):
            home = self.session.windows_path(folder) + f"\\jdk-17.0.{index}"
            value = home.replace("\\", "\\\\")
            layout = index % 3
            if layout == 0:
                views["64"] += [f"[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\17.0.{index}]",
                                f'"JavaHome"="{value}"', ""]
            elif layout == 1:
                views["64"] += [f"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Eclipse Adoptium\\JDK\\"
                                f"17.0.{index}.9\\hotspot\\MSI]", f'"Path"="{value}\\\\"', ""]
            else:
                views["32"] += [f"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\JDK\\"
                                f"17.0.{index}.7\\hotspot\\MSI]", f'"Path"="{value}"', ""]
            best = (index, folder / f"jdk-17.0.{index}")
        if best is None or best[0] % 3 != 1:
            raise RuntimeError("the greatest candidate must be an Eclipse Adoptium kit")
        self.clear_modern_registry()
        for view, lines in views.items():
            self.session.import_view("\r\n".join(["REGEDIT4", ""] + lines) + "\r\n", view)
        exe = self._install_standin(best[1], 64)
        (best[1] / "release").write_text(f'JAVA_VERSION="17.0.{best[0]}"\n')
        self._pack(folder / "app.exe", ["min_version=11"])
        return Case(folder / "app.exe", exe, exe)

    def clear_modern_registry(self) -> None:
        text = "\r\n".join(["REGEDIT4", ""] + [
            f"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\{root}]\r\n" for root in self.MODERN_ROOTS])
        for view in ("64", "32"):
            self.session.import_view(text + "\r\n", view)

    def private_copy_case(self) -> Case:
        folder = self._folder("private_copy")
        exe = self._install_standin(folder / "jre")
        self._pack(folder / "app.exe", ["runtime_dir=jre", "private_runtime_copy=true"])
        return Case(folder / "app.exe", exe, folder / "jre" / "corvanel-tmp" / "app.exe")

    # The libraries of a real runtime's bin folder (a 64-bit Java 17), by
    # name and size: 60 with the stand-in's jli.dll and java.dll. Only those
    # two are loaded; the others are random bytes, copied as they are. The
    # runtime's own copies of system libraries (vcruntime140, ucrtbase, the
    # api-ms-win forwarders) get other names here: random bytes under a
    # system library's name would be loaded in its place.
    REAL_LIBRARIES = [
        ("awt", 1630000), ("jsvml", 870880), ("mlib_image", 598448), ("freetype", 680000),
        ("jdwp", 293984), ("net", 108744), ("nio", 104984), ("j2pkcs11", 93696),
        ("jsound", 81120), ("saproc", 74552), ("fontmanager", 471472), ("verify", 64184),
        ("splashscreen", 257800), ("javajpeg", 154272), ("j2gss", 50704), ("instrument", 50000),
        ("zip", 80944), ("jimage", 39624), ("management_ext", 36824), ("sctp", 35848),
        ("dt_socket", 31760), ("lcms", 256280), ("management", 25088), ("j2pcsc", 16720),
        ("attach", 16568), ("jsig", 16504), ("extnet", 16464), ("prefs", 15704),
        ("jawt", 15440), ("management_agent", 15440), ("jaas", 15408), ("rmi", 15176),
        ("syslookup", 15080), ("sspi_bridge", 30000), ("w2k_lsa_auth", 25000),
        ("x-vcruntime140", 98000), ("x-vcruntime140_1", 38000), ("x-msvcp140", 580000),
        ("x-ucrtbase", 1020000)] + [
        (f"x-api-ms-win-core-part{n}-l1-1-0", 19000) for n in range(19)]

    def real_sized_case(self) -> Case:
        """The private copy on a runtime laid out with a real bin folder."""
        folder = self._folder("real_sized")
        exe = self._install_standin(folder / "jre")
        for name, size in self.REAL_LIBRARIES:
            (exe.parent / f"{name}.dll").write_bytes(os.urandom(size))
        self._pack(folder / "app.exe", ["runtime_dir=jre", "private_runtime_copy=true"])
        return Case(folder / "app.exe", exe, folder / "jre" / "corvanel-tmp" / "app.exe")

    def admin_cases(self) -> Tuple[Case, Case]:
        """The bundled runtime packed twice: as before (no options file), and
        with options_file = "beside" and a file of five options beside it."""
        folder = self._folder("admin")
        exe = self._install_standin(folder / "jre")
        self._pack(folder / "plain.exe", ["runtime_dir=jre"])
        self._pack(folder / "options.exe", ["runtime_dir=jre", "options_file=beside"])
        (folder / "options.options").write_bytes(
            b"# five options\r\n-Xss4m\r\n-Da=1\r\n-Db=%TEMP%\r\n-Dc=3\r\n-Dd=4\r\n")
        return Case(folder / "plain.exe", exe, exe), Case(folder / "options.exe", exe, exe)

    def handover_case(self) -> Case:
        """A launcher packed with single_instance (runtime_dir=jre): its first
        run starts the stand-in as the running application, which takes each
        later run's request as an application does."""
        folder = self._folder("handover")
        exe = self._install_standin(folder / "jre")
        self._pack(folder / "app.exe", ["runtime_dir=jre", "single_instance=session",
                                        "single_instance_name=corvanel-bench-handover",
                                        "single_instance_timeout=30"])
        return Case(folder / "app.exe", exe, exe)

    def handed_over(self, case: Case, pairs: int) -> Pairs:
        """A later launch of a running single instance, to its end (once the
        running application has taken its request), against reference_start.exe
        starting the runtime stand-in, which exits at once: a plain process
        start. Every later launch must have been delivered once, and none may
        have started a runtime."""
        folder = case.launcher.parent
        win = self.session.windows_path
        deliveries = folder / "deliveries.jsonl"
        stop = folder / "stop"
        record = folder / "standin.jsonl"
        instance_record = folder / "instance.jsonl"
        for path in (deliveries, stop, record, instance_record):
            path.unlink(missing_ok=True)
        launcher = win(case.launcher)
        running = self.session.start_timed([launcher], {
            "STANDIN_RECORD": win(instance_record), "STANDIN_INSTANCE": "take",
            "STANDIN_SLEEP_MS": "900000", "STANDIN_STOP_FILE": win(stop),
            "STANDIN_DELIVERIES": win(deliveries)})
        if self.session.finish(running) != 0:
            raise RuntimeError("the first instance's launcher failed")
        deadline = time.monotonic() + 30
        while not instance_record.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        if not instance_record.exists():
            raise RuntimeError("the running instance did not start")
        # It stays for the whole figure: no run waits for it to end.
        self.session.settle()
        environment = {"STANDIN_RECORD": win(folder) + "\\standin.jsonl"}
        reference = [case.reference, win(case.runtime_exe), "-jar", launcher]
        handed = [0]
        started = [0]

        def delivered() -> int:
            return len(deliveries.read_text().splitlines()) if deliveries.exists() else 0

        def later_launch() -> float:
            begin = time.perf_counter_ns()
            process = self.session.start_timed([launcher, "report.txt"], environment)
            status = self.session.finish(process)
            elapsed = (time.perf_counter_ns() - begin) / 1e6
            self.session.after_run()
            handed[0] += 1
            # The line follows the request's deletion, which ended the launch.
            wait_until = time.monotonic() + 5
            while delivered() < handed[0] and time.monotonic() < wait_until:
                time.sleep(0.01)
            if status != 0 or delivered() != handed[0] or record.exists() and \
                    len(record.read_text().splitlines()) != started[0]:
                raise RuntimeError(f"a later launch ended with {status}, {delivered()} of "
                                   f"{handed[0]} requests delivered")
            return elapsed

        def plain_start() -> float:
            elapsed, _ = self._timed_start(reference, environment, record, started)
            return elapsed

        try:
            return alternate(later_launch, plain_start, pairs, warm_up=3)
        finally:
            stop.write_text("")
            time.sleep(0.5)
            self.session.after_run()

    def side_by_side(self, a: Case, b: Case, pairs: int, log_a: bool = False,
                     log_b: bool = False) -> Pairs:
        """Two packed launchers (or one twice) run in turn, A then B, each
        with the decision log on (CORVANEL_LOG naming a file beside it,
        removed before the run) or off; each run must start the runtime
        stand-in once."""
        folder = a.launcher.parent
        record = folder / "standin.jsonl"
        record.unlink(missing_ok=True)
        log = folder / "decisions.log"
        base = {"STANDIN_RECORD": self.session.windows_path(folder) + "\\standin.jsonl"}
        with_log = dict(base, CORVANEL_LOG=self.session.windows_path(log))
        started = [0]

        def timed_run(case: Case, logged: bool) -> float:
            log.unlink(missing_ok=True)
            elapsed, _ = self._timed_start([self.session.windows_path(case.launcher)],
                                           with_log if logged else base, record, started)
            if logged and "launcher exit status: 0" not in log.read_text():
                raise RuntimeError(f"{case.launcher} wrote no whole decision log")
            return elapsed

        return alternate(lambda: timed_run(a, log_a), lambda: timed_run(b, log_b), pairs,
                         warm_up=3)

    # ------------------------------------------------------------ timing

    def overhead(self, case: Case, pairs: int,
                 before_launcher: Optional[Callable[[], None]] = None) -> Pairs:
        record = case.launcher.parent / "standin.jsonl"
        record.unlink(missing_ok=True)
        environment = {"STANDIN_RECORD": self.session.windows_path(case.launcher.parent) +
                       "\\standin.jsonl"}
        launcher = self.session.windows_path(case.launcher)
        runtime = self.session.windows_path(case.runtime_exe)
        reference = [case.reference, runtime, "-jar", launcher]
        started = [0]
        expected = {launcher: self.session.windows_path(case.started_exe), reference[0]: runtime}

        def timed_run(argv: List[str]) -> float:
            if before_launcher is not None and argv[0] == launcher:
                before_launcher()
            elapsed, lines = self._timed_start(argv, environment, record, started)
            module = json.loads(lines[-1])["module"]
            if module.lower() != expected[argv[0]].lower():
                raise RuntimeError(f"{argv[0]} started {module}, not {expected[argv[0]]}")
            return elapsed

        result = alternate(lambda: timed_run([launcher]), lambda: timed_run(reference),
                           pairs, warm_up=3)
        self._check_arguments(record, launcher)
        return result

    def _timed_start(self, argv: List[str], environment: dict, record: Path,
                     started: List[int]) -> Tuple[float, List[str]]:
        """One timed run of `argv` to its end, in milliseconds, with the
        stand-in's record lines: the run must end with status 0 and have
        started the runtime stand-in once more (`started` counts the runs)."""
        begin = time.perf_counter_ns()
        process = self.session.start_timed(argv, environment)
        status = self.session.finish(process)
        elapsed = (time.perf_counter_ns() - begin) / 1e6
        self.session.after_run()
        started[0] += 1
        lines = record.read_text().splitlines() if record.exists() else []
        if status != 0 or len(lines) != started[0]:
            raise RuntimeError(f"{argv[0]} ended with {status} and {len(lines)} of "
                               f"{started[0]} runtime starts recorded")
        return elapsed, lines

    @staticmethod
    def _check_arguments(record: Path, launcher: str) -> None:
        """Both programs gave the stand-in the same arguments: -jar and the
        launcher's path."""
        for line in record.read_text().splitlines():
            command_line = json.loads(line)["command_line"].replace('"', "")
            if not command_line.endswith(" -jar " + launcher):
                raise RuntimeError(f"the stand-in was started with {command_line!r}")

    def waiting_cpu(self, pairs: int) -> Tuple[Pairs, Pairs]:
        """CPU time of a waiting launcher whose child lives 10 s (A) and of
        one whose child ends at once (B): first as the kernel counts the
        launcher's own process (started by `wine` directly), then as the
        driver reads it from the launcher's process times."""
        folder = self._folder("waiting")
        self._install_standin(folder / "jre")
        self._pack(folder / "app.exe", ["runtime_dir=jre", "wait_for_child=true"])
        launcher = self.session.windows_path(folder / "app.exe")
        record = self.session.windows_path(folder) + "\\standin.jsonl"
        counter = [0]

        def counted_by_kernel(sleep_ms: int) -> float:
            begin = time.monotonic()
            process = self.session.start_timed(
                [launcher], {"STANDIN_SLEEP_MS": str(sleep_ms), "STANDIN_RECORD": record})
            status, cpu_ms = self.session.finish_with_cpu(process)
            waited = (time.monotonic() - begin) * 1000
            self.session.after_run()
            if status != 0 or waited < sleep_ms:
                raise RuntimeError(f"the waiting launcher ended with {status} after "
                                   f"{waited:.0f} ms")
            return cpu_ms

        def read_by_driver(sleep_ms: int) -> float:
            counter[0] += 1
            report = folder / f"report-{counter[0]}.json"
            job = folder / f"job-{counter[0]}.txt"
            fields = {"application": launcher, "command_line": f'"{launcher}"',
                      "timeout_ms": "60000", "output": self.session.windows_path(report)}
            job.write_bytes(b"".join(
                f"{name} {len(value.encode('latin-1'))}\n".encode("latin-1") +
                value.encode("latin-1") + b"\n" for name, value in fields.items()))
            status = self.session.run(["C:\\rig\\driver.exe", self.session.windows_path(job)],
                                      {"STANDIN_SLEEP_MS": str(sleep_ms), "STANDIN_RECORD": record})
            data = json.loads(report.read_text())
            if status != 0 or not data["started"] or data["timed_out"] or data["exit_status"] != 0:
                raise RuntimeError(f"the waiting launcher did not run as it should: {data}")
            if data["run_ms"] < sleep_ms:
                raise RuntimeError(f"the launcher did not wait for its child: {data}")
            return float(data["cpu_ms"])

        kernel = alternate(lambda: counted_by_kernel(10000), lambda: counted_by_kernel(0),
                           pairs, warm_up=1)
        driver = alternate(lambda: read_by_driver(10000), lambda: read_by_driver(0), pairs,
                           warm_up=1)
        return kernel, driver
