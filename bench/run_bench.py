#!/usr/bin/env python3
"""Runs Quindle's benchmarks and the tools users would pick instead on the same
work, and prints one table: figure, Quindle, anchor, ratio, target, met.

Quindle and its anchor take turns, round after round (the order flipped every
other round; runs of a few tens of milliseconds several times a round), and
each side counts with the median of its rounds, so that a machine busy with
other work now and then does not bias a ratio.

Usage: run_bench.py BUILD_FOLDER [--rounds N]
"""

import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

LOG_LINES = (100_000, 1_000_000)
# The flight logs of bench_flightlog_inputs, each with this many camera events.
FLIGHT_LOG_EVENTS = 2000
FOXGLOVE_ULOG = "@foxglove/ulog@2.3.2"
PHOTOS = 2000
# Turns a round of an output run and its floor, each a process of a few tens of ms.
PROCESS_PAIRS = 5
# Every round writes a 6 MB copy of each of these, once per side.
GEOTAG_PHOTOS = 300
GEOTAG_TAGS = ("GPSVersionID", "GPSLatitudeRef", "GPSLatitude", "GPSLongitudeRef", "GPSLongitude",
               "GPSAltitudeRef", "GPSAltitude", "GPSImgDirectionRef", "GPSImgDirection",
               "GPSMapDatum")
# Runs a program and prints its first word of output and its peak memory (KiB).
PEAK_OF_CHILD = """
import resource, subprocess, sys
out = subprocess.run(sys.argv[1:], check=True, capture_output=True, text=True).stdout
print(out.split()[0], resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
"""
PANDAS_LOAD = """
import sys, time
import pandas
start = time.perf_counter()
pandas.read_csv(sys.argv[1], sep=";")
print(time.perf_counter() - start)
"""


# python3-pandas is a Debian package: it serves the system's Python, which may not
# be the one running this script.
DEBIAN_PYTHON = "/usr/bin/python3" if Path("/usr/bin/python3").exists() else sys.executable


class Skipped(Exception):
    """A side that cannot be measured on this machine; the text says why."""


@dataclass
class Sample:
    seconds: float
    counters: dict


@dataclass
class Flight:
    folder: Path
    photos: list  # paths, as text

    @property
    def photo_folder(self) -> Path:
        return self.folder / "photos"


class Harness:
    def __init__(self, build: Path):
        self.bin = build / "bin"
        self.inputs = build / "bench-inputs"
        self.env = dict(os.environ, QUINDLE_BENCH_INPUTS=str(self.inputs),
                        QT_QPA_PLATFORM="offscreen")
        self.round_samples = {}  # of the *_together measurements, for the current round
        self.geotag_out = self.inputs / "geotagged"
        self.flight_logs = self.inputs / "flightlogs"

    def make_inputs(self):
        print("Making the inputs in", self.inputs, flush=True)
        subprocess.run([str(self.bin / "bench_inputs")], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        # The small photos of the sample flights, and stamped copies of a real
        # phone photo padded to 6 MB.
        self.small = self.flight_in(f"flight_{PHOTOS}", PHOTOS)
        self.camera = self.flight_in(f"camera_flight_{PHOTOS}", PHOTOS)
        self.one_photo = self.flight_in("flight_1", 1)
        self.geotagged = self.flight_in(f"camera_flight_{GEOTAG_PHOTOS}", GEOTAG_PHOTOS)
        subprocess.run([str(self.bin / "bench_flightlog_inputs"), str(self.flight_logs)],
                       env=self.env, check=True, stdout=subprocess.DEVNULL)

    def flight_in(self, name: str, count: int) -> Flight:
        folder = self.inputs / name
        photos = sorted(str(p) for p in (folder / "photos").glob("*.JPG"))
        if len(photos) != count:
            sys.exit(f"run_bench: {len(photos)} photos in {folder / 'photos'}, not {count}")
        return Flight(folder, photos)

    def log(self, lines: int) -> Path:
        return self.inputs / f"log_{lines}.txt"

    # --- Google Benchmark programs ---------------------------------------

    def run_gbench(self, program: str, names: list, clock: str, *options: str) -> dict:
        """Runs the named benchmarks of a Google Benchmark program in one process:
        name -> its samples, wall time per iteration (or clock="cpu_time": the
        process's own time), one per repetition."""
        result = subprocess.run(
            [str(self.bin / program), f"--benchmark_filter=^({'|'.join(names)})$",
             "--benchmark_format=json", *options],
            env=self.env, check=True, capture_output=True, text=True)
        samples = {}
        for name in names:
            runs = [b for b in json.loads(result.stdout)["benchmarks"]
                    if b["name"] == name and b.get("run_type", "iteration") == "iteration"]
            if not runs:
                raise RuntimeError(f"{program} ran no benchmark {name}")
            for run in runs:
                if run.get("error_occurred"):
                    raise RuntimeError(f"{program} {name}: {run.get('error_message')}")
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
            samples[name] = [Sample(run[clock] * scale[run["time_unit"]], run) for run in runs]
        return samples

    def gbench(self, program: str, name: str, clock: str = "real_time") -> Sample:
        """One benchmark of a Google Benchmark program."""
        return self.run_gbench(program, [name], clock, "--benchmark_min_time=0.3")[name][0]

    def gbench_together(self, program: str, names: tuple, name: str) -> Sample:
        """One of benchmarks that are set against each other, all measured in one
        process with their repetitions interleaved at random, once a round: a
        machine whose speed drifts meanwhile slows each alike."""
        if names not in self.round_samples:
            runs = self.run_gbench(program, list(names), "real_time",
                                   "--benchmark_min_time=0.1", "--benchmark_repetitions=5",
                                   "--benchmark_enable_random_interleaving=true")
            self.round_samples[names] = {n: median(s) for n, s in runs.items()}
        return self.round_samples[names][name]

    # --- whole processes -------------------------------------------------

    def processes_together(self, sides: dict, name: str) -> Sample:
        """One of whole processes that are set against each other (name -> how
        to run it once), run in turn PROCESS_PAIRS times a round, the order
        flipped every other time, and counted with its median. A run of a few
        tens of milliseconds is shorter than the swings of this kind of machine's
        speed; a single run a round, seconds away from its anchor's, would weigh
        a swing as much as the program."""
        key = tuple(sides)
        if key not in self.round_samples:
            runs = {side: [] for side in sides}
            for turn in range(PROCESS_PAIRS):
                for side in (list(sides) if turn % 2 == 0 else list(sides)[::-1]):
                    runs[side].append(sides[side]())
            self.round_samples[key] = {side: median(s) for side, s in runs.items()}
        return self.round_samples[key][name]

    def wall(self, command: list, cwd: Optional[Path] = None) -> float:
        start = time.perf_counter()
        subprocess.run(command, env=self.env, cwd=cwd, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start

    def quindle_cli(self, flight: Flight) -> Sample:
        seconds = self.wall([str(self.bin / "quindle-cli"), "--log",
                             str(flight.folder / "trigger.txt"), "--photo", flight.photos[0]])
        # The anchors read the folder as the user left it: photos only.
        (flight.photo_folder / "photolog.txt").unlink(missing_ok=True)
        return Sample(seconds / len(flight.photos), {})

    # --- geotagged copies: every side writes one copy of each photo into an
    # empty folder, removed again outside the time taken.

    def timed_into_empty_folder(self, command: list) -> Sample:
        shutil.rmtree(self.geotag_out, ignore_errors=True)
        self.geotag_out.mkdir()
        # Each side writes gigabytes: the one before must not leave its dirty
        # pages for this one to wait on.
        subprocess.run(["sync"], check=True)
        seconds = self.wall(command)
        shutil.rmtree(self.geotag_out)
        return Sample(seconds, {})

    def quindle_geotag(self) -> Sample:
        photos = self.geotagged.photo_folder
        sample = self.timed_into_empty_folder(
            [str(self.bin / "quindle-cli"), "--log", str(self.geotagged.folder / "trigger.txt"),
             "--photo", self.geotagged.photos[0], "--quiet", "--geotag",
             str(self.geotag_out)])
        (photos / "photolog.txt").unlink(missing_ok=True)
        return sample

    def exiftool_geotag(self) -> Sample:
        tool = needed("exiftool", "libimage-exiftool-perl")
        return self.timed_into_empty_folder(
            [tool, "-q", "-csv=" + str(self.geotag_csv()), "-o", str(self.geotag_out) + "/",
             str(self.geotagged.photo_folder)])

    def plain_copy(self) -> Sample:
        # Every byte written, as with real photos (the bench photos' padding is a hole).
        return self.timed_into_empty_folder(
            ["cp", "--sparse=never"] + self.geotagged.photos
            + [str(self.geotag_out)])

    def geotag_csv(self) -> Path:
        """The tags Quindle writes, read back from its copies, for exiftool to
        write the same; made once."""
        csv = self.inputs / "geotag.csv"
        if csv.exists():
            return csv
        self.quindle_geotag_keep()
        result = subprocess.run(
            [needed("exiftool", "libimage-exiftool-perl"), "-csv", "-n"]
            + [f"-{tag}" for tag in GEOTAG_TAGS] + [str(self.geotag_out)],
            check=True, capture_output=True, text=True)
        photos = self.geotagged.photo_folder
        lines = result.stdout.splitlines()
        rows = [lines[0]] + [str(photos / Path(line.split(",", 1)[0]).name) + ","
                             + line.split(",", 1)[1] for line in lines[1:]]
        shutil.rmtree(self.geotag_out)
        csv.write_text("\n".join(rows) + "\n")
        return csv

    def quindle_geotag_keep(self):
        shutil.rmtree(self.geotag_out, ignore_errors=True)
        subprocess.run([str(self.bin / "quindle-cli"), "--log",
                        str(self.geotagged.folder / "trigger.txt"), "--photo",
                        self.geotagged.photos[0], "--quiet", "--geotag", str(self.geotag_out)],
                       env=self.env, check=True)
        (self.geotagged.photo_folder / "photolog.txt").unlink(missing_ok=True)

    # --- flight logs: the camera events of a log of a gigabyte, and the floor of
    # reading its bytes; peak memory from the process's own accounting.

    def flight_log(self, name: str) -> Path:
        return self.flight_logs / name

    def flight_log_read(self, name: str) -> Sample:
        """The seconds the reading took, as the program measures them."""
        result = subprocess.run([str(self.bin / "bench_flightlog_read"),
                                 str(self.flight_log(name))],
                                env=self.env, capture_output=True, text=True)
        words = result.stdout.split()
        if result.returncode != 0 or words[:2] != [str(FLIGHT_LOG_EVENTS), "events"]:
            raise RuntimeError(f"bench_flightlog_read {name}: {result.stdout.strip()} "
                               f"{result.stderr.strip()}")
        return Sample(float(words[2]), {})

    def flight_log_peak(self, name: str) -> Sample:
        """Peak memory in a process of its own, so that no larger run before counts."""
        command = [sys.executable, "-c", PEAK_OF_CHILD, str(self.bin / "bench_flightlog_read"),
                   str(self.flight_log(name))]
        result = subprocess.run(command, env=self.env, check=True, capture_output=True,
                                text=True)
        events, peak_kib = result.stdout.split()
        if events != str(FLIGHT_LOG_EVENTS):
            raise RuntimeError(f"bench_flightlog_read {name}: {result.stdout.strip()}")
        return Sample(0.0, {"peak_bytes": int(peak_kib) * 1024,
                            "file_bytes": self.flight_log(name).stat().st_size})

    def file_read(self, name: str) -> Sample:
        result = subprocess.run([str(self.bin / "bench_file_read"), str(self.flight_log(name))],
                                check=True, capture_output=True, text=True)
        return Sample(float(result.stdout.split()[2]), {})

    def foxglove(self, name: str) -> Sample:
        """@foxglove/ulog through the distribution's node, installed once with npm."""
        folder = self.inputs / "foxglove"
        node = needed("node", "nodejs")
        if not (folder / "node_modules" / "@foxglove" / "ulog").exists():
            folder.mkdir(parents=True, exist_ok=True)
            installed = subprocess.run(
                [needed("npm", "npm"), "install", "--prefix", str(folder), "--no-audit",
                 "--no-fund", FOXGLOVE_ULOG], capture_output=True, text=True)
            if installed.returncode != 0:
                raise Skipped(f"npm could not install {FOXGLOVE_ULOG}")
        script = folder / "camera_events.cjs"
        shutil.copyfile(Path(__file__).parent / "flightlogs" / "foxglove_camera_events.cjs",
                        script)
        result = subprocess.run([node, str(script), str(self.flight_log(name))],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"@foxglove/ulog: {result.stderr.strip()[-500:]}")
        events, seconds = result.stdout.split()
        # An independent reader finds the same events in the file Quindle reads.
        if events != str(FLIGHT_LOG_EVENTS):
            raise RuntimeError(f"@foxglove/ulog found {events} camera events in {name}")
        return Sample(float(seconds), {})

    def floor_read(self, flight: Flight) -> Sample:
        return Sample(self.wall([str(self.bin / "bench_floor_read"),
                                 str(flight.photo_folder)]) / len(flight.photos), {})

    def cold(self, measure: Callable, flight: Flight) -> Sample:
        """A measurement with the photos read from disk, as fresh from the
        camera's card: the page cache dropped first. The program itself is
        loaded beforehand, as a user's second run finds it."""
        subprocess.run(["sync"], check=True)
        try:
            Path("/proc/sys/vm/drop_caches").write_text("3\n")
        except OSError as error:
            raise Skipped(f"cannot drop the page cache: {error.strerror}")
        measure(self.one_photo)
        return measure(flight)

    def exiftool(self, flight: Flight) -> Sample:
        tool = needed("exiftool", "libimage-exiftool-perl")
        return Sample(self.wall([tool, "-fast2", "-T", "-FileName", "-DateTimeOriginal",
                                 str(flight.photo_folder)]) / len(flight.photos), {})

    def exiv2(self, flight: Flight) -> Sample:
        tool = needed("exiv2", "exiv2")
        return Sample(self.wall([tool, "-g", "Exif.Photo.DateTimeOriginal", "-Pv"]
                                + flight.photos) / PHOTOS, {})

    def pandas(self) -> Sample:
        result = subprocess.run([DEBIAN_PYTHON, "-c", PANDAS_LOAD, str(self.log(1_000_000))],
                                capture_output=True, text=True)
        if result.returncode != 0:
            if "No module named 'pandas'" in result.stderr:
                raise Skipped("python3-pandas not installed")
            raise RuntimeError(f"pandas: {result.stderr.strip()}")
        return Sample(float(result.stdout.strip()), {})

    def lookup(self) -> Sample:
        # The slowest of the lookups counts. A lookup neither waits nor reads a
        # file, so its own processor time is its cost; a wall clock would count
        # whatever else the machine runs meanwhile, a large share at this scale.
        samples = [self.gbench("bench_multilang", name, "cpu_time") for name in
                   ("BM_GetStringLastEntry", "BM_GetStringMissing", "BM_GetTextQString")]
        return max(samples, key=lambda s: s.seconds)


def needed(program: str, package: str) -> str:
    path = shutil.which(program)
    if path is None:
        raise Skipped(f"{package} not installed")
    return path


# --- figures ---------------------------------------------------------------

@dataclass
class Figure:
    name: str
    quindle: str                 # measurement names, see Measurements
    anchor: Optional[str]
    anchor_label: str
    ratio: Callable              # (quindle sample, anchor sample) -> ratio
    target: str
    met: Callable                # ratio -> bool
    unit: str = "time"           # how Quindle and anchor are shown


# Quindle set against itself: both sides from one program, measured together.
LOADS_100K = ("BM_ReadTriggerLog/100000", "BM_LoadIntoWindow/100000")
RUNS = ("BM_OutputRunInWindow", "BM_OutputRunCommandLine")
PAIRINGS = ("BM_Pairing/10000", "BM_Pairing/100000")


def measurements(h: Harness) -> dict:
    g = h.gbench
    together = h.gbench_together
    small_runs = {"quindle-cli": lambda: h.quindle_cli(h.small),
                  "floor": lambda: h.floor_read(h.small)}
    dataflash_runs = {"dataflash 1G": lambda: h.flight_log_read("dataflash_1g.bin"),
                      "read dataflash 1G": lambda: h.file_read("dataflash_1g.bin")}
    ulog_runs = {"ulog 1G": lambda: h.flight_log_read("ulog_1g.ulg"),
                 "read ulog 1G": lambda: h.file_read("ulog_1g.ulg")}
    camera_runs = {"quindle-cli camera": lambda: h.quindle_cli(h.camera),
                   "floor camera": lambda: h.floor_read(h.camera)}
    return {
        "load 1M": lambda: g("bench_triggerlog", "BM_ReadTriggerLog/1000000"),
        "reference 1M": lambda: g("bench_triggerlog", "BM_ReferenceParser/1000000"),
        "pandas 1M": h.pandas,
        "load 100k": lambda: together("bench_triggerlog", LOADS_100K, LOADS_100K[0]),
        "window load 100k": lambda: together("bench_triggerlog", LOADS_100K, LOADS_100K[1]),
        "quindle-cli": lambda: h.processes_together(small_runs, "quindle-cli"),
        "exiftool": lambda: h.exiftool(h.small),
        "exiv2": lambda: h.exiv2(h.small),
        "floor": lambda: h.processes_together(small_runs, "floor"),
        "quindle-cli camera": lambda: h.processes_together(camera_runs, "quindle-cli camera"),
        "exiftool camera": lambda: h.exiftool(h.camera),
        "exiv2 camera": lambda: h.exiv2(h.camera),
        "floor camera": lambda: h.processes_together(camera_runs, "floor camera"),
        "quindle-cli camera cold": lambda: h.cold(h.quindle_cli, h.camera),
        "floor camera cold": lambda: h.cold(h.floor_read, h.camera),
        "window run": lambda: together("bench_window", RUNS, RUNS[0]),
        "command-line run": lambda: together("bench_window", RUNS, RUNS[1]),
        "pairing 10k": lambda: together("bench_photolog", PAIRINGS, PAIRINGS[0]),
        "pairing 100k": lambda: together("bench_photolog", PAIRINGS, PAIRINGS[1]),
        "pairing 1 Hz 100k": lambda: g("bench_photolog", "BM_PairingOneSecond/100000"),
        "pairing and start check 1 Hz 100k":
            lambda: g("bench_photolog", "BM_PairingAndStartCheckOneSecond/100000"),
        "lookup": h.lookup,
        "dataflash 1G": lambda: h.processes_together(dataflash_runs, "dataflash 1G"),
        "read dataflash 1G": lambda: h.processes_together(dataflash_runs, "read dataflash 1G"),
        "ulog 1G": lambda: h.processes_together(ulog_runs, "ulog 1G"),
        "read ulog 1G": lambda: h.processes_together(ulog_runs, "read ulog 1G"),
        "ulog 100M": lambda: h.flight_log_read("ulog_100m.ulg"),
        "foxglove 100M": lambda: h.foxglove("ulog_100m.ulg"),
        "dataflash 2G peak": lambda: h.flight_log_peak("dataflash_2g.bin"),
        "ulog 2G peak": lambda: h.flight_log_peak("ulog_2g.ulg"),
        "geotag": h.quindle_geotag,
        "exiftool geotag": h.exiftool_geotag,
        "plain copy": h.plain_copy,
    }


def peak_of(sample: Sample) -> float:
    return sample.counters["peak_bytes"] / sample.counters["file_bytes"]


FIGURES = [
    Figure("Log load 1M lines vs pandas.read_csv (net of import)", "load 1M", "pandas 1M",
           "pandas", lambda q, a: a.seconds / q.seconds, ">= 2x faster", lambda r: r >= 2),
    Figure("Log load 1M lines vs reference parser", "load 1M", "reference 1M",
           "memchr+from_chars", lambda q, a: q.seconds / a.seconds, "<= 2x", lambda r: r <= 2),
    Figure("Log load 1M lines, peak memory / file size", "load 1M", None, "file size",
           lambda q, a: peak_of(q), "<= 5x", lambda r: r <= 5, unit="memory"),
    Figure("Window load 100k lines vs plain load", "window load 100k", "load 100k",
           "plain load", lambda q, a: q.seconds / a.seconds, "<= 3x", lambda r: r <= 3),
    Figure("Output run, 2,000 photos, per photo vs exiftool -fast2", "quindle-cli", "exiftool",
           "exiftool", lambda q, a: a.seconds / q.seconds, ">= 30x faster", lambda r: r >= 30),
    Figure("Output run, 2,000 photos, per photo vs exiv2", "quindle-cli", "exiv2", "exiv2",
           lambda q, a: a.seconds / q.seconds, "> 1x faster", lambda r: r > 1),
    Figure("Output run, 2,000 photos, per photo vs open + read 16 KiB", "quindle-cli", "floor",
           "floor loop", lambda q, a: q.seconds / a.seconds, "<= 6x", lambda r: r <= 6),
    Figure("Output run, per photo vs exiftool -fast2 (camera photos)", "quindle-cli camera",
           "exiftool camera", "exiftool", lambda q, a: a.seconds / q.seconds, ">= 30x faster",
           lambda r: r >= 30),
    Figure("Output run, per photo vs exiv2 (camera photos)", "quindle-cli camera",
           "exiv2 camera", "exiv2", lambda q, a: a.seconds / q.seconds, ">= 2x faster",
           lambda r: r >= 2),
    Figure("Output run, per photo vs open + read 16 KiB (camera photos)", "quindle-cli camera",
           "floor camera", "floor loop", lambda q, a: q.seconds / a.seconds, "<= 1.5x",
           lambda r: r <= 1.5),
    Figure("Output run, per photo vs open + read 16 KiB (camera photos, cold)",
           "quindle-cli camera cold", "floor camera cold", "floor loop",
           lambda q, a: q.seconds / a.seconds, "<= 1.2x", lambda r: r <= 1.2),
    Figure("Output run in the window vs command line", "window run", "command-line run",
           "command line", lambda q, a: q.seconds / a.seconds, "<= 2x", lambda r: r <= 2),
    Figure("Pairing 100k vs 10k photos and events", "pairing 100k", "pairing 10k",
           "pairing 10k", lambda q, a: q.seconds / a.seconds, "<= 12x", lambda r: r <= 12),
    # Up to five events in reach of each photo; well under a second.
    Figure("Pairing 100k photos with 100k triggers a second apart", "pairing 1 Hz 100k", None,
           "-", lambda q, a: q.seconds, "<= 0.5 s", lambda r: r <= 0.5, unit="seconds"),
    # The start counter check pairs up to four times more.
    Figure("Pairing 100k photos with 100k triggers a second apart, and the start check",
           "pairing and start check 1 Hz 100k", None, "-", lambda q, a: q.seconds, "<= 0.2 s",
           lambda r: r <= 0.2, unit="seconds"),
    Figure(f"Geotag {GEOTAG_PHOTOS} camera photos vs exiftool -csv", "geotag",
           "exiftool geotag", "exiftool", lambda q, a: a.seconds / q.seconds, ">= 3x faster",
           lambda r: r >= 3),
    Figure(f"Geotag {GEOTAG_PHOTOS} camera photos vs plain copy", "geotag", "plain copy",
           "cp", lambda q, a: q.seconds / a.seconds, "<= 2x", lambda r: r <= 2),
    Figure("Camera events from a 1 GB DataFlash log vs reading the file (warm)", "dataflash 1G",
           "read dataflash 1G", "read 1 MiB pieces", lambda q, a: q.seconds / a.seconds,
           "<= 1.5x", lambda r: r <= 1.5),
    Figure("Camera events from a 1 GB ULog vs reading the file (warm)", "ulog 1G",
           "read ulog 1G", "read 1 MiB pieces", lambda q, a: q.seconds / a.seconds,
           "<= 1.5x", lambda r: r <= 1.5),
    Figure("Camera events from a 100 MB ULog vs @foxglove/ulog (node)", "ulog 100M",
           "foxglove 100M", "@foxglove/ulog", lambda q, a: a.seconds / q.seconds,
           ">= 20x faster", lambda r: r >= 20),
    Figure("Camera events from a 2 GB DataFlash log, peak memory", "dataflash 2G peak", None,
           "file size", lambda q, a: q.counters["peak_bytes"] / 1e6, "< 200 MB",
           lambda r: r < 200, unit="peak"),
    Figure("Camera events from a 2 GB ULog, peak memory", "ulog 2G peak", None,
           "file size", lambda q, a: q.counters["peak_bytes"] / 1e6, "< 200 MB",
           lambda r: r < 200, unit="peak"),
    Figure("Language lookup, 5,000-line file (slowest, CPU time)", "lookup", None, "-",
           lambda q, a: q.seconds / 1e-6, "<= 1 us", lambda r: r <= 1, unit="lookup"),
]


def run_rounds(h: Harness, rounds: int) -> dict:
    """Every measurement once per round, each figure's two sides back to back,
    in turn Quindle first and anchor first. Returns name -> samples or Skipped."""
    measure = measurements(h)
    samples = {name: [] for name in measure}
    for round_number in range(rounds):
        print(f"Round {round_number + 1} of {rounds}", flush=True)
        h.round_samples.clear()
        done = set()
        for figure in FIGURES:
            sides = [figure.quindle] + ([figure.anchor] if figure.anchor else [])
            if round_number % 2:
                sides.reverse()
            for name in sides:
                if name in done or isinstance(samples[name], Skipped):
                    continue
                done.add(name)
                try:
                    samples[name].append(measure[name]())
                except Skipped as skipped:
                    samples[name] = skipped
    return samples


def median(samples: list) -> Sample:
    """The sample with the median time; for an even count the lower middle one,
    so that its counters belong to a real run."""
    ordered = sorted(samples, key=lambda s: s.seconds)
    return ordered[(len(ordered) - 1) // 2]


def shown_time(seconds: float) -> str:
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def shown(figure: Figure, sample: Sample, anchor: bool) -> str:
    if figure.unit in ("memory", "peak"):
        key = "file_bytes" if anchor else "peak_bytes"
        return f"{sample.counters[key] / 2**20:.0f} MiB"
    text = shown_time(sample.seconds)
    return text + "/photo" if figure.quindle.startswith("quindle-cli") else text


def table(samples: dict) -> tuple:
    rows = [("figure", "Quindle", "anchor", "ratio", "target", "met")]
    all_met = True
    for f in FIGURES:
        q = samples[f.quindle]
        a = samples[f.anchor] if f.anchor else None
        if isinstance(q, Skipped):
            rows.append((f.name, f"skipped ({q})", "-", "-", f.target, "skipped"))
            continue
        if isinstance(a, Skipped):
            rows.append((f.name, shown(f, median(q), False),
                         f"{f.anchor_label}: skipped ({a})", "-", f.target, "skipped"))
            continue
        qm = median(q)
        am = median(a) if a else None
        if f.unit in ("memory", "peak"):
            anchor_text = shown(f, qm, True)
        elif am is None:
            anchor_text = "-"
        else:
            anchor_text = f"{f.anchor_label}: {shown(f, am, True)}"
        ratio = f.ratio(qm, am)
        met = f.met(ratio)
        all_met = all_met and met
        ratio_text = f"{ratio:.3g}" + {"lookup": " us", "seconds": " s",
                                       "peak": " MB"}.get(f.unit, "x")
        rows.append((f.name, shown(f, qm, False), anchor_text, ratio_text, f.target,
                     "met" if met else "NOT MET"))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    lines = ["  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip() for row in rows]
    lines.insert(1, "  ".join("-" * w for w in widths))
    return "\n".join(lines), all_met


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=Path, help="the Release build folder")
    parser.add_argument("--rounds", type=int, default=5, help="turns of each side (5)")
    args = parser.parse_args()
    harness = Harness(args.build.resolve())
    harness.make_inputs()
    # Warm the file cache, so that every side reads the same cached files.
    for flight in (harness.small, harness.camera):
        harness.quindle_cli(flight)
        harness.floor_read(flight)
    for name in ("dataflash_1g.bin", "ulog_1g.ulg", "ulog_100m.ulg"):
        harness.file_read(name)
    harness.plain_copy()
    samples = run_rounds(harness, args.rounds)
    text, all_met = table(samples)
    print()
    print(f"Medians of {args.rounds} rounds, Quindle and anchor in turn:")
    print(text)
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
