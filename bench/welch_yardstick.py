#!/usr/bin/python3
"""Outside yardstick for the vibration analysis: scipy.signal.welch on the same block.

Makes 16 channels of 65536 samples at 51200 Hz, times scipy.signal.welch on each
channel (one Blackman segment of the whole block, density scaling: the same estimate
the analysis makes), takes the analysis' CPU time per block from bench_analysis, and
checks that `kelvora-cli analyze` gives the same spectra. Prints one row per channel.

Fair on both sides: the window is built once, outside the timing, as the analysis
builds its window once per block length; both sides are timed in CPU time on one
thread (bench_analysis runs its channels on the calling thread), and the minimum of
repeated runs is compared with the minimum, the figure least disturbed by the other
work on a shared machine.

usage: /usr/bin/python3 bench/welch_yardstick.py [--build BUILD_DIR] [--repeats N]   (Debian python3-scipy)
BUILD_DIR defaults to the Release build of the benchmarks, build-bench (see README).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy import signal

CHANNELS = 16
BLOCK = 65536
RATE = 51200.0


def make_block():
    rng = np.random.default_rng(12345)
    t = np.arange(BLOCK) / RATE
    data = np.empty((CHANNELS, BLOCK), dtype=np.float32)
    for c in range(CHANNELS):
        x = rng.normal(0.0, 0.5, BLOCK) + 2.0 * np.sin(2 * np.pi * (80.0 + 40.0 * c) * t) \
            + 0.5 * np.sin(2 * np.pi * 3000.0 * t)
        data[c] = x.astype(np.float32)
    return data


WINDOW = signal.windows.blackman(BLOCK, sym=True)   # built once, like the analysis' window


def welch(x):
    return signal.welch(x, fs=RATE, window=WINDOW, nperseg=BLOCK,
                        noverlap=0, detrend=False, scaling="density")


def time_welch(x, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.process_time()
        welch(x)
        best = min(best, time.process_time() - start)
    return best


def analysis_seconds_per_block(build, repeats):
    """Least CPU seconds per 16-channel block over the repetitions: (all steps, spectrum step only)."""
    out = subprocess.run([os.path.join(build, "bench", "bench_analysis"),
                          "--benchmark_filter=BM_AnalysisBlock|BM_SpectrumStep", "--benchmark_format=json",
                          f"--benchmark_repetitions={repeats}"],
                         check=True, capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]

    def least(prefix):
        times = [r["cpu_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[r["time_unit"]]
                 for r in runs if r["name"].startswith(prefix) and r.get("run_type", "iteration") == "iteration"]
        return min(times)

    return least("BM_AnalysisBlock"), least("BM_SpectrumStep")


def cli_spectra(build, data):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "block.txt")
        np.savetxt(path, data.T, fmt="%.9g", delimiter="\t")
        out = subprocess.run([os.path.join(build, "bin", "kelvora-cli"), "--data-path", folder + "/",
                              "analyze", path, "--rate", str(int(RATE)), "--lines", str(BLOCK // 2),
                              "--band", "0,25600"],
                             check=True, capture_output=True, text=True).stdout
    return [np.array(json.loads(line)["psd"]) for line in out.splitlines()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build-bench"))
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()

    data = make_block()
    all_steps, spectrum_step = analysis_seconds_per_block(args.build, args.repeats)
    ours_per_channel = all_steps / CHANNELS
    spectrum_per_channel = spectrum_step / CHANNELS
    spectra = cli_spectra(args.build, data)
    print(f"analysis CPU per channel (bench_analysis block / {CHANNELS}): all steps "
          f"{ours_per_channel * 1e3:.3f} ms, spectrum step {spectrum_per_channel * 1e3:.3f} ms")
    print("channel  welch_ms  ratio_all_steps  ratio_spectrum  max_rel_diff  median_rel_diff")
    worst = 0.0
    ratios = []
    spectrum_ratios = []
    for c in range(CHANNELS):
        seconds = time_welch(data[c], args.repeats)
        _, reference = welch(data[c])
        ours = spectra[c]
        # Line 0: the analysis keeps the DC line one-sided like the others; welch does not
        # double it. Compare the lines that carry signal (above 1e-9 of the peak).
        lines = slice(1, BLOCK // 2)
        ref = reference[lines].astype(np.float64)
        mask = ref > 1e-9 * ref.max()
        rel = np.abs(ours[lines][mask] - ref[mask]) / ref[mask]
        worst = max(worst, rel.max())
        ratio = seconds / ours_per_channel
        spectrum_ratio = seconds / spectrum_per_channel
        ratios.append(ratio)
        spectrum_ratios.append(spectrum_ratio)
        print(f"{c + 1:7d}  {seconds * 1e3:8.3f}  {ratio:15.1f}  {spectrum_ratio:14.1f}  "
              f"{rel.max():12.2e}  {np.median(rel):15.2e}")
    print(f"welch time / ours: all steps min {min(ratios):.1f} median {np.median(ratios):.1f}; "
          f"spectrum step min {min(spectrum_ratios):.1f} median {np.median(spectrum_ratios):.1f} "
          f"(least times of {args.repeats} runs each side); "
          f"worst relative spectrum difference {worst:.2e}")
    return 0 if worst < 1e-3 else 1


if __name__ == "__main__":
    sys.exit(main())
