"""A display and a Wine prefix of their own, for the benchmarks and the demo.

Like the Wine tests' rig: an Xvfb display on a number it picks itself, a
prefix copied from a template made once per folder and Wine version
(message boxes close at once, no crash dialog), its wineserver kept up for
the whole run (`wineserver -p`), and a driver holding the desktop so that it
is not started again for every program. Everything started is ended by
process id, or with `wineserver -k` in this prefix only.

The process is made a child subreaper: the programs that a Windows program
starts outlive it, and are then its children, so a run is over only when
every process it started has ended.

Run as a script, it brings the session up, runs one command in it (with
WINEPREFIX, DISPLAY and the other Wine variables set), ends the session and
exits with the command's status:

    wine_session.py --folder DIR --windows-bin DIR [--win64] -- COMMAND...
"""
import argparse
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path
from typing import Dict, List, Optional, Set, Tuple

TEMPLATE_REGISTRY = (
    "REGEDIT4\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"
    "\"Managed\"=\"N\"\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"
    "\"ShowCrashDialog\"=dword:00000000\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\r\n"
    "\"Debugger\"=-\r\n"
    "\"Auto\"=\"1\"\r\n"
)
TEMPLATE_RECIPE = "corvanel session template 1\n"
PR_SET_CHILD_SUBREAPER = 36


class WineError(RuntimeError):
    pass


# Debian's loader of 64-bit prefixes; it hands 32-bit programs to the 32-bit
# loader.
WINE64 = "/usr/lib/wine/wine64"


class WineSession:
    def __init__(self, folder: Path, windows_bin: Path, win64: bool = False,
                 lasting: bool = True):
        self.folder = folder
        # Measured runs want the server, the desktop and the prefix's
        # services up for the whole session and idle before the first run;
        # a session without them ends its server with its last program, so
        # that `wineserver -w` waits for the programs a run left behind.
        self.lasting = lasting
        self.windows_bin = windows_bin
        self.win64 = win64
        self.loader = WINE64 if win64 else "wine"
        self._template = "template64" if win64 else "template"
        self.prefix = folder / ("prefix64" if win64 else "prefix")
        self.display: Optional[str] = None
        self._xvfb: Optional[subprocess.Popen] = None
        self._hold: Optional[subprocess.Popen] = None
        self._laid_out = False
        self._managed: Set[int] = set()    # children waited on by subprocess
        self._lasting: Set[int] = set()    # children that stay for the session
        self._log = None

    # ------------------------------------------------------------ set-up

    def start(self) -> None:
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise WineError("cannot become a child subreaper")
        self.folder.mkdir(parents=True, exist_ok=True)
        self._log = open(self.folder / "wine.log", "ab")
        self._start_display()
        self._ensure_template()
        self._lay_out_prefix()

    def _start_display(self) -> None:
        read_end, write_end = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "1280x1024x24"],
            pass_fds=(write_end,), stdout=self._log, stderr=self._log,
            env=self._host_environment())
        os.close(write_end)
        self._managed.add(self._xvfb.pid)
        number = b""
        deadline = time.monotonic() + 15
        while b"\n" not in number and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 1)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if b"\n" not in number:
            raise WineError(f"Xvfb gave no display number (see {self.folder / 'wine.log'})")
        self.display = ":" + number.decode().strip()

    @staticmethod
    def _host_environment() -> Dict[str, str]:
        return {name: value for name, value in os.environ.items()
                if not (name.startswith("WINE") or name.startswith("LC_") or
                        name.startswith("STANDIN_") or name in ("DISPLAY", "LANG"))}

    def environment(self, prefix: Optional[Path] = None,
                    extra: Optional[Dict[str, str]] = None) -> Dict[str, str]:
        env = self._host_environment()
        env.update({
            "WINEPREFIX": str(prefix or self.prefix),
            "WINEARCH": "win64" if self.win64 else "win32",
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "DISPLAY": self.display or "",
            "LANG": "C.UTF-8",
        })
        env.update(extra or {})
        return env

    def _host(self, argv: List[str], prefix: Path, timeout: float) -> int:
        process = subprocess.Popen(argv, env=self.environment(prefix), stdout=self._log,
                                   stderr=self._log, cwd=self.folder)
        self._managed.add(process.pid)
        try:
            return process.wait(timeout=timeout)
        finally:
            self._managed.discard(process.pid)

    def _ensure_template(self) -> None:
        template = self.folder / self._template
        stamp = self.folder / f"{self._template}.stamp"
        version = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                                 env=self.environment(template)).stdout
        wanted = version + TEMPLATE_RECIPE + TEMPLATE_REGISTRY
        if template.is_dir() and stamp.is_file() and stamp.read_text() == wanted:
            return
        print(f"wine_session: making a Wine prefix template in {template} (once)",
              file=sys.stderr)
        fresh = self.folder / f"{self._template}.new"
        shutil.rmtree(fresh, ignore_errors=True)
        shutil.rmtree(template, ignore_errors=True)
        stamp.unlink(missing_ok=True)
        if self._host([self.loader, "wineboot", "--init"], fresh, 300) != 0:
            raise WineError(f"wineboot failed (see {self.folder / 'wine.log'})")
        (fresh / "drive_c" / "session-template.reg").write_text(TEMPLATE_REGISTRY)
        self._host([self.loader, "regedit", "/S", "C:\\session-template.reg"], fresh, 60)
        self._host(["wineserver", "-w"], fresh, 60)
        (fresh / "drive_c" / "session-template.reg").unlink()
        self._reap_orphans(wait=False)
        fresh.rename(template)
        stamp.write_text(wanted)

    def _lay_out_prefix(self) -> None:
        if self.prefix.exists():
            self._host(["wineserver", "-k"], self.prefix, 30)
            shutil.rmtree(self.prefix)
        subprocess.run(["cp", "-a", str(self.folder / self._template), str(self.prefix)],
                       check=True)
        self._laid_out = True
        programs = self.prefix / "drive_c" / "rig"
        programs.mkdir(parents=True, exist_ok=True)
        for name in ("driver.exe", "reference_start.exe", "reference_console.exe",
                     "javaw_standin.exe", "java_standin.exe", "jli.dll", "java.dll"):
            shutil.copy2(self.windows_bin / name, programs / name)
        if not self.lasting:
            return
        if self._host(["wineserver", "-p"], self.prefix, 30) != 0:
            raise WineError("wineserver -p failed")
        self._hold = subprocess.Popen([self.loader, "C:\\rig\\driver.exe", "--hold"],
                                      env=self.environment(), stdout=self._log,
                                      stderr=self._log, cwd=self.drive_c())
        self._managed.add(self._hold.pid)
        # The desktop and the prefix's services come up with the first
        # programs and stay; they are taken as lasting before any timing.
        for _ in range(3):
            first = self.start_timed(["C:\\rig\\reference_start.exe", "C:\\rig\\javaw_standin.exe"],
                                     {"STANDIN_RECORD": "C:\\rig\\settle.jsonl"})
            self.finish(first)
            time.sleep(1)
        self.settle()

    # ------------------------------------------------------------ paths

    def drive_c(self) -> Path:
        return self.prefix / "drive_c"

    def windows_path(self, host: Path) -> str:
        relative = host.resolve().relative_to(self.drive_c().resolve())
        return "C:\\" + str(relative).replace("/", "\\")

    # ------------------------------------------------------------ running

    def run(self, argv: List[str], extra: Optional[Dict[str, str]] = None,
            timeout: float = 120) -> int:
        """Runs `wine ARGV...` and waits for it and for everything it started."""
        status = self.finish(self.start_timed(argv, extra), timeout)
        self._reap_orphans(wait=True)
        return status

    def run_host(self, argv: List[str]) -> int:
        """Runs a host command with the session's environment, its output
        passed on, and waits for it."""
        process = subprocess.Popen(argv, env=self.environment())
        self._managed.add(process.pid)
        try:
            return process.wait()
        finally:
            self._managed.discard(process.pid)

    def start_timed(self, argv: List[str], extra: Optional[Dict[str, str]] = None):
        """Starts `wine ARGV...` for the caller to time; finish with `finish`."""
        process = subprocess.Popen([self.loader] + argv, env=self.environment(extra=extra),
                                   stdout=self._log, stderr=self._log, cwd=self.drive_c())
        self._managed.add(process.pid)
        return process

    def finish(self, process: subprocess.Popen, timeout: float = 120) -> int:
        return self.finish_with_cpu(process, timeout)[0]

    def finish_with_cpu(self, process: subprocess.Popen,
                        timeout: float = 120) -> Tuple[int, float]:
        """Waits for a program started with `start_timed`: its exit status and
        the CPU time, in milliseconds, that its process used (user and
        system, all threads, as the kernel counted it)."""
        # A plain blocking wait: with a time-out, Popen.wait polls with
        # sleeps of up to 50 ms, which would quantise every measured time.
        watchdog = threading.Timer(timeout, process.kill)
        watchdog.start()
        try:
            _, status, usage = os.wait4(process.pid, 0)
        finally:
            watchdog.cancel()
            self._managed.discard(process.pid)
        process.returncode = os.waitstatus_to_exitcode(status)
        return process.returncode, (usage.ru_utime + usage.ru_stime) * 1000

    def after_run(self) -> None:
        """Waits until every program a run started has ended and the
        session's lasting processes (server, desktop, services) have
        finished the work that the run left them, so that none of it falls
        into the next measured run."""
        self._reap_orphans(wait=True)
        self._wait_quiet()

    def _descendants(self) -> List[int]:
        parents: Dict[int, int] = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    stat = (Path("/proc") / entry / "stat").read_text()
                except OSError:
                    continue
                parents[int(entry)] = int(stat[stat.rindex(")") + 2:].split()[1])
        ours, frontier = [], [os.getpid()]
        while frontier:
            parent = frontier.pop()
            children = [pid for pid, ppid in parents.items() if ppid == parent]
            ours += children
            frontier += children
        return ours

    def _cpu_ns(self, pids: List[int]) -> int:
        total = 0
        for pid in pids:
            try:
                total += int((Path("/proc") / str(pid) / "schedstat").read_text().split()[0])
            except (OSError, ValueError, IndexError):
                pass
        return total

    def _wait_quiet(self, window: float = 0.02, busy_ns: int = 1_000_000,
                    limit: float = 3.0) -> None:
        """Waits until the session's processes used less than `busy_ns` of
        CPU time over `window` seconds (at most `limit` seconds)."""
        pids = self._descendants()
        deadline = time.monotonic() + limit
        before = self._cpu_ns(pids)
        while time.monotonic() < deadline:
            time.sleep(window)
            now = self._cpu_ns(pids)
            if now - before < busy_ns:
                return
            before = now

    def settle(self) -> None:
        """Takes every child alive now (the prefix's services) as lasting."""
        self._lasting |= set(self._children()) - self._managed

    def import_registry(self, text: str) -> None:
        path = self.drive_c() / "bench-import.reg"
        path.write_text(text, encoding="latin-1", newline="")
        if self.run(["regedit", "/S", "C:\\bench-import.reg"]) != 0:
            raise WineError("regedit could not import the registry")
        path.unlink()

    def import_view(self, text: str, view: str) -> None:
        """Imports into one registry view, "64" or "32" (the 32-bit view
        through the 32-bit reg.exe, which keeps removals in its view)."""
        path = self.drive_c() / "bench-import.reg"
        path.write_text(text, encoding="latin-1", newline="")
        reg = "C:\\windows\\syswow64\\reg.exe" if view == "32" else "reg"
        if self.run([reg, "import", "C:\\bench-import.reg", f"/reg:{view}"]) != 0:
            raise WineError(f"reg import /reg:{view} failed")
        path.unlink()

    def _children(self) -> Dict[int, str]:
        """Our child processes and their states (R, S, Z, ...)."""
        me = os.getpid()
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                stat = (Path("/proc") / entry / "stat").read_text()
            except OSError:
                continue
            fields = stat[stat.rindex(")") + 2:].split()
            if int(fields[1]) == me:
                children[int(entry)] = fields[0]
        return children

    def _reap_orphans(self, wait: bool, timeout: float = 20) -> None:
        deadline = time.monotonic() + timeout
        while True:
            pending = False
            for pid, state in self._children().items():
                if pid in self._managed:
                    continue
                if state == "Z":
                    try:
                        os.waitpid(pid, 0)
                    except ChildProcessError:
                        pass
                    self._lasting.discard(pid)
                elif pid not in self._lasting:
                    pending = True
            if not wait or not pending:
                return
            if time.monotonic() > deadline:
                # Something that stays (a service started late): not ours to wait for.
                self.settle()
                return
            time.sleep(0.001)

    # ------------------------------------------------------------ ending

    def stop(self) -> None:
        if self._hold is not None:
            self._end(self._hold)
        if self._laid_out:
            self._host(["wineserver", "-k"], self.prefix, 30)
            self._laid_out = False
        # Every Wine process has gone with the server; reap what is left.
        self._lasting.clear()
        self._reap_orphans(wait=True, timeout=15)
        if self._xvfb is not None:
            self._end(self._xvfb)
        shutil.rmtree(self.prefix, ignore_errors=True)
        if self._log is not None:
            self._log.close()

    def _end(self, process: subprocess.Popen) -> None:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._managed.discard(process.pid)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", type=Path, required=True,
                        help="the template, the prefix and the logs go here")
    parser.add_argument("--windows-bin", type=Path, required=True,
                        help="the cross build's programs (the driver)")
    parser.add_argument("--win64", action="store_true", help="a 64-bit prefix")
    parser.add_argument("command", nargs="+", help="the command to run in the session")
    arguments = parser.parse_args()
    session = WineSession(arguments.folder.resolve(), arguments.windows_bin.resolve(),
                          win64=arguments.win64, lasting=False)
    try:
        session.start()
        status = session.run_host(arguments.command)
        return status if status >= 0 else 128 - status
    except WineError as error:
        print(f"wine_session: {error}", file=sys.stderr)
        return 1
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
